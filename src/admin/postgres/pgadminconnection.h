#pragma once

#include "db/errors.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

struct pg_conn;
struct pg_result;

namespace jl::admin::pg {

// A failure reported by the server, with its SQLSTATE code ("42501", ...).
class EServerError : public EDatabaseError
{
public:
    EServerError(const QString &message, const QString &sqlState)
        : EDatabaseError(message), m_sqlState(sqlState) {}
    const QString &sqlState() const { return m_sqlState; }

private:
    QString m_sqlState;
};

using Parameter = std::optional<QString>;  // std::nullopt is NULL

// The rows of one statement, read whole (text format).
class Result
{
public:
    explicit Result(pg_result *result = nullptr) : m_result(result) {}
    ~Result();
    Result(Result &&other) noexcept : m_result(other.m_result) { other.m_result = nullptr; }
    Result &operator=(Result &&other) noexcept;
    Result(const Result &) = delete;
    Result &operator=(const Result &) = delete;

    int rows() const;
    int columns() const;
    bool isNull(int row, int column) const;
    QString text(int row, int column) const;
    QString columnName(int column) const;

private:
    pg_result *m_result;
};

// The administrative side's own link to a server: jaillog-db creates, migrates
// and fills installations through it. The program's connections are the
// backend's, never this.
class AdminConnection
{
public:
    // A libpq keyword string or URI. The password is never part of a message.
    explicit AdminConnection(const QString &conninfo);
    ~AdminConnection();
    AdminConnection(const AdminConnection &) = delete;
    AdminConnection &operator=(const AdminConnection &) = delete;

    // Statements separated by semicolons, run as one round trip.
    void runScript(const QString &sql);
    Result exec(const QString &sql, const std::vector<Parameter> &params = {});
    // One value, or nullopt for no row or NULL.
    std::optional<QString> value(const QString &sql, const std::vector<Parameter> &params = {});
    // Feeds `data` (COPY text format) to a COPY ... FROM STDIN statement.
    void copyIn(const QString &copyStatement, const QByteArray &data);
    // The same with the data in chunks: `next` fills the next one and answers
    // false when there is none.
    void copyIn(const QString &copyStatement, const std::function<bool(QByteArray &)> &next);

    // "host:port/dbname", for messages.
    QString serverName() const;
    QString userName() const;
    QString databaseName() const;
    pg_conn *handle() const { return m_conn; }

private:
    [[noreturn]] void fail(pg_result *result, const QString &what) const;

    pg_conn *m_conn = nullptr;
};

// A transaction on the admin connection; rolled back unless committed.
class Transaction
{
public:
    explicit Transaction(AdminConnection &conn);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    void commit();

private:
    AdminConnection &m_conn;
    bool m_done = false;
};

// A name as PostgreSQL wants it in statement text, quoted.
QString quotedIdentifier(const QString &name);
// A value as a string literal (for statements that take no parameters, such
// as CREATE ROLE ... PASSWORD).
QString quotedLiteral(const QString &value);

} // namespace jl::admin::pg
