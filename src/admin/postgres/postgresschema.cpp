/*
 * Builds and updates the installation's PostgreSQL schema from the program's table definition, and
 * reports which expected objects are absent. PostgresDdl turns each table, column, index,
 * statistics object and view into a statement, lowercasing names and quoting only those that need
 * it. createOrMigrateSchema works in one transaction under an advisory lock: it reads the
 * catalogue once, creates missing tables and columns, and remakes indexes and views whose stored
 * comment no longer matches their statement. missingSchemaObjects reads the same catalogue,
 * compares it with the definition and serverObjects(), and changes nothing. The catalogue holds
 * unquoted names, so every name from PostgresDdl::name goes through bare() before a lookup.
 */
#include "postgresschema.h"

#include "db/dialect/postgresdialect.h"

#include "pgadminconnection.h"

#include "db/errors.h"
#include "db/schema/schemadef.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>

namespace jl::admin::pg {

using schema::Column;
using schema::ColumnType;
using schema::Index;
using schema::Schema;
using schema::Table;
using schema::View;

namespace {

// Holds one row per applied schema version; readVersion takes the highest.
const QString kVersionTable = QStringLiteral("schemaversion");

QString resourceText(const QString &path)
{
    // A script compiled into the program's resources; if it is missing, the configuration error is
    // raised before any statement runs, rather than an empty script being run.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw EConfigurationError(
            QStringLiteral("This program was built without its PostgreSQL script %1.")
                .arg(path));
    }
    return QString::fromUtf8(file.readAll());
}

QString folded(const QString &term)
{
    // The same text serves index terms and statistics, so the planner can match them;
    // folded("name") gives (tsql_ci(name) COLLATE "C").
    return QStringLiteral("(tsql_ci(%1) COLLATE \"C\")").arg(term);
}

} // namespace

QString sqlType(const Column &column)
{
    switch (column.type) {
    case ColumnType::Text:
        // A width of 0 or less falls back to 255: width 40 gives varchar(40), width 0 gives
        // varchar(255).
        return QStringLiteral("varchar(%1)").arg(column.width > 0 ? column.width : 255);
    case ColumnType::Memo:
        return QStringLiteral("text");
    case ColumnType::Integer:
        return QStringLiteral("integer");
    case ColumnType::Float:
        return QStringLiteral("double precision");
    case ColumnType::Bit:
        // Flags stay numeric (0/1), not boolean.
        return QStringLiteral("smallint");
    case ColumnType::DateTime:
        return QStringLiteral("timestamp(3)");
    case ColumnType::Blob:
        return QStringLiteral("bytea");
    }
    // Reached only for a value outside the enumeration.
    return QStringLiteral("text");
}

PostgresSchemaOptions defaultSchemaOptions()
{
    // The translate functions are left empty here; the PostgresDdl constructor fills them with the
    // dialect's defaults.
    PostgresSchemaOptions options;
    options.supportSql = resourceText(QStringLiteral(":/postgresql/support.sql"));
    options.proceduresSql = resourceText(QStringLiteral(":/postgresql/procedures.sql"));
    return options;
}

