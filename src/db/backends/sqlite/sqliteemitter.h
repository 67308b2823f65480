#pragma once

#include "sqliteplanner.h"

#include "db/dialect/tsqlemitterbase.h"

namespace jl::schema { class Catalog; }

namespace jl::sqlite {

// T-SQL for the embedded engine: names quoted its way, TOP as LIMIT at the end
// of its SELECT, server functions mapped to the ones registerSqliteFunctions()
// installs, '+' on text as '||', dates as serial days, and a batch split into
// the statements the engine runs one per call.
class SqliteEmitter : public jl::dialect::TsqlEmitterBase
{
public:
    using Node = jl::dialect::Node;
    using Range = jl::dialect::Range;

    SqliteEmitter(const jl::dialect::TranslationContext &context,
                  const jl::schema::Catalog &catalog);

    QStringList emitStatements(std::vector<Node> &batch) override;

private:
    void enterSequence(const std::vector<Node> &seq, const Sequence &s) override;
    void enterGroup(std::vector<Node> &seq, size_t group, const Sequence &s) override;
    void leaveGroup() override;
    void finishSequence(std::vector<Node> &seq, const Sequence &s) override;
    void rewriteRowCount(Node &variable) override;
    void rewriteCall(Node &name, Node &group, const jl::dialect::CallInfo &info) override;

    // The engine wants a plain SELECT as a member of a set operation.
    bool unbracketsSetMembers() const override { return true; }
    QString limitedMemberOpening() const override { return QStringLiteral("SELECT * FROM ("); }
    std::vector<Node> limitClause(const QString &count, const QString &closing) override;
    void emitName(const Node &name, QString &out) const override;
    QString dateLiteral(const Node &literal) const override;

    void rewriteConversion(bool isConvert, Node &name, Node &group);
    void rewriteConcat(Node &name, Node &group);

    SqlitePlanner m_planner;
};

// A name as the engine reads it: plain where it can be, else in double quotes.
QString sqliteName(const jl::dialect::Node &name);
QString quoteSqliteName(const QString &name);

} // namespace jl::sqlite
