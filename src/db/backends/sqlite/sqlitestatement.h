#pragma once

#include "db/connection/statement.h"

#include <QHash>

#include <memory>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace jl::sqlite {

// A value bound to a parameter, remembered so that binding the same value
// again can be skipped: the engine re-prepares a statement whose parameter
// it planned with (a LIKE pattern, a constant it propagated) at every bind.
struct BoundValue
{
    jl::db::ValueKind kind = jl::db::ValueKind::Null;
    qint64 integer = 0;
    double real = 0;
    QByteArray bytes;

    bool operator==(const BoundValue &other) const = default;
};

// A prepared statement not in use, with the values still bound to it.
struct IdleStatement
{
    sqlite3_stmt *statement = nullptr;
    std::vector<BoundValue> bound;
};

// Prepared statements of one handle that are not in use, by their text. The
// handle's owner closes it; statements handed back afterwards are finalised.
class StatementCache
{
public:
    explicit StatementCache(sqlite3 *db) : m_db(db) {}
    ~StatementCache();

    sqlite3 *handle() const { return m_db; }
    // A statement not in use for that text; its statement is nullptr when
    // there is none.
    IdleStatement take(const QString &sql);
    // Takes a statement back, reset.
    void giveBack(const QString &sql, IdleStatement statement);

private:
    sqlite3 *m_db;
    QHash<QString, std::vector<IdleStatement>> m_idle;
    int m_count = 0;
};

class SqliteStatement final : public jl::db::Statement
{
public:
    // A statement taken from its cache starts with no parameter bound, as if
    // new; the values still bound in the engine are dropped lazily.
    SqliteStatement(IdleStatement statement, QString sql, std::weak_ptr<StatementCache> home);
    ~SqliteStatement() override;

    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;

    int parameterCount() const override;
    QString parameterName(int index) const override;
    void bindNull(int index) override;
    void bindInteger(int index, qint64 value) override;
    void bindReal(int index, double value) override;
    void bindText(int index, const QString &text) override;
    void bindBlob(int index, const QByteArray &bytes) override;
    void run() override;
    qint64 rowsAffected() const override { return m_changes; }
    QString sql() const override { return m_sql; }

    bool next() override;
    int columnCount() const override;
    QString columnName(int column) const override;
    jl::db::ValueKind kind(int column) const override;
    qint64 integer(int column) const override;
    double real(int column) const override;
    QByteArrayView bytes(int column) const override;

private:
    enum class State { Ready, FirstRow, Rows, Done };

    // Steps once; true on a row. Resets the statement when it ends or fails,
    // so it holds no read snapshot once its rows are read.
    bool step();
    void checkBind(int rc) const;
    // Binds unless the parameter holds that value already.
    template <typename Bind>
    void bindValue(int index, BoundValue value, Bind bind);

    sqlite3_stmt *m_statement;
    QString m_sql;
    std::weak_ptr<StatementCache> m_home;
    State m_state = State::Ready;
    qint64 m_changes = 0;
    qint64 m_totalChangesBefore = 0;
    std::vector<BoundValue> m_bound; // by parameter index; what the engine holds
    std::vector<bool> m_boundHere;   // bound since this statement was taken
};

} // namespace jl::sqlite
