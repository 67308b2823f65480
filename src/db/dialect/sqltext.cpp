#include "sqltext.h"

#include "sqltokenizer.h"

namespace jl::sql {

namespace {

bool isKeyword(const Token &token, QStringView source, QLatin1String word)
{
    return token.kind == TokenKind::Word
           && token.text(source).compare(word, Qt::CaseInsensitive) == 0;
}

qsizetype nextSignificant(const std::vector<Token> &tokens, qsizetype i)
{
    while (i < qsizetype(tokens.size()) && tokens[size_t(i)].isTrivia())
        ++i;
    return i;
}

// Where the final top-level ORDER BY clause lies: from the ORDER keyword to
// the end of its list (trailing trivia excluded).
struct OrderBySpan
{
    bool found = false;
    qsizetype keywordStart = 0; // ORDER
    qsizetype listStart = 0;    // first character after BY
    qsizetype listEnd = 0;      // one past the last list character
    qsizetype insertAt = 0;     // where a new clause goes when there is none
};

OrderBySpan findOrderBy(QStringView text)
{
    const std::vector<Token> tokens = tokenize(text);
    OrderBySpan span;
    int depth = 0;
    qsizetype orderIndex = -1;
    qsizetype byIndex = -1;
    qsizetype lastSignificantEnd = 0;
    qsizetype statementEnd = -1; // a top-level ';' ends the statement
    for (qsizetype i = 0; i < qsizetype(tokens.size()); ++i) {
        const Token &t = tokens[size_t(i)];
        if (t.kind == TokenKind::OpenParen) {
            ++depth;
        } else if (t.kind == TokenKind::CloseParen) {
            if (depth > 0)
                --depth;
        } else if (depth == 0 && t.kind == TokenKind::Semicolon) {
            statementEnd = i;
            break;
        } else if (depth == 0 && isKeyword(t, text, QLatin1String("ORDER"))) {
            const qsizetype by = nextSignificant(tokens, i + 1);
            if (by < qsizetype(tokens.size()) && isKeyword(tokens[size_t(by)], text,
                                                           QLatin1String("BY"))) {
                orderIndex = i;
                byIndex = by;
            }
        } else if (depth == 0 && orderIndex >= 0 && i > byIndex
                   && (isKeyword(t, text, QLatin1String("UNION"))
                       || isKeyword(t, text, QLatin1String("EXCEPT"))
                       || isKeyword(t, text, QLatin1String("INTERSECT")))) {
            // An ORDER BY before a set operator belongs to a member, not the end.
            orderIndex = -1;
        }
        if (!t.isTrivia())
            lastSignificantEnd = t.pos + t.len;
    }
    span.insertAt = lastSignificantEnd;
    if (orderIndex < 0)
        return span;
    const Token &by = tokens[size_t(byIndex)];
    span.found = true;
    span.keywordStart = tokens[size_t(orderIndex)].pos;
    span.listStart = by.pos + by.len;
    // The list runs to the end of the statement, or to a clause that may follow it.
    qsizetype end = span.listStart;
    depth = 0;
    const qsizetype stop = statementEnd >= 0 ? statementEnd : qsizetype(tokens.size());
    for (qsizetype i = byIndex + 1; i < stop; ++i) {
        const Token &t = tokens[size_t(i)];
        if (t.kind == TokenKind::OpenParen)
            ++depth;
        else if (t.kind == TokenKind::CloseParen && depth > 0)
            --depth;
        if (depth == 0
            && (isKeyword(t, text, QLatin1String("OPTION"))
                || isKeyword(t, text, QLatin1String("FOR"))
                || isKeyword(t, text, QLatin1String("OFFSET"))
                || isKeyword(t, text, QLatin1String("LIMIT")))) {
            break;
        }
        if (!t.isTrivia())
            end = t.pos + t.len;
    }
    span.listEnd = end;
    return span;
}

} // namespace

QStringList parameterNames(const QString &statement)
{
    QStringList names;
    const QStringView source(statement);
    for (const Token &t : tokenize(source)) {
        if (t.kind != TokenKind::Parameter)
            continue;
        const QString name = t.text(source).mid(1).toString();
        if (!names.contains(name, Qt::CaseInsensitive))
            names << name;
    }
    return names;
}

QString expandMacros(const QString &statement, const QHash<QString, QString> &macros)
{
    const QStringView source(statement);
    const std::vector<Token> tokens = tokenize(source);
    QString result;
    result.reserve(statement.size() + 64);
    for (const Token &t : tokens) {
        if (t.kind != TokenKind::Macro) {
            result += t.text(source);
            continue;
        }
        const QStringView name = t.text(source).mid(1);
        for (auto it = macros.constBegin(); it != macros.constEnd(); ++it) {
            if (name.compare(it.key(), Qt::CaseInsensitive) == 0) {
                result += it.value();
                break;
            }
        }
    }
    return result;
}

QString orderByClause(const QString &statement)
{
    const OrderBySpan span = findOrderBy(statement);
    if (!span.found)
        return {};
    return statement.mid(span.listStart, span.listEnd - span.listStart).trimmed();
}

QString setOrderByClause(const QString &statement, const QString &orderList)
{
    const QString list = orderList.trimmed();
    const OrderBySpan span = findOrderBy(statement);
    if (span.found) {
        if (!list.isEmpty()) {
            return statement.left(span.listStart) + QLatin1Char(' ') + list
                   + statement.mid(span.listEnd);
        }
        qsizetype start = span.keywordStart;
        while (start > 0 && statement[start - 1].isSpace())
            --start;
        return statement.left(start) + statement.mid(span.listEnd);
    }
    if (list.isEmpty())
        return statement;
    return statement.left(span.insertAt) + QStringLiteral(" ORDER BY ") + list
           + statement.mid(span.insertAt);
}

QString quotedString(const QString &value)
{
    QString result;
    result.reserve(value.size() + 2);
    bool inLiteral = false;
    for (const QChar c : value) {
        const char16_t u = c.unicode();
        if (u == u'\n' || u == u'\r' || u == 0) {
            // A literal comes first, even an empty one, so that "+" joins text.
            if (inLiteral)
                result += QLatin1Char('\'');
            else if (result.isEmpty())
                result += QStringLiteral("''");
            result += QStringLiteral(" + CHAR(%1)").arg(int(u));
            inLiteral = false;
            continue;
        }
        if (!inLiteral) {
            result += result.isEmpty() ? QStringLiteral("'") : QStringLiteral(" + '");
            inLiteral = true;
        }
        result += c;
        if (c == QLatin1Char('\''))
            result += QLatin1Char('\'');
    }
    if (inLiteral)
        result += QLatin1Char('\'');
    else if (result.isEmpty())
        result += QStringLiteral("''");
    return result;
}

bool isQuery(const QString &statement)
{
    // Every statement run asks this; only its first word is read.
    const std::optional<Token> first = firstSignificantToken(statement);
    return first && first->kind == TokenKind::Word
           && first->text(statement).compare(QLatin1String("SELECT"), Qt::CaseInsensitive) == 0;
}

} // namespace jl::sql
