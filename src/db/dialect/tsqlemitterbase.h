#pragma once

#include "tsqlemitter.h"
#include "tsqlrewriter.h"

#include <QString>
#include <QStringView>

#include <vector>

namespace jl::schema { class Catalog; }

namespace jl::dialect {

// Appends a piece of statement text, with a blank between the two where they
// would otherwise read as one token. dollarTokens: the engine reads '$'
// before a word as one token ($1, $tag$).
void appendGlued(QString &out, QStringView piece, bool dollarTokens = false);

// The datepart name the engines' date functions take ('year', 'minute', ...)
// for a T-SQL datepart word or abbreviation; empty when there is none.
QString canonicalDatePart(const QString &word);

// The target types of CONVERT and CAST, by what a conversion to them does.
enum class TypeFamily { Text, Integer, Float, Decimal, DateTime, Bit, Other };

// What the emitters of every engine do alike: splitting a batch into
// statements, TOP as LIMIT, '+' on text as '||', the arguments of CONVERT,
// CAST, the datepart functions and COLUMNPROPERTY, and the walk that writes
// the tree out as text. The engine's own spelling comes through the hooks.
class TsqlEmitterBase : public TsqlEmitter, protected TsqlRewriter
{
protected:
    TsqlEmitterBase(const TranslationContext &context, const jl::schema::Catalog &catalog)
        : TsqlRewriter(context, catalog)
    {}

    struct TargetType
    {
        QString name;   // upper case
        int width = -1; // -1 none given, -2 max
        int scale = -1;
        TypeFamily family = TypeFamily::Other;

        // The characters a conversion to text keeps; -2 all of them.
        int textWidth() const;
        // The decimals a conversion to a decimal type keeps.
        int decimalScale() const;
    };

    // A CONVERT or CAST taken apart.
    struct Conversion
    {
        QString what;           // CONVERT or CAST
        TargetType type;
        std::vector<Node> expr; // rewritten, its dates marked when converted to one
        bool fromDate = false;  // the expression is a datetime
        QString style;          // CONVERT's style as text, empty when none is given
    };

    // Takes the group's content apart; the caller puts the new content in.
    Conversion readConversion(bool isConvert, Node &group);
    // DATEPART/DATEADD/DATEDIFF with their datepart quoted in canonical form
    // and the other arguments rewritten.
    void rewriteDatePartArguments(const QString &fnName, Node &group);
    // OBJECT_ID('table') as the first argument becomes the table's name.
    void rewriteColumnProperty(Node &group);
    // LEFT(x, n) as substr(x, 1, n).
    void rewriteLeft(Node &name, Node &group);
    // T-SQL '+' joins text; the engines' '+' only adds numbers.
    void convertConcatenation(std::vector<Node> &seq) const;
    std::vector<Range> splitStatements(const std::vector<Node> &seq) const;
    void applyTops(std::vector<Node> &seq, bool topLevel);

    QString emitText(const std::vector<Node> &kids, Range r) const;
    void emitRange(const std::vector<Node> &seq, size_t begin, size_t end, QString &out) const;

    // Whether the node may be a word that starts a statement.
    virtual bool isStatementWord(const Node &n) const { return isPlainWord(n); }
    // Whether a bracketed SELECT standing as a member of a set operation (or
    // alone) wants "SELECT * FROM " before it.
    virtual bool unbracketsSetMembers() const { return false; }
    // What opens a member of a set operation that has a LIMIT of its own.
    virtual QString limitedMemberOpening() const = 0;
    // " LIMIT count", then closing.
    virtual std::vector<Node> limitClause(const QString &count, const QString &closing) = 0;
    virtual void emitName(const Node &name, QString &out) const = 0;
    virtual QString dateLiteral(const Node &literal) const = 0;
    virtual bool dollarTokens() const { return false; }

private:
    TargetType readType(const std::vector<Node> &kids, Range r) const;
};

} // namespace jl::dialect
