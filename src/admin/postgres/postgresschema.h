#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace jl::schema {
struct Column;
struct Schema;
} // namespace jl::schema

namespace jl::admin::pg {

class AdminConnection;

// Everything lives in this schema of the installation's database.
inline constexpr char kSchemaName[] = "jaillog";

struct PostgresSchemaOptions
{
    // The support functions (tsql_ci, date arithmetic, ...): run first.
    QString supportSql;
    // The server's own code (procedures, password and lock tables, the
    // triggers of derived columns): run after the tables.
    QString proceduresSql;
    // An index expression of a table in the definition, as PostgreSQL text.
    // The default writes it as the program's dialect writes it in a statement,
    // so the planner matches the index to the statements' terms.
    std::function<QString(const QString &table, const QString &expression)> translateExpression;
    // A partial index's condition, the same way.
    std::function<QString(const QString &table, const QString &condition)> translateCondition;
    // A view's SELECT, from the program's T-SQL; by default the program's dialect.
    std::function<QString(const QString &)> translateView;
};

// The server's type of a column of the definition.
QString sqlType(const jl::schema::Column &column);

// The scripts compiled into the program; throws when they are missing.
PostgresSchemaOptions defaultSchemaOptions();

// The DDL of one definition on PostgreSQL. `quoteWords` are the names that
// need quotes (the server's reserved words, in lower case).
class PostgresDdl
{
public:
    PostgresDdl(const jl::schema::Schema &schema, const PostgresSchemaOptions &options,
                QSet<QString> quoteWords);

    QString name(const QString &identifier) const;
    QString createTable(int tableIndex) const;
    QString addColumn(int tableIndex, int columnIndex) const;
    // The key, as a unique index on the compared (folded) form of text columns.
    QString keyIndexName(int tableIndex) const;
    QString createKeyIndex(int tableIndex) const;
    QString createIndex(int tableIndex, int indexIndex) const;
    QString createView(int viewIndex) const;
    // Statistics on the folded form of the text columns that partial indexes
    // test: the server never reads a partial index's statistics, so without
    // them it takes the empty watch key of nearly every entry for a rarity.
    QStringList createStatistics(int tableIndex) const;

private:
    QString indexTerm(int tableIndex, const QString &entry) const;

    const jl::schema::Schema &m_schema;
    PostgresSchemaOptions m_options;
    QSet<QString> m_quoteWords;
};

// Brings the installation's schema up to the definition: support functions,
// every missing table, column, key, index and view (indexes and views whose
// definition changed are made again), the server's code, and the schema
// version in SchemaVersion. One transaction; idempotent; two at once wait for
// each other. Throws EDatabaseError naming the failed statement, or when the
// database has a newer schema version.
void createOrMigrateSchema(AdminConnection &conn);
void createOrMigrateSchema(AdminConnection &conn, const jl::schema::Schema &schema,
                           const PostgresSchemaOptions &options);

// What the database lacks of the definition and of the server's own code, as
// "index ix_jblog_uniquekey of jblog"; empty when it has it all.
QStringList missingSchemaObjects(AdminConnection &conn);
QStringList missingSchemaObjects(AdminConnection &conn, const jl::schema::Schema &schema);

// The recorded schema version; 0 for a database without one.
int schemaVersion(AdminConnection &conn);

// The server's own objects the definition does not name: triggers (by table),
// functions and tables. Their SQLite counterparts are the definition's triggers.
struct ServerObject
{
    const char *kind;   // "table", "function" or "trigger"
    const char *name;
    const char *table;  // triggers only
};
const std::vector<ServerObject> &serverObjects();

} // namespace jl::admin::pg
