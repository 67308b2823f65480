// Statement text of any shape through both dialects (the embedded engine's and
// the server's, with the server's parameter numbering), the token-aware text
// helpers and the server functions the embedded engine calls.
// A statement it cannot express must end in ETranslationError, never a crash.

#include "db/backends/postgresql/pgplaceholders.h"
#include "db/dialect/postgresdialect.h"
#include "db/dialect/sqltext.h"
#include "db/dialect/tsqlfunctions.h"
#include "db/dialect/tsqltranslator.h"
#include "db/errors.h"
#include "db/schema/catalog.h"

#include <QHash>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const jl::schema::Catalog &catalog = jl::schema::Catalog::instance();
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString tsql = QString::fromUtf8(bytes);

    try {
        jl::dialect::translateForSqlite(tsql, catalog);
    } catch (const ETranslationError &) {
    }
    static const PostgresDialect postgres(&catalog);
    try {
        for (const QString &statement : postgres.translateBatch(tsql))
            jl::pg::numberParameters(statement);
    } catch (const ETranslationError &) {
    }
    jl::pg::numberParameters(tsql);

    jl::sql::parameterNames(tsql);
    jl::sql::orderByClause(tsql);
    jl::sql::setOrderByClause(tsql, QStringLiteral("LNAME, FNAME"));
    jl::sql::expandMacros(tsql, {{QStringLiteral("Where"), QStringLiteral("1 = 1")}});

    jl::dialect::soundex(tsql);
    jl::dialect::serialFromText(tsql, size % 2 ? 101 : 103);
    const qsizetype half = bytes.size() / 2;
    const QByteArrayView pattern(bytes.constData(), half);
    const QByteArrayView value(bytes.constData() + half, bytes.size() - half);
    jl::dialect::LikePattern(pattern, U'!').matches(value);
    jl::dialect::compareCaseInsensitive(pattern, value);
    return 0;
}
