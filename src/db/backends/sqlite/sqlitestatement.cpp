/*
 * Wraps prepared SQLite statements with a cache of idle compiled statements keyed by their SQL
 * text. A SqliteStatement takes an IdleStatement, which holds the handle plus the values last
 * bound to it. On destruction it resets the handle and returns it to its StatementCache through a
 * weak_ptr, or finalizes it if the cache is gone. Binds are skipped when the same value is already
 * bound, and run() nulls every parameter not bound since the take. run() steps once and keeps the
 * first row for next(), while step() records the change count and turns engine failures into
 * EEngineError.
 */
#include "sqlitestatement.h"

#include <sqlite3.h>

namespace jl::sqlite {

namespace {

// Enough for every statement text the program runs; a program that builds
// many one-off texts does not keep them all compiled.
constexpr int kMaxCachedStatements = 300;
// More at once would be the same statement opened by many views.
constexpr size_t kMaxIdlePerText = 4;

// The extended code is preferred, falling back to the primary code when the extended one is 0.
[[noreturn]] void throwEngineError(sqlite3 *db, int code)
{
    const int extended = sqlite3_extended_errcode(db);
    throw jl::db::EEngineError(extended ? extended : code, QString::fromUtf8(sqlite3_errmsg(db)));
}

} // namespace

StatementCache::~StatementCache()
{
    for (auto &statements : m_idle) {
        for (IdleStatement &idle : statements)
            sqlite3_finalize(idle.statement);
    }
}

// Hands out the most recently returned statement for this text, or an empty IdleStatement when
// none is idle.
IdleStatement StatementCache::take(const QString &sql)
{
    const auto it = m_idle.find(sql);
    if (it == m_idle.end() || it->empty())
        return {};
    IdleStatement statement = std::move(it->back());
    it->pop_back();
    --m_count;
    return statement;
}

void StatementCache::giveBack(const QString &sql, IdleStatement statement)
{
    // At the limit the whole cache is finalized rather than one entry being evicted. For example,
    // with 300 statements idle, returning another finalizes all 300, then stores the new one,
    // leaving a count of 1.
    if (m_count >= kMaxCachedStatements) {
        for (auto &statements : m_idle) {
            for (IdleStatement &idle : statements)
                sqlite3_finalize(idle.statement);
        }
        m_idle.clear();
        m_count = 0;
    }
    std::vector<IdleStatement> &idle = m_idle[sql];
    // A fifth idle copy of the same text is finalized instead of kept.
    if (idle.size() >= kMaxIdlePerText) {
        sqlite3_finalize(statement.statement);
        return;
    }
    idle.push_back(std::move(statement));
    ++m_count;
}

SqliteStatement::SqliteStatement(IdleStatement statement, QString sql,
                                 std::weak_ptr<StatementCache> home)
    : m_statement(statement.statement)
    , m_sql(std::move(sql))
    , m_home(std::move(home))
    , m_bound(std::move(statement.bound))
{
    // Index 0 is unused, since parameters are 1-based. The size is count plus 1 so every index
    // fits, and a fresh statement's list is padded with null values.
    const size_t indexes = size_t(sqlite3_bind_parameter_count(m_statement)) + 1;
    m_bound.resize(indexes);
    m_boundHere.assign(indexes, false);
}

SqliteStatement::~SqliteStatement()
{
    // Reset before pooling so an idle statement holds no run in progress. The stored bound values
    // go back with the handle.
    sqlite3_reset(m_statement);
    if (const auto home = m_home.lock())
        home->giveBack(m_sql, {m_statement, std::move(m_bound)});
    else
        sqlite3_finalize(m_statement);
}

int SqliteStatement::parameterCount() const
{
    return sqlite3_bind_parameter_count(m_statement);
}

QString SqliteStatement::parameterName(int index) const
{
    const char *name = sqlite3_bind_parameter_name(m_statement, index);
    // An anonymous "?" has no name and gives an empty string.
    if (!name)
        return {};
    // ":Name", "@Name", "$Name" or "?NNN"
    return QString::fromUtf8(name + 1);
}

void SqliteStatement::checkBind(int rc) const
{
    if (rc != SQLITE_OK)
        throwEngineError(sqlite3_db_handle(m_statement), rc);
}

template <typename Bind>
void SqliteStatement::bindValue(int index, BoundValue value, Bind bind)
{
    // The engine refuses a bind while a run is under way: binding starts the
    // next run.
    if (m_state == State::FirstRow || m_state == State::Rows) {
        sqlite3_reset(m_statement);
        m_state = State::Ready;
    }
    // Indexes outside the known range are still bound but not tracked, so they are never skipped
    // or nulled by run().
    const bool known = index > 0 && size_t(index) < m_bound.size();
    // The statement already holds this value, so no engine call is made. It is still marked as
    // bound here so run() does not null it.
    if (known && m_bound[size_t(index)] == value) {
        m_boundHere[size_t(index)] = true;
        return;
    }
    checkBind(bind());
    if (known) {
        m_bound[size_t(index)] = std::move(value);
        m_boundHere[size_t(index)] = true;
    }
}

void SqliteStatement::bindNull(int index)
{
    bindValue(index, {}, [&] { return sqlite3_bind_null(m_statement, index); });
}

void SqliteStatement::bindInteger(int index, qint64 value)
{
    bindValue(index, {jl::db::ValueKind::Integer, value, 0, {}},
              [&] { return sqlite3_bind_int64(m_statement, index, value); });
}

void SqliteStatement::bindReal(int index, double value)
{
    bindValue(index, {jl::db::ValueKind::Real, 0, value, {}},
              [&] { return sqlite3_bind_double(m_statement, index, value); });
}

void SqliteStatement::bindText(int index, const QString &text)
{
    // Converted once, and used both for the comparison with the stored value and for the bind
    // itself.
    const QByteArray utf8 = text.toUtf8();
    bindValue(index, {jl::db::ValueKind::Text, 0, 0, utf8}, [&] {
        return sqlite3_bind_text64(m_statement, index, utf8.constData(),
                                   sqlite3_uint64(utf8.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
    });
}

void SqliteStatement::bindBlob(int index, const QByteArray &bytes)
{
    bindValue(index, {jl::db::ValueKind::Blob, 0, 0, bytes}, [&] {
        return sqlite3_bind_blob64(m_statement, index, bytes.constData(),
                                   sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT);
    });
}

bool SqliteStatement::step()
{
    const int rc = sqlite3_step(m_statement);
    // A row leaves the statement positioned on it; only DONE and errors reset.
    if (rc == SQLITE_ROW)
        return true;
    sqlite3 *db = sqlite3_db_handle(m_statement);
    if (rc == SQLITE_DONE) {
        m_state = State::Done;
        // The engine's count is the last insert, update or delete's; a
        // statement that changed nothing (DDL among them) changed no rows.
        m_changes = sqlite3_total_changes64(db) == m_totalChangesBefore
                        ? 0 : sqlite3_changes64(db);
        sqlite3_reset(m_statement);
        return false;
    }
    m_state = State::Done;
    // The code and message are copied before the reset, so the reset cannot change what is
    // reported.
    const int code = sqlite3_extended_errcode(db);
    const QString text = QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_reset(m_statement);
    throw jl::db::EEngineError(code ? code : rc, text);
}

void SqliteStatement::run()
{
    // A previous run may have stopped mid-rows, so the statement is reset before it is reused.
    if (m_state != State::Ready)
        sqlite3_reset(m_statement);
    // A parameter not bound since the statement was taken is null, whatever
    // an earlier user left in it.
    for (size_t i = 1; i < m_bound.size(); ++i) {
        if (!m_boundHere[i] && m_bound[i].kind != jl::db::ValueKind::Null) {
            checkBind(sqlite3_bind_null(m_statement, int(i)));
            m_bound[i] = {};
        }
    }
    m_changes = 0;
    // The snapshot taken before stepping is what lets step() tell whether this statement changed
    // anything.
    m_totalChangesBefore = sqlite3_total_changes64(sqlite3_db_handle(m_statement));
    m_state = State::Ready;
    // The first row is fetched now, so run() reports engine errors at once; next() then returns
    // that row without stepping.
    if (step())
        m_state = State::FirstRow;
}

bool SqliteStatement::next()
{
    // After run(), a caller loops while next() is true. Ready and Done give no rows.
    switch (m_state) {
    case State::FirstRow:
        m_state = State::Rows;
        return true;
    case State::Rows:
        return step();
    case State::Ready:
    case State::Done:
        break;
    }
    return false;
}

int SqliteStatement::columnCount() const
{
    return sqlite3_column_count(m_statement);
}

QString SqliteStatement::columnName(int column) const
{
    // Quotes around a name are the statement's, not the column's.
    return QString::fromUtf8(sqlite3_column_name(m_statement, column)).remove(QLatin1Char('"'));
}

jl::db::ValueKind SqliteStatement::kind(int column) const
{
    switch (sqlite3_column_type(m_statement, column)) {
    case SQLITE_INTEGER:
        return jl::db::ValueKind::Integer;
    case SQLITE_FLOAT:
        return jl::db::ValueKind::Real;
    case SQLITE_TEXT:
        return jl::db::ValueKind::Text;
    case SQLITE_BLOB:
        return jl::db::ValueKind::Blob;
    default:
        return jl::db::ValueKind::Null;
    }
}

qint64 SqliteStatement::integer(int column) const
{
    return sqlite3_column_int64(m_statement, column);
}

double SqliteStatement::real(int column) const
{
    return sqlite3_column_double(m_statement, column);
}

QByteArrayView SqliteStatement::bytes(int column) const
{
    // The pointer first, then the size: the documented order.
    const char *data = sqlite3_column_type(m_statement, column) == SQLITE_TEXT
                           ? reinterpret_cast<const char *>(
                                 sqlite3_column_text(m_statement, column))
                           : static_cast<const char *>(sqlite3_column_blob(m_statement, column));
    // A NULL column gives a null pointer and size 0. The view is valid only until the next step or
    // reset.
    return QByteArrayView(data, sqlite3_column_bytes(m_statement, column));
}

} // namespace jl::sqlite