PostgresDdl::PostgresDdl(const Schema &schema, const PostgresSchemaOptions &options,
                         QSet<QString> quoteWords)
    : m_schema(schema), m_options(options), m_quoteWords(std::move(quoteWords))
{
    // Terms of indexes and views as the dialect writes the statements that
    // should use them: the planner matches an index by the written form.
    if (!m_options.translateExpression) {
        // Translates the term inside a whole SELECT on its table, so the dialect sees it in
        // context, then keeps the text between "SELECT " (7 characters) and the last " FROM ". The
        // last one is taken because any FROM inside the expression comes before the table's.
        m_options.translateExpression = [](const QString &table, const QString &expression) {
            const QString sql = PostgresDialect().translate(
                QStringLiteral("SELECT %1 FROM %2").arg(expression, table));
            const qsizetype from
                = sql.lastIndexOf(QLatin1String(" FROM "), -1, Qt::CaseInsensitive);
            if (!sql.startsWith(QLatin1String("SELECT "), Qt::CaseInsensitive) || from < 0)
                throw EDatabaseError(
                    QStringLiteral("The index term '%1' cannot be written for the server.")
                        .arg(expression));
            return sql.mid(7, from - 7).trimmed();
        };
    }
    if (!m_options.translateCondition) {
        // Here the first " WHERE " is the right one, since the table name comes before it and the
        // condition follows; the 7 characters of " WHERE " are skipped.
        m_options.translateCondition = [](const QString &table, const QString &condition) {
            const QString sql = PostgresDialect().translate(
                QStringLiteral("SELECT 1 FROM %1 WHERE %2").arg(table, condition));
            const qsizetype from = sql.indexOf(QLatin1String(" WHERE "), 0, Qt::CaseInsensitive);
            if (from < 0)
                throw EDatabaseError(
                    QStringLiteral("The index condition '%1' cannot be written for the server.")
                        .arg(condition));
            return sql.mid(from + 7).trimmed();
        };
    }
    if (!m_options.translateView) {
        m_options.translateView = [](const QString &select) {
            return PostgresDialect().translate(select);
        };
    }
}

// Lowercases first, so quoted and unquoted names alike match the lowercase catalogue. A name is
// left bare only if it is plain and is not one of the server's reserved words. "JBLog" gives
// jblog; "Cell No" gives a quoted "cell no"; a plain word in m_quoteWords is quoted too.
QString PostgresDdl::name(const QString &identifier) const
{
    static const QRegularExpression plain(QStringLiteral("^[a-z_][a-z0-9_]*$"));
    const QString lower = identifier.toLower();
    if (plain.match(lower).hasMatch() && !m_quoteWords.contains(lower))
        return lower;
    return quotedIdentifier(lower);
}

QString PostgresDdl::createTable(int tableIndex) const
{
    const Table &table = m_schema.tables.at(tableIndex);
    QStringList parts;
    for (const Column &column : table.columns) {
        QString sql = name(column.name) + QLatin1Char(' ') + sqlType(column);
        // Key columns are made NOT NULL even if the definition does not say so. The key itself is
        // the unique index from createKeyIndex, not a constraint.
        if (column.notNull || table.primaryKey.contains(column.name, Qt::CaseInsensitive))
            sql += QStringLiteral(" NOT NULL");
        if (!column.defaultValue.isEmpty())
            sql += QStringLiteral(" DEFAULT ") + column.defaultValue;
        parts << sql;
    }
    return QStringLiteral("CREATE TABLE %1 (\n  %2\n)")
        .arg(name(table.name), parts.join(QStringLiteral(",\n  ")));
}

// A column added to an existing table cannot be NOT NULL without a default.
QString PostgresDdl::addColumn(int tableIndex, int columnIndex) const
{
    const Table &table = m_schema.tables.at(tableIndex);
    const Column &column = table.columns.at(columnIndex);
    QString sql = QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                      .arg(name(table.name), name(column.name), sqlType(column));
    if (!column.defaultValue.isEmpty()) {
        sql += QStringLiteral(" DEFAULT ") + column.defaultValue;
        if (column.notNull)
            sql += QStringLiteral(" NOT NULL");
    }
    return sql;
}

// NULLs first, as the statements sort them (ascending first, descending
// last): one index serves both directions.
QString PostgresDdl::indexTerm(int tableIndex, const QString &entry) const
{
    const Table &table = m_schema.tables.at(tableIndex);
    const QString nullsFirst = QStringLiteral(" NULLS FIRST");
    // An entry that names a column is used as that column; anything else is taken as an expression
    // and put in parentheses after translation.
    if (const Column *column = table.column(entry)) {
        // Text is compared folded: the index holds the folded form, so
        // equality, prefix LIKE and ORDER BY find it whatever the collation.
        if (column->type == ColumnType::Text)
            return folded(name(column->name)) + nullsFirst;
        return name(column->name) + nullsFirst;
    }
    return QStringLiteral("(%1)").arg(m_options.translateExpression(table.name, entry))
           + nullsFirst;
}

