#include "filterliteral.h"

#include "db/dialect/sqltext.h"

namespace jl::search {

QString quotedValue(const QString &value)
{
    if (value.contains(QChar(0))) {
        throw ESearchValueError(
            QStringLiteral("The search value holds a NUL character, which no entry "
                           "can contain. Remove it and search again."));
    }
    // Each break is a term of the joined literal, and engines bound how deep an
    // expression may nest (SQLite: 1000); a search that long is a pasted page.
    const qsizetype breaks = value.count(QLatin1Char('\r')) + value.count(QLatin1Char('\n'));
    if (breaks > MaxLineBreaks) {
        throw ESearchValueError(
            QStringLiteral("The search value holds %1 line breaks; at most %2 can "
                           "be searched for. Search for a shorter part of the text.")
                .arg(breaks)
                .arg(MaxLineBreaks));
    }
    return jl::sql::quotedString(value);
}

} // namespace jl::search
