#include "tsqltranslator.h"

#include "tsqlparser.h"

#include "db/backends/sqlite/sqliteemitter.h"

namespace jl::dialect {

QStringList translateForSqlite(const QString &tsql, const jl::schema::Catalog &catalog)
{
    const TranslationContext context(tsql);
    std::vector<Node> tree = parseTsql(tsql, context);
    return jl::sqlite::SqliteEmitter(context, catalog).emitStatements(tree);
}

} // namespace jl::dialect