QString PostgresDdl::keyIndexName(int tableIndex) const
{
    // For a table Users this gives pk_users.
    return name(QStringLiteral("pk_") + m_schema.tables.at(tableIndex).name);
}

// Not a PRIMARY KEY constraint: those take plain columns, and the key of a
// text column must refuse 'ab' beside 'AB ' as the statements compare them.
QString PostgresDdl::createKeyIndex(int tableIndex) const
{
    const Table &table = m_schema.tables.at(tableIndex);
    // An empty string for a table without a key; createOrMigrateSchema only asks when the key is
    // non-empty.
    if (table.primaryKey.isEmpty())
        return {};
    QStringList terms;
    for (const QString &entry : table.primaryKey)
        terms << indexTerm(tableIndex, entry);
    return QStringLiteral("CREATE UNIQUE INDEX %1 ON %2 (%3)")
        .arg(keyIndexName(tableIndex), name(table.name), terms.join(QStringLiteral(", ")));
}

QString PostgresDdl::createIndex(int tableIndex, int indexIndex) const
{
    const Table &table = m_schema.tables.at(tableIndex);
    const Index &index = table.indexes.at(indexIndex);
    QStringList terms;
    QStringList textColumns;
    // Collects each text key column once, by its server name, for the INCLUDE list.
    for (const QString &entry : index.columns) {
        terms << indexTerm(tableIndex, entry);
        const Column *column = table.column(entry);
        if (column && column->type == ColumnType::Text
            && !textColumns.contains(name(column->name)))
            textColumns << name(column->name);
    }
    QString sql = QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                      .arg(index.unique ? QStringLiteral("UNIQUE ") : QString(), name(index.name),
                           name(table.name), terms.join(QStringLiteral(", ")));
    // An index of several columns is there to answer a statement from the
    // index alone, as the embedded engine's indexes, which hold the values,
    // do. The folded keys do not give the values back, and the server reads
    // a row whenever a statement names a column the index lacks, even one
    // it only compares through the key: the text columns go along as well.
    if (terms.size() <= 1)
        textColumns.clear();
    // A single-term index carries none of its key columns. Columns named in index.include are
    // added whatever their type, skipping repeats and names that are not columns. For an index on
    // (Name, Cell), both text, with include (BookDate), this gives INCLUDE (name, cell, bookdate).
    for (const QString &entry : index.include) {
        const Column *column = table.column(entry);
        if (column && !textColumns.contains(name(column->name)))
            textColumns << name(column->name);
    }
    if (!textColumns.isEmpty())
        sql += QStringLiteral(" INCLUDE (%1)").arg(textColumns.join(QStringLiteral(", ")));
    if (!index.where.isEmpty())
        sql += QStringLiteral(" WHERE ") + m_options.translateCondition(table.name, index.where);
    return sql;
}

QStringList PostgresDdl::createStatistics(int tableIndex) const
{
    const Table &table = m_schema.tables.at(tableIndex);
    QStringList columns;
    // Only partial indexes count. Each text column whose name appears as a whole word, in any
    // case, in a condition gets one statistics object on its folded form, named like
    // st_jblog_name.
    for (const Index &index : table.indexes) {
        if (index.where.isEmpty())
            continue;
        for (const Column &column : table.columns) {
            const QRegularExpression word(
                QStringLiteral("\\b%1\\b").arg(QRegularExpression::escape(column.name)),
                QRegularExpression::CaseInsensitiveOption);
            // The column name is escaped, so characters in it are matched literally.
            if (column.type == ColumnType::Text && index.where.contains(word)
                && !columns.contains(column.name))
                columns << column.name;
        }
    }
    QStringList statements;
    for (const QString &column : columns) {
        const QString statistics = name(QStringLiteral("st_%1_%2").arg(table.name, column));
        // Statistics on one expression came with server version 14.
        statements << QStringLiteral(
                          "DO $jl$ BEGIN IF current_setting('server_version_num')::int >= 140000 "
                          "THEN EXECUTE %1; END IF; END $jl$")
                          .arg(quotedLiteral(
                              QStringLiteral("CREATE STATISTICS IF NOT EXISTS %1 "
                                             "ON %2 FROM %3")
                                  .arg(statistics, folded(name(column)), name(table.name))));
    }
    return statements;
}

