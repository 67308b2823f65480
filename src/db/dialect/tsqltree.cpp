#include "tsqltree.h"

#include <iterator>

namespace jl::dialect {

using jl::sql::Token;
using jl::sql::TokenKind;

Node rawNode(const QString &text, ValueType type)
{
    Node n;
    n.kind = Node::Raw;
    n.text = text;
    n.type = type;
    return n;
}

QString partText(const NamePart &part)
{
    if (part.kind == TokenKind::Word)
        return part.raw.toString();
    Token t;
    t.kind = part.kind;
    t.pos = 0;
    t.len = part.raw.size();
    return jl::sql::unquotedText(t, part.raw);
}

bool partIs(const NamePart &part, QLatin1String word)
{
    if (part.kind == TokenKind::Word)
        return sameWord(part.raw, word);
    return sameWord(partText(part), word);
}

bool isKeyword(const Node &n, QLatin1String word)
{
    return n.kw != 0 && n.kind == Node::Name && !n.removed && keywordTable()[n.kw] == word;
}

void setKeyword(Node &n)
{
    n.kw = (n.partCount == 1 && n.parts[0].kind == TokenKind::Word)
               ? keywordIndex(n.parts[0].raw)
               : 0;
}

std::vector<signed char> wordSet(const QLatin1String *words, size_t count)
{
    std::vector<signed char> set(keywordTable().size(), 0);
    for (size_t i = 0; i < count; ++i)
        set[keywordIndex(words[i])] = 1;
    set[0] = 0;
    return set;
}

bool isClauseKeyword(const Node &n)
{
    static const QLatin1String words[] = {
        QLatin1String("SELECT"), QLatin1String("WHERE"), QLatin1String("AND"), QLatin1String("OR"),
        QLatin1String("NOT"), QLatin1String("WHEN"), QLatin1String("THEN"), QLatin1String("ELSE"),
        QLatin1String("ON"), QLatin1String("BY"), QLatin1String("IN"), QLatin1String("LIKE"),
        QLatin1String("BETWEEN"), QLatin1String("IS"), QLatin1String("SET"),
        QLatin1String("VALUES"), QLatin1String("TOP"), QLatin1String("DISTINCT"),
        QLatin1String("CASE"), QLatin1String("HAVING"), QLatin1String("RETURN"),
        QLatin1String("AS"), QLatin1String("FROM"), QLatin1String("JOIN"), QLatin1String("UNION"),
        QLatin1String("ALL"), QLatin1String("ANY"), QLatin1String("SOME"), QLatin1String("EXISTS"),
        QLatin1String("ESCAPE"),
    };
    static const std::vector<signed char> set = wordSet(words, std::size(words));
    return inWordSet(n, set);
}

namespace {

bool isHintWord(const Node &n)
{
    static const QLatin1String words[] = {
        QLatin1String("NOLOCK"), QLatin1String("READUNCOMMITTED"), QLatin1String("READCOMMITTED"),
        QLatin1String("READPAST"), QLatin1String("REPEATABLEREAD"), QLatin1String("SERIALIZABLE"),
        QLatin1String("HOLDLOCK"), QLatin1String("UPDLOCK"), QLatin1String("ROWLOCK"),
        QLatin1String("PAGLOCK"), QLatin1String("TABLOCK"), QLatin1String("TABLOCKX"),
        QLatin1String("XLOCK"), QLatin1String("NOWAIT"), QLatin1String("NOEXPAND"),
        QLatin1String("FASTFIRSTROW"),
    };
    static const std::vector<signed char> set = wordSet(words, std::size(words));
    return inWordSet(n, set);
}

} // namespace

bool isHintGroup(const Node &group)
{
    if (group.kind != Node::Group)
        return false;
    bool any = false;
    for (const Node &k : group.kids) {
        if (!k.significant())
            continue;
        if (k.kind == Node::Tok && k.tok == TokenKind::Comma)
            continue;
        if (!isHintWord(k))
            return false;
        any = true;
    }
    return any;
}

bool isSetOperator(const Node &n)
{
    return isKw(n, Kw::Union) || isKw(n, Kw::Except) || isKw(n, Kw::Intersect);
}

int sigCount(const std::vector<Node> &kids, Range r)
{
    int count = 0;
    for (size_t k = r.begin; k < r.end; ++k)
        count += kids[k].significant() ? 1 : 0;
    return count;
}

std::vector<Range> arguments(const std::vector<Node> &kids)
{
    std::vector<Range> args;
    size_t start = 0;
    for (size_t k = 0; k < kids.size(); ++k) {
        if (kids[k].kind == Node::Tok && kids[k].tok == TokenKind::Comma) {
            args.push_back({start, k});
            start = k + 1;
        }
    }
    bool any = false;
    for (const Node &k : kids)
        any = any || k.significant();
    if (any || !args.empty())
        args.push_back({start, kids.size()});
    return args;
}

std::vector<Node> take(std::vector<Node> &kids, Range r)
{
    while (r.begin < r.end && !kids[r.begin].significant())
        ++r.begin;
    while (r.end > r.begin && !kids[r.end - 1].significant())
        --r.end;
    std::vector<Node> out;
    for (size_t k = r.begin; k < r.end; ++k)
        out.push_back(std::move(kids[k]));
    return out;
}

} // namespace jl::dialect
