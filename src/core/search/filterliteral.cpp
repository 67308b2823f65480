#include "filterliteral.h"

#include "db/dialect/sqltext.h"
#include "db/errors.h"

namespace jl::search {

QString quotedValue(const QString &value)
{
    if (value.contains(QChar(0))) {
        throw EQvError(QStringLiteral("The search value holds a NUL character, which no entry "
                                      "can contain. Remove it and search again."));
    }
    return jl::sql::quotedString(value);
}

} // namespace jl::search
