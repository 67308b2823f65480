#include "filterliteral.h"

#include "db/dialect/sqltext.h"
#include "db/errors.h"

#include <QStringList>

namespace jl::search {

QString quotedValue(const QString &value)
{
    if (value.contains(QChar(0))) {
        throw EQvError(QStringLiteral("The search value holds a NUL character, which no entry "
                                      "can contain. Remove it and search again."));
    }
    QStringList parts;
    QString piece;
    for (const QChar c : value) {
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n')) {
            piece += c;
            continue;
        }
        // A literal comes first, even an empty one, so that "+" joins text.
        if (!piece.isEmpty() || parts.isEmpty())
            parts << jl::sql::quotedString(piece);
        piece.clear();
        parts << QStringLiteral("CHAR(%1)").arg(c.unicode());
    }
    if (!piece.isEmpty() || parts.isEmpty())
        parts << jl::sql::quotedString(piece);
    return parts.join(QStringLiteral(" + "));
}

} // namespace jl::search