QString PostgresDdl::createView(int viewIndex) const
{
    const View &view = m_schema.views.at(viewIndex);
    // The whole stored select is translated, not just pieces of it.
    return QStringLiteral("CREATE VIEW %1 AS %2")
        .arg(name(view.name), m_options.translateView(view.selectTsql));
}

const std::vector<ServerObject> &serverObjects()
{
    // The objects the support and procedure scripts must leave behind; missingSchemaObjects checks
    // each one. The third field is set only for triggers and names their table.
    static const std::vector<ServerObject> objects = {
        {"table", "jl_settings", nullptr},
        {"table", "jl_password_hashes", nullptr},
        {"table", "jl_password_proofs", nullptr},
        {"table", "jl_lock_holders", nullptr},
        {"function", "fnqv_encryptpassword", nullptr},
        {"function", "fnqv_checkpassword", nullptr},
        {"function", "qvsp_getnextnumber", nullptr},
        {"function", "qvsp_login", nullptr},
        {"function", "qvsp_logout", nullptr},
        {"function", "qvsp_writeloginhistory", nullptr},
        {"function", "qvsp_checkpasswordstrength", nullptr},
        {"function", "jl_lock_take", nullptr},
        {"function", "jl_lock_release", nullptr},
        {"trigger", "tr_users_password", "users"},
        // The watches' derived columns, kept as the embedded file's triggers keep them.
        {"trigger", "tr_jbwatchlog_derived", "jbwatchlog"},
        {"trigger", "tr_jblog_watchchecks_added", "jblog"},
        {"trigger", "tr_jblog_watchchecks_removed", "jblog"},
        {"trigger", "tr_jblog_watchchecks_changed", "jblog"},
        {"trigger", "tr_jailbook_watchcells", "jailbook"},
    };
    return objects;
}

