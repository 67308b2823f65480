/*
 * Scans a statement text once, character by character, and skips quoted strings, quoted
 * identifiers, comments and dollar-quoted bodies so that nothing inside them is taken for a
 * parameter. The scan records where each :Name and each ? stands, and which $n numbers already
 * appear. A second pass copies the text and replaces every recorded piece with $n. Names that
 * already have a number keep their slot, and the others are appended after the highest existing
 * number. Each helper in the unnamed namespace returns the index just past the run it skips, and
 * the main loop continues from there.
 */
#include "pgplaceholders.h"

#include <algorithm>
#include <vector>

namespace jl::pg {

namespace {

// The highest $n accepted as an existing number; zero or larger numbers stay in the text as
// written and are not recorded.
constexpr int kMostParameters = 65535;

bool isIdentifierStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}

// '$' counts as part of an identifier, so a '$' directly after one (as in a$1) is read neither as
// a parameter nor as a dollar quote.
bool isIdentifierPart(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

// The index after a quoted run that started at `start` with `quote`; a doubled
// quote stays inside. Backslashes escape only in E'...' strings.
qsizetype skipQuoted(const QString &sql, qsizetype start, QChar quote, bool backslashes)
{
    qsizetype i = start + 1;
    while (i < sql.size()) {
        const QChar c = sql[i];
        if (backslashes && c == QLatin1Char('\\')) {
            i += 2;
            continue;
        }
        if (c == quote) {
            // Two quotes in a row, as in 'it''s', are one literal quote, and the scan goes on past
            // both.
            if (i + 1 < sql.size() && sql[i + 1] == quote) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    // An unterminated quote runs to the end of the text, so nothing after it is scanned for
    // parameters.
    return sql.size();
}

qsizetype skipBlockComment(const QString &sql, qsizetype start)
{
    int depth = 0;
    qsizetype i = start;
    while (i + 1 < sql.size()) {
        if (sql[i] == QLatin1Char('/') && sql[i + 1] == QLatin1Char('*')) {
            ++depth;
            i += 2;
        } else if (sql[i] == QLatin1Char('*') && sql[i + 1] == QLatin1Char('/')) {
            i += 2;
            if (--depth == 0)
                return i;
        } else {
            ++i;
        }
    }
    return sql.size();
}

// A dollar-quoted string ($$...$$, $tag$...$tag$) starting at `start`, or -1
// when the '$' opens none.
qsizetype skipDollarQuoted(const QString &sql, qsizetype start)
{
    qsizetype i = start + 1;
    // When a digit follows the '$' the tag is not scanned, and since that digit is not '$' the
    // function returns -1.
    if (i < sql.size() && !sql[i].isDigit()) {
        while (i < sql.size() && sql[i] != QLatin1Char('$') && isIdentifierPart(sql[i]))
            ++i;
    }
    if (i >= sql.size() || sql[i] != QLatin1Char('$'))
        return -1;
    // The tag includes both dollar signs (for example "$fn$"), and the body ends at the next
    // identical tag; with no closing tag the rest of the text is skipped.
    const QString tag = sql.mid(start, i - start + 1);
    const qsizetype end = sql.indexOf(tag, i + 1);
    return end < 0 ? sql.size() : end + tag.size();
}

} // namespace

NumberedStatement numberParameters(const QString &sql)
{
    // Numbers already in the text keep theirs; the others come after them.
    struct Piece
    {
        // One parameter occurrence to rewrite: its span [start, end) in the source, its name
        // without ':', and whether it was a '?'.
        qsizetype start;
        qsizetype end;
        QString name;
        bool anonymous;
    };
    std::vector<Piece> pieces;
    // The largest $n found; named and anonymous parameters are numbered from highestNumber + 1 on,
    // so they never collide with those.
    int highestNumber = 0;
    QStringList numberedNames;

    qsizetype i = 0;
    const qsizetype n = sql.size();
    while (i < n) {
        const QChar c = sql[i];
        const QChar next = i + 1 < n ? sql[i + 1] : QChar();
        const bool afterIdentifier = i > 0 && isIdentifierPart(sql[i - 1]);
        if (c == QLatin1Char('\'')) {
            // A quote preceded by E or e opens an escape string, unless that letter is the end of
            // a longer identifier, in which case it is not a prefix.
            const bool escaped = i > 0 && (sql[i - 1] == QLatin1Char('E')
                                           || sql[i - 1] == QLatin1Char('e'))
                                 && !(i > 1 && isIdentifierPart(sql[i - 2]));
            i = skipQuoted(sql, i, c, escaped);
        } else if (c == QLatin1Char('"')) {
            i = skipQuoted(sql, i, c, false);
        } else if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            // A line comment ends before its newline; the newline is then handled as an ordinary
            // character.
            const qsizetype end = sql.indexOf(QLatin1Char('\n'), i);
            i = end < 0 ? n : end;
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            i = skipBlockComment(sql, i);
        } else if (c == QLatin1Char('$') && !afterIdentifier) {
            // A positional parameter such as $3 is remembered in slot 3 of numberedNames, and the
            // list grows with null strings for slots not yet seen.
            if (next.isDigit()) {
                qsizetype end = i + 1;
                while (end < n && sql[end].isDigit())
                    ++end;
                bool ok = false;
                const int number = sql.mid(i + 1, end - i - 1).toInt(&ok);
                // The server takes $1 to $65535; anything else is its error to report.
                if (ok && number >= 1 && number <= kMostParameters) {
                    highestNumber = std::max(highestNumber, number);
                    if (numberedNames.size() < number)
                        numberedNames.resize(number);
                    numberedNames[number - 1] = QString::number(number);
                }
                i = end;
            } else {
                const qsizetype end = skipDollarQuoted(sql, i);
                // A '$' that opens no dollar quote is passed over as a single character.
                i = end < 0 ? i + 1 : end;
            }
        } else if (c == QLatin1Char(':') && next == QLatin1Char(':')) {
            // Consuming both colons keeps a cast such as x::text from reading ':text' as a named
            // parameter.
            i += 2; // a cast
        } else if (c == QLatin1Char(':') && isIdentifierStart(next) && !afterIdentifier) {
            qsizetype end = i + 1;
            // Names stop before a '$', so ':a$b' names the parameter 'a'.
            while (end < n && isIdentifierPart(sql[end]) && sql[end] != QLatin1Char('$'))
                ++end;
            pieces.push_back({i, end, sql.mid(i + 1, end - i - 1), false});
            i = end;
        } else if (c == QLatin1Char('?')) {
            pieces.push_back({i, i + 1, QString(), true});
            ++i;
        } else if (isIdentifierStart(c)) {
            while (i < n && isIdentifierPart(sql[i]))
                ++i;
        } else {
            ++i;
        }
    }

    NumberedStatement result;
    // Slots 0 to highestNumber - 1 hold the existing numbers, and gaps get their digits too, so
    // the size of names equals the highest $n written.
    result.names = numberedNames;
    for (qsizetype k = 0; k < result.names.size(); ++k) {
        if (result.names[k].isNull())
            result.names[k] = QString::number(k + 1); // a gap the server fills
    }
    QString text;
    text.reserve(sql.size() + 16);
    qsizetype copied = 0;
    for (const Piece &piece : pieces) {
        text += QStringView(sql).mid(copied, piece.start - copied);
        int number = 0;
        if (!piece.anonymous) {
            // Only names after the numbered slots are searched, case-insensitively, so :Id and :ID
            // share one number, while each '?' gets a slot of its own. Example: '$2 :a :A ?' gives
            // names ["1","2","a",null] and writes $2 $3 $3 $4.
            for (qsizetype k = highestNumber; k < result.names.size(); ++k) {
                if (result.names[k].compare(piece.name, Qt::CaseInsensitive) == 0) {
                    number = int(k) + 1;
                    break;
                }
            }
        }
        if (number == 0) {
            result.names << piece.name;
            number = int(result.names.size());
        }
        text += QLatin1Char('$') + QString::number(number);
        copied = piece.end;
    }
    text += QStringView(sql).mid(copied);
    // The rewritten text is stored as UTF-8, the form in which it goes to libpq.
    result.text = text.toUtf8();
    return result;
}

} // namespace jl::pg
