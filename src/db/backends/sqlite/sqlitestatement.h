#pragma once

#include "db/connection/statement.h"

#include <QHash>

#include <memory>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace jl::sqlite {

// Prepared statements of one handle that are not in use, by their text. The
// handle's owner closes it; statements handed back afterwards are finalised.
class StatementCache
{
public:
    explicit StatementCache(sqlite3 *db) : m_db(db) {}
    ~StatementCache();

    sqlite3 *handle() const { return m_db; }
    // A statement not in use for that text, or nullptr.
    sqlite3_stmt *take(const QString &sql);
    // Takes a statement back, reset and with its parameters cleared.
    void giveBack(const QString &sql, sqlite3_stmt *statement);

private:
    sqlite3 *m_db;
    QHash<QString, std::vector<sqlite3_stmt *>> m_idle;
    int m_count = 0;
};

class SqliteStatement final : public jl::db::Statement
{
public:
    SqliteStatement(sqlite3_stmt *statement, QString sql, std::weak_ptr<StatementCache> home);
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

    sqlite3_stmt *m_statement;
    QString m_sql;
    std::weak_ptr<StatementCache> m_home;
    State m_state = State::Ready;
    qint64 m_changes = 0;
};

} // namespace jl::sqlite
