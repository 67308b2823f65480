/*
 * Moves the rows of an embedded SQLite database into the server's schema inside one transaction.
 * copyEmbeddedDatabase() empties the schema's tables and two auxiliary ones, turns off every
 * trigger but tr_users_password, streams each table through COPY in text form in chunks of about 1
 * MiB, turns the triggers back on, and may hash new passwords given by the caller. After the
 * commit it vacuums and analyzes the tables. Only columns found in both the schema and the file
 * are copied; the server fills the others with their defaults.
 */
#include "postgrescopy.h"

#include "pgadminconnection.h"
#include "postgresschema.h"

#include "db/errors.h"
#include "db/schema/schemadef.h"
#include "db/serialdate.h"

#include <QRegularExpression>
#include <QSet>

#include <sqlite3.h>

namespace jl::admin::pg {

using schema::Column;
using schema::ColumnType;
using schema::Schema;
using schema::Table;

namespace {

// The embedded file, read only.
class EmbeddedFile
{
public:
    // Opened read-only so the copy never changes the file; sqlite3_open_v2 can hand back a handle
    // even on failure, so its message is read and it is closed before throwing.
    explicit EmbeddedFile(const QString &path) : m_path(path)
    {
        const QByteArray name = path.toUtf8();
        if (sqlite3_open_v2(name.constData(), &m_db, SQLITE_OPEN_READONLY, nullptr)
            != SQLITE_OK) {
            const QString message = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString();
            sqlite3_close(m_db);
            throw EConfigurationError(QStringLiteral("The database %1 cannot be read: %2")
                                          .arg(path, message));
        }
    }
    ~EmbeddedFile() { sqlite3_close(m_db); }
    EmbeddedFile(const EmbeddedFile &) = delete;
    EmbeddedFile &operator=(const EmbeddedFile &) = delete;

    // The caller must finalize the statement it gets.
    sqlite3_stmt *prepare(const QString &sql)
    {
        sqlite3_stmt *statement = nullptr;
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &statement, nullptr)
            != SQLITE_OK) {
            throw EDatabaseError(QStringLiteral("The database %1 cannot be read: %2")
                                     .arg(m_path, QString::fromUtf8(sqlite3_errmsg(m_db))));
        }
        return statement;
    }

    QSet<QString> columns(const QString &table)
    {
        QSet<QString> names;
        // The table name is bound, not spliced; a table the file lacks gives no rows and an empty
        // set. Names are upper-cased so matching ignores case.
        sqlite3_stmt *q = prepare(QStringLiteral("SELECT name FROM pragma_table_info(?1)"));
        const QByteArray name = table.toUtf8();
        sqlite3_bind_text(q, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        while (sqlite3_step(q) == SQLITE_ROW)
            names.insert(QString::fromUtf8(
                reinterpret_cast<const char *>(sqlite3_column_text(q, 0))).toUpper());
        sqlite3_finalize(q);
        return names;
    }

    QString error() const { return QString::fromUtf8(sqlite3_errmsg(m_db)); }
    const QString &path() const { return m_path; }

private:
    QString m_path;
    sqlite3 *m_db = nullptr;
};

// In COPY's text form a backslash starts an escape, a tab ends a column and a newline or carriage
// return ends a row, so each is written as an escape: a, tab, b goes out as a\tb.
void appendEscaped(QByteArray &out, const QByteArray &value)
{
    for (char c : value) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
}

QByteArray columnText(sqlite3_stmt *q, int i)
{
    return QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(q, i)),
                      sqlite3_column_bytes(q, i));
}