namespace {

// A snapshot of the installation schema's catalogue, keyed by unquoted lowercase names.
struct Catalogue
{
    QHash<QString, QChar> relations;           // name -> relkind
    QHash<QString, QString> comments;          // relation name -> its comment
    QHash<QString, QSet<QString>> columns;     // table -> column names
    QSet<QString> functions;
    QSet<QString> triggers;                    // "table.trigger"
};

Catalogue readCatalogue(AdminConnection &conn)
{
    Catalogue c;
    const std::vector<Parameter> schema = {QString::fromLatin1(kSchemaName)};
    // Each query is limited to the installation's schema by a parameter. relkind is one character:
    // 'r' for a table, 'i' for an index, 'v' for a view. The comment is what Runner::ensure
    // compares.
    Result relations = conn.exec(
        QStringLiteral("SELECT c.relname, c.relkind, obj_description(c.oid, 'pg_class') "
                       "FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                       "WHERE n.nspname = $1"), schema);
    for (int i = 0; i < relations.rows(); ++i) {
        c.relations.insert(relations.text(i, 0), relations.text(i, 1).at(0));
        if (!relations.isNull(i, 2))
            c.comments.insert(relations.text(i, 0), relations.text(i, 2));
    }
    // attnum > 0 leaves out system columns; dropped columns are left out too.
    Result columns = conn.exec(
        QStringLiteral("SELECT c.relname, a.attname FROM pg_attribute a "
                       "JOIN pg_class c ON c.oid = a.attrelid "
                       "JOIN pg_namespace n ON n.oid = c.relnamespace "
                       "WHERE n.nspname = $1 AND a.attnum > 0 AND NOT a.attisdropped"), schema);
    for (int i = 0; i < columns.rows(); ++i)
        c.columns[columns.text(i, 0)].insert(columns.text(i, 1));
    Result functions = conn.exec(
        QStringLiteral("SELECT p.proname FROM pg_proc p "
                       "JOIN pg_namespace n ON n.oid = p.pronamespace WHERE n.nspname = $1"),
        schema);
    for (int i = 0; i < functions.rows(); ++i)
        c.functions.insert(functions.text(i, 0));
    Result triggers = conn.exec(
        QStringLiteral("SELECT c.relname, t.tgname FROM pg_trigger t "
                       "JOIN pg_class c ON c.oid = t.tgrelid "
                       "JOIN pg_namespace n ON n.oid = c.relnamespace "
                       "WHERE n.nspname = $1 AND NOT t.tgisinternal"), schema);
    for (int i = 0; i < triggers.rows(); ++i)
        c.triggers.insert(triggers.text(i, 0) + QLatin1Char('.') + triggers.text(i, 1));
    return c;
}

QSet<QString> quoteWords(AdminConnection &conn)
{
    // Reserved words, and those that may only name functions or types.
    Result words = conn.exec(
        QStringLiteral("SELECT word FROM pg_get_keywords() WHERE catcode IN ('R', 'T')"));
    QSet<QString> set;
    for (int i = 0; i < words.rows(); ++i)
        set.insert(words.text(i, 0));
    return set;
}

// The catalogue's name of an object: what name() gives, without quotes.
QString bare(const QString &name)
{
    // Strips the first and last character of a quoted name: "\"order\"" gives order.
    return name.startsWith(QLatin1Char('"')) ? name.mid(1, name.size() - 2) : name;
}

int readVersion(AdminConnection &conn)
{
    // Checks first that the table exists: on a new database the SELECT would otherwise fail and
    // abort the whole transaction.
    const auto exists = conn.value(
        QStringLiteral("SELECT 1 FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                       "WHERE n.nspname = $1 AND c.relname = $2"),
        {QString::fromLatin1(kSchemaName), kVersionTable});
    if (!exists)
        return 0;
    const auto version = conn.value(
        QStringLiteral("SELECT max(version) FROM %1.%2")
            .arg(QString::fromLatin1(kSchemaName), kVersionTable));
    // 0 when there is no version table or value() returns nothing.
    return version ? version->toInt() : 0;
}

// Runs the statements of one migration and reports a failure with the
// statement that failed.
class Runner
{
public:
    explicit Runner(AdminConnection &conn) : m_conn(conn) {}

    void exec(const QString &sql)
    {
        try {
            m_conn.runScript(sql);
        } catch (const EServerError &error) {
            // The server's SQL state is kept, so callers can still tell errors apart; the message
            // gains the statement text.
            throw EServerError(QStringLiteral("Could not update the database schema: %1\n"
                                              "Statement: %2").arg(error.message(), sql),
                               error.sqlState());
        }
    }

    // Made again when its recorded definition differs from `sql`.
    void ensure(const Catalogue &catalogue, const char *kind, const QString &name,
                const QString &sql)
    {
        // An object's comment holds the exact statement that made it. If the comment is the same,
        // nothing is done; if not, the object is dropped and made again, e.g. an index whose WHERE
        // changed is rebuilt. The catalogue is the one read at the start, and the lookup by name
        // covers every relation kind.
        const QString key = bare(name);
        if (catalogue.relations.contains(key)) {
            if (catalogue.comments.value(key) == sql)
                return;
            exec(QStringLiteral("DROP %1 %2").arg(QLatin1String(kind), name));
        }
        exec(sql);
        exec(QStringLiteral("COMMENT ON %1 %2 IS %3")
                 .arg(QLatin1String(kind), name, quotedLiteral(sql)));
    }

private:
    AdminConnection &m_conn;
};

} // namespace

void createOrMigrateSchema(AdminConnection &conn)
{
    // Uses the built-in definition and the scripts compiled into the program.
    createOrMigrateSchema(conn, schema::currentSchema(), defaultSchemaOptions());
}

void createOrMigrateSchema(AdminConnection &conn, const Schema &schema,
                           const PostgresSchemaOptions &options)
{
    // Every step below commits together or not at all; any exception before commit leaves the
    // database as it was.
    Transaction transaction(conn);
    Runner runner(conn);
    const QString schemaName = QString::fromLatin1(kSchemaName);
    // SET LOCAL lasts only until the transaction ends. Unqualified names in the scripts and
    // statements resolve to the installation's schema.
    runner.exec(QStringLiteral("SET LOCAL search_path = %1, pg_temp").arg(schemaName));
    // Two installers at once: the second waits, then finds the work done.
    runner.exec(QStringLiteral("SELECT pg_advisory_xact_lock(hashtextextended('jaillog schema', "
                               "0))"));
    // Read after the lock, so a second installer sees the version the first one recorded.
    const int version = readVersion(conn);
    // A database ahead of the definition is refused before anything is changed.
    if (version > schema.version) {
        throw EDatabaseError(
            QStringLiteral("The database %1 has schema version %2, newer than version %3 "
                           "that this program knows. Use a newer program.")
                .arg(conn.serverName()).arg(version).arg(schema.version));
    }
    runner.exec(QStringLiteral("CREATE SCHEMA IF NOT EXISTS %1").arg(schemaName));
    // The support script runs before any table, index or view is made; the procedures script runs
    // after all of them.
    runner.exec(options.supportSql);
    runner.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (version integer NOT NULL, "
                               "appliedat timestamp(3))").arg(kVersionTable));

    // The catalogue is read after the support script, so objects that script makes are already in
    // it.
    const PostgresDdl ddl(schema, options, quoteWords(conn));
    const Catalogue catalogue = readCatalogue(conn);
    for (int t = 0; t < int(schema.tables.size()); ++t) {
        const Table &table = schema.tables.at(t);
        const QString tableName = bare(ddl.name(table.name));
        // A new table is made whole. An existing one only gets its missing columns: columns are
        // never dropped, renamed or retyped here.
        if (!catalogue.relations.contains(tableName)) {
            runner.exec(ddl.createTable(t));
        } else {
            const QSet<QString> present = catalogue.columns.value(tableName);
            for (int c = 0; c < int(table.columns.size()); ++c) {
                if (!present.contains(bare(ddl.name(table.columns.at(c).name))))
                    runner.exec(ddl.addColumn(t, c));
            }
        }
        // Key index and indexes go through ensure; statistics run every time and rely on IF NOT
        // EXISTS.
        if (!table.primaryKey.isEmpty())
            runner.ensure(catalogue, "INDEX", ddl.keyIndexName(t), ddl.createKeyIndex(t));
        for (int i = 0; i < int(table.indexes.size()); ++i)
            runner.ensure(catalogue, "INDEX", ddl.name(table.indexes.at(i).name),
                          ddl.createIndex(t, i));
        for (const QString &statistics : ddl.createStatistics(t))
            runner.exec(statistics);
    }
    // Views come after every table and column, since their selects read them.
    for (int v = 0; v < int(schema.views.size()); ++v)
        runner.ensure(catalogue, "VIEW", ddl.name(schema.views.at(v).name), ddl.createView(v));

    runner.exec(options.proceduresSql);
    // The log's views walk indexes whose pages a jail's server keeps in memory;
    // the server's default costs (made for spinning disks) chose table scans
    // and sorts instead, a hundred times slower for one watch's entries. Set
    // for this database alone, where the installer owns it.
    runner.exec(
        QStringLiteral("DO $$ BEGIN EXECUTE format('ALTER DATABASE %I SET random_page_cost = 1.1', "
                       "current_database()); EXCEPTION WHEN insufficient_privilege THEN "
                       "RAISE NOTICE 'random_page_cost left as the server has it'; END $$"));
    // The planner weighs the indexes by these statistics.
    runner.exec(QStringLiteral("ANALYZE"));
    // A row is added only when the version changes, so running again at the same version records
    // nothing.
    if (version != schema.version) {
        conn.exec(QStringLiteral("INSERT INTO %1 (version, appliedat) "
                                 "VALUES ($1, date_trunc('milliseconds', localtimestamp))")
                      .arg(kVersionTable),
                  {QString::number(schema.version)});
    }
    // The advisory lock and the SET LOCAL both end here as well.
    transaction.commit();
}

QStringList missingSchemaObjects(AdminConnection &conn)
{
    return missingSchemaObjects(conn, schema::currentSchema());
}

QStringList missingSchemaObjects(AdminConnection &conn, const Schema &schema)
{
    const Catalogue c = readCatalogue(conn);
    // Only names are built here, so the default options are enough.
    const PostgresDdl ddl(schema, PostgresSchemaOptions{}, quoteWords(conn));
    // A relation of the right name but of another kind counts as missing, e.g. a view where a
    // table is expected.
    auto has = [&c](const QString &name, char kind) {
        return c.relations.value(bare(name)) == QLatin1Char(kind);
    };
    QStringList missing;
    for (int t = 0; t < int(schema.tables.size()); ++t) {
        const Table &table = schema.tables.at(t);
        const QString tableName = bare(ddl.name(table.name));
        // If the table is absent, that one entry stands for all of its columns.
        if (!has(tableName, 'r')) {
            missing << QStringLiteral("table %1").arg(tableName);
        } else {
            for (const Column &column : table.columns) {
                const QString columnName = bare(ddl.name(column.name));
                if (!c.columns.value(tableName).contains(columnName))
                    missing << QStringLiteral("column %1.%2").arg(tableName, columnName);
            }
        }
        if (!table.primaryKey.isEmpty() && !has(ddl.keyIndexName(t), 'i'))
            missing << QStringLiteral("key %1 of %2").arg(bare(ddl.keyIndexName(t)), tableName);
        for (const Index &index : table.indexes) {
            if (!has(ddl.name(index.name), 'i'))
                missing << QStringLiteral("index %1 of %2").arg(bare(ddl.name(index.name)),
                                                                tableName);
        }
    }
    for (const View &view : schema.views) {
        if (!has(ddl.name(view.name), 'v'))
            missing << QStringLiteral("view %1").arg(bare(ddl.name(view.name)));
    }
    if (!has(kVersionTable, 'r'))
        missing << QStringLiteral("table %1").arg(kVersionTable);
    // Triggers are matched by "table.trigger", so one of the right name on another table is still
    // reported missing.
    for (const ServerObject &object : serverObjects()) {
        const QString name = QLatin1String(object.name);
        const QString kind = QLatin1String(object.kind);
        if (kind == QLatin1String("table") && !has(name, 'r'))
            missing << QStringLiteral("table %1").arg(name);
        else if (kind == QLatin1String("function") && !c.functions.contains(name))
            missing << QStringLiteral("function %1").arg(name);
        else if (kind == QLatin1String("trigger")
                 && !c.triggers.contains(QLatin1String(object.table) + QLatin1Char('.') + name))
            missing << QStringLiteral("trigger %1 of %2").arg(name, QLatin1String(object.table));
    }
    return missing;
}

int schemaVersion(AdminConnection &conn)
{
    // 0 for a database that has no installation yet.
    return readVersion(conn);
}

} // namespace jl::admin::pg
