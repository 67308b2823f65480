#pragma once

#include "sqliteplanner.h"

#include "db/dialect/tsqlemitter.h"
#include "db/dialect/tsqlrewriter.h"

namespace jl::schema { class Catalog; }

namespace jl::sqlite {

// T-SQL for the embedded engine: names quoted its way, TOP as LIMIT at the end
// of its SELECT, server functions mapped to the ones registerSqliteFunctions()
// installs, '+' on text as '||', dates as serial days, and a batch split into
// the statements the engine runs one per call.
class SqliteEmitter : public jl::dialect::TsqlEmitter, private jl::dialect::TsqlRewriter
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

    struct TargetType
    {
        QString name;   // upper case
        int width = -1; // -1 none given, -2 max
        int scale = -1;
    };

    void rewriteDatePartCall(const QString &fnName, Node &group);
    void rewriteColumnProperty(Node &group);
    TargetType readType(const std::vector<Node> &kids, Range r) const;
    void rewriteConversion(bool isConvert, Node &name, Node &group);
    void rewriteConcat(Node &name, Node &group);
    // T-SQL '+' joins text; the engine's '+' only adds numbers.
    void convertConcatenation(std::vector<Node> &seq) const;
    std::vector<Range> splitStatements(const std::vector<Node> &seq) const;
    void applyTops(std::vector<Node> &seq, bool topLevel);

    QString emitText(const std::vector<Node> &kids, Range r) const;
    void emitRange(const std::vector<Node> &seq, size_t begin, size_t end, QString &out) const;

    SqlitePlanner m_planner;
};

// A name as the engine reads it: plain where it can be, else in double quotes.
QString sqliteName(const jl::dialect::Node &name);
QString quoteSqliteName(const QString &name);

} // namespace jl::sqlite
