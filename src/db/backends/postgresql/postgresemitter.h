#pragma once

#include "postgresplanner.h"

#include "db/dialect/tsqlemitterbase.h"

#include <QHash>
#include <QStringList>

#include <deque>

namespace jl::schema { class Catalog; }

namespace jl::pg {

// T-SQL for PostgreSQL: names in lower case, TOP as LIMIT, server functions
// mapped to the ones of support.sql, '+' on text as '||', datetime arithmetic
// in serial days, text compared, sorted and matched on its folded key
// (tsql_ci), parameters as the program wrote them, and "UPDATE ... SELECT @@ROWCOUNT" as one
// statement that counts the rows it changed.
class PostgresEmitter : public jl::dialect::TsqlEmitterBase
{
public:
    using Node = jl::dialect::Node;
    using Range = jl::dialect::Range;

    PostgresEmitter(const jl::dialect::TranslationContext &context,
                    const jl::schema::Catalog &catalog);

    QStringList emitStatements(std::vector<Node> &batch) override;

private:
    void enterSequence(const std::vector<Node> &seq, const Sequence &s) override;
    void enterGroup(std::vector<Node> &seq, size_t group, const Sequence &s) override;
    void leaveGroup() override;
    void finishSequence(std::vector<Node> &seq, const Sequence &s) override;
    void rewriteRowCount(Node &variable) override;
    void rewriteCall(Node &name, Node &group, const jl::dialect::CallInfo &info) override;

    // A keyword given the server's spelling still starts a statement.
    bool isStatementWord(const Node &n) const override
    {
        return isPlainWord(n) || (n.kind == Node::Name && n.kw != 0);
    }
    QString limitedMemberOpening() const override { return QStringLiteral("("); }
    std::vector<Node> limitClause(const QString &count, const QString &closing) override;
    void emitName(const Node &name, QString &out) const override;
    QString dateLiteral(const Node &literal) const override;
    bool dollarTokens() const override;

    void rewriteDatePartCall(const QString &fnName, Node &name, Node &group);
    void rewriteIsNull(Node &name, Node &group);
    void rewriteConversion(bool isConvert, Node &name, Node &group);

    void convertDateArithmetic(std::vector<Node> &seq) const;
    void convertLike(std::vector<Node> &seq) const;
    void convertTextComparisons(std::vector<Node> &seq) const;
    void convertOrderBy(std::vector<Node> &seq) const;
    void probeSelectListExists(std::vector<Node> &seq) const;

    PostgresPlanner m_planner;
    std::deque<QString> m_ownedText; // text that nodes' views point into
};

// A name as the server reads it: lower case, in double quotes where needed.
QString postgresName(const jl::dialect::Node &name);
QString postgresName(const QString &name);

} // namespace jl::pg
