/*
 * Brings an embedded SQLite database up to a schema definition and reports how far it falls short
 * of one. The migration reads sqlite_master once into a map keyed by upper-case name. For each
 * table it then creates the table or adds only the columns that are missing. After that it makes
 * again any index, view or trigger whose stored SQL differs from the definition once whitespace is
 * collapsed. Last it refreshes derived columns, runs ANALYZE and records the version. All of this
 * runs inside a Savepoint whose destructor rolls everything back when anything throws, and each
 * statement goes through Runner, which turns engine errors into EDatabaseError naming the
 * statement.
 */
#include "schemabuilder.h"

#include "db/backends/sqlite/sqliteconnection.h"
#include "db/dialect/sqlitedialect.h"
#include "db/errors.h"
#include "db/schema/catalog.h"
#include "db/schema/schemadef.h"
#include "db/serialdate.h"

#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <cstdio>
#include <optional>
#include <unistd.h>

namespace jl::admin {

using schema::Column;
using schema::ColumnType;
using schema::Index;
using schema::Schema;
using schema::Table;
using schema::Trigger;
using schema::View;

namespace {

// recordedVersion finds this table by name in any letter case.
const QString kVersionTable = QStringLiteral("SchemaVersion");

QString quoted(QString identifier)
{
    // Embedded quotes are doubled, so a"b becomes "a""b" and any name can be used as an
    // identifier.
    return QLatin1Char('"') + identifier.replace(QLatin1Char('"'), QStringLiteral("\"\""))
           + QLatin1Char('"');
}

QString sqlType(ColumnType type)
{
    switch (type) {
    case ColumnType::Text:
    case ColumnType::Memo:
        // Compares as the server's default collation does.
        return QStringLiteral("TEXT COLLATE TSQL_CI");
    case ColumnType::Integer:
    case ColumnType::Bit:
        return QStringLiteral("INTEGER");
    case ColumnType::Float:
        return QStringLiteral("REAL");
    case ColumnType::DateTime:
        return QStringLiteral("DATETIME");
    case ColumnType::Blob:
        return QStringLiteral("BLOB");
    }
    // Reached only for a value outside the listed enumerators; such a column is stored as text.
    return QStringLiteral("TEXT COLLATE TSQL_CI");
}

// A column added to an existing table cannot be NOT NULL without a default.
QString columnDefinition(const Column &column, bool addedLater)
{
    // SQLite refuses ADD COLUMN ... NOT NULL without a default, so a column added later with
    // notNull and no default comes out nullable, as in "Name TEXT COLLATE TSQL_CI".
    QString sql = quoted(column.name) + QLatin1Char(' ') + sqlType(column.type);
    if (column.notNull && (!addedLater || !column.defaultValue.isEmpty()))
        sql += QStringLiteral(" NOT NULL");
    // The default is pasted in as SQL, so the definition must hold a literal or an expression, not
    // a bare value.
    if (!column.defaultValue.isEmpty())
        sql += QStringLiteral(" DEFAULT ") + column.defaultValue;
    return sql;
}

QString createTableSql(const Table &table)
{
    QStringList parts;
    for (const Column &column : table.columns)
        parts << columnDefinition(column, false);
    // With no key columns, no PRIMARY KEY clause is written at all.
    if (!table.primaryKey.isEmpty()) {
        QStringList key;
        for (const QString &name : table.primaryKey)
            key << quoted(name);
        parts << QStringLiteral("PRIMARY KEY (%1)").arg(key.join(QStringLiteral(", ")));
    }
    // For example, a table T with columns A and B and key A gives CREATE TABLE "T" ( "A" INTEGER,
    // "B" REAL, PRIMARY KEY ("A") ), one part per line.
    return QStringLiteral("CREATE TABLE %1 (\n  %2\n)")
        .arg(quoted(table.name), parts.join(QStringLiteral(",\n  ")));
}

// Index entries are column names, or expressions written as SQL.
QString indexTerm(const QString &entry)
{
    // LastName matches and is quoted, while lower(Name) or Name DESC fails the pattern and is used
    // as written.
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return identifier.match(entry).hasMatch() ? quoted(entry) : entry;
}

QString createIndexSql(const Table &table, const Index &index)
{
    QStringList terms;
    for (const QString &entry : index.columns)
        terms << indexTerm(entry);
    // The text built here is compared with the SQL that sqlite_master stores for an existing
    // index, so any change to how it is assembled makes every index be made again on the next
    // migration.
    QString sql = QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                      .arg(index.unique ? QStringLiteral("UNIQUE ") : QString(),
                           quoted(index.name), quoted(table.name),
                           terms.join(QStringLiteral(", ")));
    if (!index.where.isEmpty())
        sql += QStringLiteral(" WHERE ") + index.where;
    return sql;
}

QString createViewSql(const View &view, const SqlDialect &dialect)
{
    // The view's T-SQL is translated into SQLite's dialect; the result is what migrateView
    // compares with the stored view.
    return QStringLiteral("CREATE VIEW %1 AS %2")
        .arg(quoted(view.name), dialect.translate(view.selectTsql));
}

QString normalized(const QString &sql)
{
    // Collapses runs of whitespace and trims the ends, so layout alone never forces an object to
    // be made again; a change of letter case still does.
    return sql.simplified();
}

// Tests stop a creation part-way to see what a killed one leaves: with this
// variable set to N the process waits after N schema statements.
void pauseForTestsAfterStatement()
{
    // Both statics live for the whole process, so the count runs across every migration it
    // performs, not one.
    static const int pauseAfter =
        qEnvironmentVariableIntValue("JL_TEST_PAUSE_AFTER_SCHEMA_STATEMENTS");
    static int statements = 0;
    // With the variable set to 3, the first two statements return here, the third pauses, and no
    // later statement pauses again.
    if (pauseAfter <= 0 || ++statements != pauseAfter)
        return;
    // Waits on standard input, never for good: a test keeps it open and kills
    // the process; anyone else goes on with Enter (or at its end).
    std::fprintf(stderr, "paused after %d schema statements; Enter goes on\n", statements);
    std::fflush(stderr);
    // getchar returns on a line or at end of input, so the wait ends when standard input is
    // closed.
    std::getchar();
}

// Runs the statements of one migration and reports failures with the
// statement that failed.
class Runner
{
public:
    explicit Runner(jl::sqlite::SqliteConnection &db) : m_db(db) {}

