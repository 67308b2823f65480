#pragma once

#include "sqltokenizer.h"
#include "tsqlkeywords.h"

#include <QString>
#include <QStringView>

#include <array>
#include <vector>

// A T-SQL statement as a small tree: tokens, dotted names and parenthesised
// groups, in source order. Rewriting marks nodes (removed, replaced, typed) or
// puts text in; nothing of the source is copied until the output is written.
namespace jl::dialect {

// What an expression yields, as far as the text tells.
enum class ValueType : unsigned char { Unknown, Text, Number, DateTime };

struct NamePart
{
    QStringView raw;            // as written, quotes included
    jl::sql::TokenKind kind = jl::sql::TokenKind::Word;
};

// One element of a statement: a token, a dotted name (db.dbo.x, [x]), a
// parenthesised group (arguments, subquery, hints) or text the translation
// put in.
struct Node
{
    enum Kind : unsigned char { Tok, Name, Group, Raw };

    Kind kind = Tok;
    jl::sql::TokenKind tok = jl::sql::TokenKind::Other;
    bool removed = false;
    bool done = false;                 // group already translated
    bool dateShaped = false;           // an ISO datetime literal
    bool date = false;                 // ... that meets a date, so it is one
    bool broad = false;                // a subquery whose one pattern keeps many rows
    ValueType type = ValueType::Unknown;
    QStringView view;                  // source text of a token
    QString text;                      // replacement; used when not null
    QString top;                       // on a SELECT: its TOP count, taken out of the text
    std::array<NamePart, 4> parts{};
    unsigned char partCount = 0;
    unsigned short kw = 0;             // keyword index of a one-word name, 0 for none;
                                       // kept when the name is replaced
    std::vector<Node> kids;            // group content

    bool isTrivia() const
    {
        return kind == Tok
               && (tok == jl::sql::TokenKind::Whitespace
                   || tok == jl::sql::TokenKind::LineComment
                   || tok == jl::sql::TokenKind::BlockComment);
    }
    bool significant() const { return !removed && !isTrivia(); }
};

struct Range
{
    size_t begin = 0;
    size_t end = 0; // exclusive
};

Node rawNode(const QString &text, ValueType type = ValueType::Unknown);

// A name part without its quotes.
QString partText(const NamePart &part);
bool partIs(const NamePart &part, QLatin1String word);

inline bool isKw(const Node &n, unsigned short keyword)
{
    return n.kw == keyword && keyword != 0 && n.kind == Node::Name && !n.removed;
}

bool isKeyword(const Node &n, QLatin1String word);
void setKeyword(Node &n);

inline bool isPlainWord(const Node &n)
{
    return n.kind == Node::Name && n.partCount == 1
           && n.parts[0].kind == jl::sql::TokenKind::Word && n.text.isNull();
}

inline bool isOperator(const Node &n, QLatin1String op)
{
    return n.kind == Node::Tok && !n.removed && n.tok == jl::sql::TokenKind::Operator
           && (n.text.isNull() ? n.view == op : n.text == op);
}

// =, <>, !=, <, >, <= or >=.
inline bool isComparison(const Node &n)
{
    for (const char *op : {"=", "<>", "!=", "<", ">", "<=", ">="}) {
        if (isOperator(n, QLatin1String(op)))
            return true;
    }
    return false;
}

// A one-word name, keyword or not, spelled as the word in any letter case.
inline bool isWord(const Node &n, QLatin1String word)
{
    return n.kind == Node::Name && !n.removed && n.partCount == 1
           && n.parts[0].kind == jl::sql::TokenKind::Word && sameWord(n.parts[0].raw, word);
}

// A set of keywords as flags by keyword index.
std::vector<signed char> wordSet(const QLatin1String *words, size_t count);

inline bool inWordSet(const Node &n, const std::vector<signed char> &set)
{
    return n.kw != 0 && n.kind == Node::Name && n.text.isNull() && set[n.kw] != 0;
}

// Words that cannot end an operand, so a '+' after them is a sign.
bool isClauseKeyword(const Node &n);
// "(NOLOCK)", "(ReadUncommitted, RowLock)": table hints, which only the server knows.
bool isHintGroup(const Node &group);
bool isSetOperator(const Node &n);

// ---- navigation over the significant nodes of a sequence -------------------

inline long nextSig(const std::vector<Node> &seq, long i)
{
    for (long k = i + 1; k < long(seq.size()); ++k) {
        if (seq[size_t(k)].significant())
            return k;
    }
    return -1;
}

inline long prevSig(const std::vector<Node> &seq, long i)
{
    for (long k = i - 1; k >= 0; --k) {
        if (seq[size_t(k)].significant())
            return k;
    }
    return -1;
}

inline long firstSig(const std::vector<Node> &kids, Range r)
{
    for (size_t k = r.begin; k < r.end; ++k) {
        if (kids[k].significant())
            return long(k);
    }
    return -1;
}

inline long lastSig(const std::vector<Node> &seq, size_t begin, size_t end)
{
    for (size_t k = end; k > begin; --k) {
        if (seq[k - 1].significant())
            return long(k - 1);
    }
    return -1;
}

int sigCount(const std::vector<Node> &kids, Range r);

// The comma-separated parts of a group's content.
std::vector<Range> arguments(const std::vector<Node> &kids);

// Moves the nodes of a range out, without the blanks and comments around it.
std::vector<Node> take(std::vector<Node> &kids, Range r);

// A name followed by a group: a function call.
inline bool isCall(const std::vector<Node> &seq, long name)
{
    const Node &n = seq[size_t(name)];
    if (n.kind != Node::Name || isClauseKeyword(n))
        return false;
    const long g = nextSig(seq, name);
    return g >= 0 && seq[size_t(g)].kind == Node::Group;
}

} // namespace jl::dialect