// One value in COPY's text form.
void appendValue(QByteArray &out, sqlite3_stmt *q, int i, ColumnType type)
{
    // The storage class of this row's value, which SQLite need not match to the declared type.
    const int kind = sqlite3_column_type(q, i);
    if (kind == SQLITE_NULL) {
        out += "\\N";
        return;
    }
    switch (type) {
    case ColumnType::DateTime: {
        QDateTime value;
        // Numbers are read as serial dates and text as ISO literals; anything unreadable is copied
        // as NULL instead of failing the copy.
        if (kind == SQLITE_INTEGER || kind == SQLITE_FLOAT)
            value = jl::serialdate::toDateTime(sqlite3_column_double(q, i));
        else if (!jl::serialdate::parseIsoLiteral(QString::fromUtf8(columnText(q, i)), &value))
            value = {};
        if (!value.isValid()) {
            out += "\\N";
            return;
        }
        // Millisecond precision, with no zone.
        out += value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toLatin1();
        return;
    }
    case ColumnType::Bit:
        // Any non-zero value becomes 1.
        out += sqlite3_column_int64(q, i) != 0 ? "1" : "0";
        return;
    case ColumnType::Integer:
        out += QByteArray::number(sqlite3_column_int64(q, i));
        return;
    case ColumnType::Float:
        // 17 significant digits give back the same double on the server.
        out += QByteArray::number(sqlite3_column_double(q, i), 'g', 17);
        return;
    case ColumnType::Blob: {
        const QByteArray bytes(static_cast<const char *>(sqlite3_column_blob(q, i)),
                               sqlite3_column_bytes(q, i));
        // COPY unescapes once, so the doubled backslash reaches the server as bytea's hex form:
        // bytes 01 FF go out as \\x01ff and arrive as \x01ff.
        out += "\\\\x" + bytes.toHex();
        return;
    }
    case ColumnType::Text:
    case ColumnType::Memo:
        appendEscaped(out, columnText(q, i));
        return;
    }
}

QString serverName(const QString &name)
{
    // Lower-cased names of plain letters, digits and underscores go unquoted; others are quoted
    // after lowering, e.g. JBWatchLog gives jbwatchlog and Cell-Log gives "cell-log".
    static const QRegularExpression plain(QStringLiteral("^[a-z_][a-z0-9_]*$"));
    const QString lower = name.toLower();
    return plain.match(lower).hasMatch() ? lower : quotedIdentifier(lower);
}

qint64 copyTable(EmbeddedFile &file, AdminConnection &conn, const Table &table)
{
    const QSet<QString> present = file.columns(table.name);
    // A table the file lacks copies nothing and stays empty after the truncate.
    if (present.isEmpty())
        return 0;
    std::vector<const Column *> columns;
    QStringList from;
    QStringList to;
    for (const Column &column : table.columns) {
        // The SELECT list and the COPY list are built in the same order, so the i-th value lands
        // in the i-th server column.
        if (!present.contains(column.name.toUpper()))
            continue;
        columns.push_back(&column);
        from << QLatin1Char('"') + column.name + QLatin1Char('"');
        to << quotedIdentifier(column.name.toLower());
    }
    sqlite3_stmt *q = file.prepare(QStringLiteral("SELECT %1 FROM \"%2\"")
                                       .arg(from.join(QStringLiteral(", ")), table.name));
    qint64 rows = 0;
    bool done = false;  // a finished statement stepped again would start over
    try {
        conn.copyIn(QStringLiteral("COPY %1.%2 (%3) FROM STDIN")
                        .arg(QString::fromLatin1(kSchemaName), serverName(table.name),
                             to.join(QStringLiteral(", "))),
                    [&](QByteArray &chunk) {
                        int rc = SQLITE_ROW;
                        // Each call adds rows until the chunk reaches 1 << 20 = 1048576 bytes or
                        // the rows run out; the last row may carry it past that size.
                        while (!done && chunk.size() < (1 << 20)
                               && (rc = sqlite3_step(q)) == SQLITE_ROW) {
                            for (size_t i = 0; i < columns.size(); ++i) {
                                if (i > 0)
                                    chunk += '\t';
                                appendValue(chunk, q, int(i), columns[i]->type);
                            }
                            chunk += '\n';
                            ++rows;
                        }
                        // Once the statement reports DONE or an error, later calls step no more
                        // and answer an empty chunk, which ends the copy.
                        done = done || rc != SQLITE_ROW;
                        if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
                            throw EDatabaseError(
                                QStringLiteral("The database %1 cannot be read: %2")
                                    .arg(file.path(), file.error()));
                        }
                        return !chunk.isEmpty();
                    });
    } catch (...) {
        sqlite3_finalize(q);
        throw;
    }
    sqlite3_finalize(q);
    return rows;
}

} // namespace

