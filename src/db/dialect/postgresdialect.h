#pragma once

#include "sqldialect.h"

#include "db/backends/postgresql/postgresemitter.h"

#include <vector>

namespace jl::schema { class Catalog; }

namespace jl::pg {

// One statement as the server runs it, with the program's name of each of
// its parameters $1..$n (empty for a positional '?').
struct PostgresStatement
{
    QString sql;
    QStringList parameters;
};

} // namespace jl::pg

// T-SQL on PostgreSQL: see PostgresEmitter. The statements run in schema
// jaillog with the functions of support.sql.
class PostgresDialect : public SqlDialect
{
public:
    explicit PostgresDialect(const jl::schema::Catalog *catalog = nullptr);

    // Several statements of one batch come back separated by ";\n".
    QString translate(const QString &tsql) const override;
    QStringList translateBatch(const QString &tsql) const override;
    // Each statement numbered for the server as the backend numbers it, with
    // the program's names of its parameters $1..$n.
    std::vector<jl::pg::PostgresStatement> translateStatements(const QString &tsql) const;

    // Datetimes as 'yyyy-MM-dd HH:mm:ss.zzz' (a time alone on 1 January 1900),
    // booleans as 0 and 1.
    QVariant toBackend(const QVariant &value) const override;

private:
    const jl::schema::Catalog *m_catalog;
};
