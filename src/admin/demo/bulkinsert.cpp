#include "bulkinsert.h"

#include "db/errors.h"

#include <sqlite3.h>

namespace jl::admin::demo {

namespace {

[[noreturn]] void fail(sqlite3 *db, const std::string &what)
{
    throw EDatabaseError(QStringLiteral("%1: %2")
                             .arg(QString::fromStdString(what),
                                  QString::fromUtf8(sqlite3_errmsg(db))));
}

} // namespace

BulkInsert::BulkInsert(sqlite3 *db, const std::string &table,
                       const std::vector<std::string> &columns)
    : m_db(db), m_table(table)
{
    std::string names;
    std::string marks;
    for (const std::string &column : columns) {
        if (!names.empty()) {
            names += ", ";
            marks += ", ";
        }
        names += '"' + column + '"';
        marks += '?';
    }
    const std::string sql = "INSERT INTO \"" + table + "\" (" + names + ") VALUES (" + marks
                            + ")";
    if (sqlite3_prepare_v2(m_db, sql.c_str(), int(sql.size()), &m_statement, nullptr)
        != SQLITE_OK) {
        fail(m_db, "Could not prepare the insert into " + table);
    }
}

BulkInsert::~BulkInsert()
{
    sqlite3_finalize(m_statement);
}

BulkInsert &BulkInsert::text(std::string_view value)
{
    sqlite3_bind_text(m_statement, m_next++, value.data(), int(value.size()), SQLITE_TRANSIENT);
    return *this;
}

BulkInsert &BulkInsert::textOrNull(std::string_view value)
{
    return value.empty() ? null() : text(value);
}

BulkInsert &BulkInsert::integer(long long value)
{
    sqlite3_bind_int64(m_statement, m_next++, value);
    return *this;
}

BulkInsert &BulkInsert::real(double value)
{
    sqlite3_bind_double(m_statement, m_next++, value);
    return *this;
}

BulkInsert &BulkInsert::blob(const void *data, int size)
{
    sqlite3_bind_blob(m_statement, m_next++, data, size, SQLITE_TRANSIENT);
    return *this;
}

BulkInsert &BulkInsert::null()
{
    sqlite3_bind_null(m_statement, m_next++);
    return *this;
}

void BulkInsert::row()
{
    const int rc = sqlite3_step(m_statement);
    const QString message =
        rc == SQLITE_DONE ? QString() : QString::fromUtf8(sqlite3_errmsg(m_db));
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
    m_next = 1;
    if (rc != SQLITE_DONE) {
        throw EDatabaseError(QStringLiteral("Could not insert a row into %1: %2")
                                 .arg(QString::fromStdString(m_table), message));
    }
}

void execRaw(sqlite3 *db, const std::string &sql)
{
    char *message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        const std::string text = message ? message : "unknown error";
        sqlite3_free(message);
        throw EDatabaseError(QStringLiteral("%1\nStatement: %2")
                                 .arg(QString::fromStdString(text), QString::fromStdString(sql)));
    }
}

} // namespace jl::admin::demo