    void exec(const QString &sql)
    {
        try {
            m_db.execute(sql);
        } catch (const jl::db::EEngineError &error) {
            // fail always throws, so a failed statement never reaches the test pause.
            fail(error, sql);
        }
        pauseForTestsAfterStatement();
    }

    // Answers the failure instead of throwing it.
    std::optional<jl::db::EEngineError> tryExec(const QString &sql)
    {
        try {
            m_db.execute(sql);
        } catch (const jl::db::EEngineError &error) {
            // On failure the test pause is skipped and the caller gets the engine's error to
            // examine.
            return error;
        }
        pauseForTestsAfterStatement();
        return std::nullopt;
    }

    // Returns a statement that has already run; callers step through its rows with next().
    jl::db::StatementHandle select(const QString &sql)
    {
        try {
            auto query = m_db.prepare(sql);
            query->run();
            return query;
        } catch (const jl::db::EEngineError &error) {
            fail(error, sql);
        }
    }

private:
    // The message carries the engine's text and the full statement that failed.
    [[noreturn]] static void fail(const jl::db::EEngineError &error, const QString &sql)
    {
        throw EDatabaseError(QStringLiteral("Could not update the database schema: %1\n"
                                            "Statement: %2")
                                 .arg(error.engineText(), sql));
    }