CopyCounts copyEmbeddedDatabase(const QString &databaseFile, AdminConnection &conn,
                                const CopyOptions &options)
{
    // The same copy against the schema the program currently uses.
    return copyEmbeddedDatabase(databaseFile, conn, schema::currentSchema(), options);
}

CopyCounts copyEmbeddedDatabase(const QString &databaseFile, AdminConnection &conn,
                                const Schema &schema, const CopyOptions &options)
{
    EmbeddedFile file(databaseFile);
    const QString schemaName = QString::fromLatin1(kSchemaName);
    // The truncate, the trigger changes, every table's copy and the password updates are rolled
    // back together when anything throws.
    Transaction transaction(conn);
    // SET LOCAL lasts until the transaction ends; until then the unqualified names below are
    // looked up in the program's schema, and pg_temp goes last so temporary tables cannot shadow
    // them.
    conn.runScript(QStringLiteral("SET LOCAL search_path = %1, pg_temp").arg(schemaName));
    QStringList tables;
    for (const Table &table : schema.tables)
        tables << serverName(table.name);
    // One TRUNCATE over all the tables keeps foreign keys between them from blocking it.
    conn.runScript(QStringLiteral("TRUNCATE %1, jl_password_hashes, jl_lock_holders")
                       .arg(tables.join(QStringLiteral(", "))));
    // The watches' derived columns are set once at the end, not per entry.
    QStringList derived;
    for (const ServerObject &object : serverObjects()) {
        // Each text fills %1 and %2 and keeps %3, so the joined template takes DISABLE here and
        // ENABLE after the copy.
        if (QLatin1String(object.kind) == QLatin1String("trigger")
            && QLatin1String(object.name) != QLatin1String("tr_users_password"))
            derived << QStringLiteral("ALTER TABLE %1 %3 TRIGGER %2;")
                           .arg(QLatin1String(object.table), QLatin1String(object.name));
    }
    conn.runScript(derived.join(QLatin1Char(' ')).arg(QStringLiteral("DISABLE")));

    CopyCounts counts;
    for (const Table &table : schema.tables)
        counts.insert(serverName(table.name), copyTable(file, conn, table));

    conn.runScript(derived.join(QLatin1Char(' ')).arg(QStringLiteral("ENABLE")));
    conn.runScript(QStringLiteral("UPDATE jbwatchlog SET lastcheck = NULL"));
    // For each user the caller gives a password for, the copied hash is replaced by
    // fnqv_encryptpassword's; users it answers nullopt for keep the copied value.
    if (options.passwordOf) {
        const Result users = conn.exec(QStringLiteral("SELECT username FROM users"));
        for (int i = 0; i < users.rows(); ++i) {
            const QString user = users.text(i, 0);
            if (const auto password = options.passwordOf(user)) {
                conn.exec(QStringLiteral("UPDATE users SET encryptedpassword = "
                                         "fnqv_encryptpassword($1) WHERE username = $2"),
                          {*password, user});
            }
        }
    }
    // VACUUM cannot run inside a transaction block, so the commit comes first.
    transaction.commit();
    // Statistics for the planner, and the visibility map: without it an
    // index that holds every column a statement reads still sends the
    // server to each row, as if the rows were not all committed long ago.
    QStringList qualified;
    // The names are schema-qualified because the SET LOCAL search path ended with the commit.
    for (const QString &table : tables)
        qualified << schemaName + QLatin1Char('.') + table;
    conn.runScript(
        QStringLiteral("VACUUM (ANALYZE) %1").arg(qualified.join(QStringLiteral(", "))));
    return counts;
}

} // namespace jl::admin::pg
