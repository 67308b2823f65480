#include "updatetable.h"

#include <QStringList>

namespace jl::sql {

namespace {

// Top-level words of the statement, literals, comments and parenthesised
// parts left out; bracketed names kept whole.
QStringList topLevelWords(const QString &s)
{
    QStringList words;
    QString word;
    int depth = 0;
    auto flush = [&] {
        if (!word.isEmpty() && depth == 0)
            words << word;
        word.clear();
    };
    for (int i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c == QLatin1Char('\'')) {
            flush();
            for (++i; i < s.size(); ++i) {
                if (s.at(i) == QLatin1Char('\'')) {
                    if (i + 1 < s.size() && s.at(i + 1) == QLatin1Char('\''))
                        ++i;
                    else
                        break;
                }
            }
        } else if (c == QLatin1Char('-') && i + 1 < s.size() && s.at(i + 1) == QLatin1Char('-')) {
            flush();
            while (i < s.size() && s.at(i) != QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('/') && i + 1 < s.size() && s.at(i + 1) == QLatin1Char('*')) {
            flush();
            const int end = s.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? s.size() : end + 1;
        } else if (c == QLatin1Char('[')) {
            const int end = s.indexOf(QLatin1Char(']'), i);
            word += s.mid(i, (end < 0 ? s.size() : end + 1) - i);
            i = end < 0 ? s.size() : end;
        } else if (c == QLatin1Char('(')) {
            flush();
            ++depth;
        } else if (c == QLatin1Char(')')) {
            flush();
            depth = qMax(0, depth - 1);
        } else if (c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('.')
                   || c == QLatin1Char('#') || c == QLatin1Char('@')) {
            word += c;
        } else {
            flush();
        }
    }
    flush();
    return words;
}

QString bareName(const QString &qualified)
{
    QString name = qualified.section(QLatin1Char('.'), -1);
    if (name.startsWith(QLatin1Char('[')) && name.endsWith(QLatin1Char(']')))
        name = name.mid(1, name.size() - 2);
    return name;
}

} // namespace

QString updateTableOf(const QString &statement)
{
    const QStringList words = topLevelWords(statement);
    for (int i = 0; i + 1 < words.size(); ++i) {
        const QString w = words[i].toUpper();
        if (w == QLatin1String("FROM") || w == QLatin1String("UPDATE")
            || (w == QLatin1String("INTO") && i > 0
                && words[i - 1].compare(QLatin1String("INSERT"), Qt::CaseInsensitive) == 0)) {
            return bareName(words[i + 1]);
        }
    }
    return {};
}

} // namespace jl::sql