    jl::sqlite::SqliteConnection &m_db;
};

// type is sqlite_master's kind, such as "table", "index", "view" or "trigger", and sql is the
// statement stored for the object.
struct SchemaObject
{
    QString type;
    QString sql;
};

// What the file holds now, by upper-case name.
QHash<QString, SchemaObject> existingObjects(Runner &runner)
{
    QHash<QString, SchemaObject> objects;
    const auto query = runner.select(
        QStringLiteral("SELECT type, name, sql FROM sqlite_master"));
    while (query->next())
        objects.insert(query->text(1).toUpper(), {query->text(0), query->text(2)});
    return objects;
}

QSet<QString> existingColumns(Runner &runner, const QString &table)
{
    QSet<QString> columns;
    // In table_info's rows, field 1 is the column name.
    const auto query = runner.select(
        QStringLiteral("PRAGMA table_info(%1)").arg(quoted(table)));
    while (query->next())
        columns.insert(query->text(1).toUpper());
    return columns;
}

int recordedVersion(Runner &runner)
{
    {
        // The table is looked for first because selecting from a missing table would make select
        // throw; a file without it counts as version 0.
        const auto query = runner.select(
            QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' "
                           "AND name = '%1' COLLATE NOCASE").arg(kVersionTable));
        if (!query->next() || query->integer(0) == 0)
            return 0;
    }
    const auto query = runner.select(
        QStringLiteral("SELECT MAX(Version) FROM %1").arg(kVersionTable));
    return query->next() ? int(query->integer(0)) : 0;
}

// Rolls the migration back unless it was released.
class Savepoint
{
public:
    // A SAVEPOINT outside a transaction opens one, so every statement until release or rollback
    // becomes a single unit.
    explicit Savepoint(Runner &runner) : m_runner(runner)
    {
        m_runner.exec(QStringLiteral("SAVEPOINT jl_schema"));
    }
    ~Savepoint()
    {
        if (m_released)
            return;
        try {
            // ROLLBACK TO undoes the work but keeps the savepoint open; the RELEASE that follows
            // ends the now empty transaction.
            m_runner.exec(QStringLiteral("ROLLBACK TO jl_schema"));
            m_runner.exec(QStringLiteral("RELEASE jl_schema"));
        } catch (const EQvError &) {
            // The original failure is the one worth reporting.
        }
    }
    void release()
    {
        m_runner.exec(QStringLiteral("RELEASE jl_schema"));
        // The flag is set only after RELEASE succeeds, so a failing release is still rolled back
        // by the destructor.
        m_released = true;
    }

private:
    Runner &m_runner;
    bool m_released = false;
};

void migrateTable(Runner &runner, const Table &table, const QHash<QString, SchemaObject> &objects)
{
    // A missing table is made whole; an existing one only gains missing columns, and no column is
    // ever dropped or retyped.
    if (!objects.contains(table.name.toUpper())) {
        runner.exec(createTableSql(table));
    } else {
        const QSet<QString> present = existingColumns(runner, table.name);
        for (const Column &column : table.columns) {
            if (present.contains(column.name.toUpper()))
                continue;
            runner.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2")
                            .arg(quoted(table.name), columnDefinition(column, true)));
        }
    }
    // Indexes are checked whether the table was just made or already existed.
    for (const Index &index : table.indexes) {
        const QString sql = createIndexSql(table, index);
        const auto it = objects.constFind(index.name.toUpper());
        if (it != objects.constEnd()) {
            // An index with the same normalized text is left alone.
            if (it->type == QLatin1String("index") && normalized(it->sql) == normalized(sql))
                continue;
            // Only an index is dropped; a name held by some other kind of object stays, and the
            // creation below then fails with the engine's message.
            if (it->type == QLatin1String("index"))
                runner.exec(QStringLiteral("DROP INDEX %1").arg(quoted(index.name)));
        }
        // tryExec is used so that a failed unique index can get its own message instead of the
        // general one.
        const auto error = runner.tryExec(sql);
        if (!error)
            continue;
        // The kind of failure is told from the engine's text: a unique index over rows that share
        // a key fails with a message containing UNIQUE.
        if (index.unique && error->engineText().contains(QLatin1String("UNIQUE"))) {
            throw EDatabaseError(
                QStringLiteral("The unique index %1 of table %2 cannot be made: rows of %2 "
                               "share the same %3. Remove or correct the duplicate rows, then "
                               "migrate again.")
                    .arg(index.name, table.name, index.columns.join(QStringLiteral(", "))));
        }
        throw EDatabaseError(QStringLiteral("Could not update the database schema: %1\n"
                                            "Statement: %2").arg(error->engineText(), sql));
    }
}

void migrateView(Runner &runner, const View &view, const SqlDialect &dialect,
                 const QHash<QString, SchemaObject> &objects)
{
    const QString sql = createViewSql(view, dialect);
    const auto it = objects.constFind(view.name.toUpper());
    // Only an existing view is replaced; any other object by that name makes the CREATE VIEW below
    // fail.
    if (it != objects.constEnd() && it->type == QLatin1String("view")) {
        if (normalized(it->sql) == normalized(sql))
            return;
        runner.exec(QStringLiteral("DROP VIEW %1").arg(quoted(view.name)));
    }
    runner.exec(sql);
}

void migrateTrigger(Runner &runner, const Trigger &trigger,
                    const QHash<QString, SchemaObject> &objects)
{
    const auto it = objects.constFind(trigger.name.toUpper());
    if (it != objects.constEnd() && it->type == QLatin1String("trigger")) {
        if (normalized(it->sql) == normalized(trigger.sql))
            return;
        runner.exec(QStringLiteral("DROP TRIGGER %1").arg(quoted(trigger.name)));
    }
    // A trigger's SQL is the whole CREATE statement, run as written, with no dialect translation.
    runner.exec(trigger.sql);
}

} // namespace

void createOrMigrateSchema(jl::sqlite::SqliteConnection &db)
{
    createOrMigrateSchema(db, schema::currentSchema());
}

void createOrMigrateSchema(jl::sqlite::SqliteConnection &db, const Schema &schema)
{
    Runner runner(db);
    // Readers never wait for the writer; must be set outside a transaction.
    runner.exec(QStringLiteral("PRAGMA journal_mode=WAL"));

    Savepoint savepoint(runner);
    const int version = recordedVersion(runner);
    // A database newer than the definition is refused before anything changes; the throw unwinds
    // the savepoint, which rolls back.
    if (version > schema.version) {
        throw EDatabaseError(
            QStringLiteral("The database %1 has schema version %2, newer than version %3 "
                           "that this program knows. Use a newer program.")
                .arg(db.file()).arg(version).arg(schema.version));
    }
    // Made for a new file too, so the version insert below always has its table.
    runner.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (Version INTEGER NOT NULL, "
                               "AppliedAt DATETIME)").arg(kVersionTable));

    // The map is a snapshot taken before any change; tables come before views and triggers so that
    // these find the tables and columns they use.
    const QHash<QString, SchemaObject> objects = existingObjects(runner);
    for (const Table &table : schema.tables)
        migrateTable(runner, table, objects);

    const SqliteDialect dialect(&schema::Catalog::instance());
    for (const View &view : schema.views)
        migrateView(runner, view, dialect, objects);

    for (const Trigger &trigger : schema.triggers)
        migrateTrigger(runner, trigger, objects);
    // Derived columns added now, or left behind while their triggers were
    // missing (the demo loads without them), are set from their rows.
    for (const QString &sql : schema.derivedRefresh)
        runner.exec(sql);

    // The planner weighs the indexes by these statistics; without them it takes
    // every key for rare and joins the large tables from the wrong end.
    runner.exec(QStringLiteral("ANALYZE"));

    // A row is added only when the version changes: upgrading from 3 to 5 adds one row with 5, and
    // the older rows stay because recordedVersion takes the maximum.
    if (version != schema.version) {
        try {
            // The statement goes to the connection directly, so engine errors are caught and
            // reworded here and the test pause is not counted.
            const auto insert = db.prepare(
                QStringLiteral("INSERT INTO %1 (Version, AppliedAt) VALUES (?1, ?2)")
                    .arg(kVersionTable));
            insert->bindInteger(1, schema.version);
            insert->bindReal(2, serialdate::fromDateTime(QDateTime::currentDateTime()));
            insert->run();
        } catch (const jl::db::EEngineError &error) {
            throw EDatabaseError(QStringLiteral("Could not record the schema version: %1")
                                     .arg(error.engineText()));
        }
    }
    // Nothing is committed before this point; any throw earlier leaves the file as it was.
    savepoint.release();
}

QStringList missingSchemaObjects(jl::sqlite::SqliteConnection &db)
{
    return missingSchemaObjects(db, schema::currentSchema());
}

// Reads only, with no savepoint; an object counts as present only if its name exists with the
// expected kind, and names are reported as the definition spells them.
QStringList missingSchemaObjects(jl::sqlite::SqliteConnection &db, const Schema &schema)
{
    Runner runner(db);
    const QHash<QString, SchemaObject> objects = existingObjects(runner);
    auto has = [&](const QString &name, const char *type) {
        const auto it = objects.constFind(name.toUpper());
        return it != objects.constEnd() && it->type == QLatin1String(type);
    };
    QStringList missing;
    for (const Table &table : schema.tables) {
        if (!has(table.name, "table")) {
            missing << QStringLiteral("table %1").arg(table.name);
        } else {
            const QSet<QString> present = existingColumns(runner, table.name);
            for (const Column &column : table.columns) {
                if (!present.contains(column.name.toUpper()))
                    missing << QStringLiteral("column %1.%2").arg(table.name, column.name);
            }
        }
        // Indexes are listed even for a missing table, so one missing table is reported with all
        // its indexes too.
        for (const Index &index : table.indexes) {
            if (!has(index.name, "index"))
                missing << QStringLiteral("index %1 of %2").arg(index.name, table.name);
        }
    }
    for (const View &view : schema.views) {
        if (!has(view.name, "view"))
            missing << QStringLiteral("view %1").arg(view.name);
    }
    for (const Trigger &trigger : schema.triggers) {
        if (!has(trigger.name, "trigger"))
            missing << QStringLiteral("trigger %1 of %2").arg(trigger.name, trigger.table);
    }
    return missing;
}

int schemaVersion(jl::sqlite::SqliteConnection &db)
{
    Runner runner(db);
    return recordedVersion(runner);
}

} // namespace jl::admin
