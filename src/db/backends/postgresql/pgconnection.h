#pragma once

#include "db/connection/statement.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <utility>

struct pg_conn;
struct pg_result;
using PGconn = pg_conn;
using PGresult = pg_result;

namespace jl::pg {

struct NumberedStatement;

struct ResultDeleter
{
    void operator()(PGresult *result) const;
};
using ResultPtr = std::unique_ptr<PGresult, ResultDeleter>;

// libpq keywords and values, as PQconnectdbParams takes them.
using ConnectionParameters = QList<std::pair<QByteArray, QByteArray>>;

// Settings every session of the program runs with, set again after a
// reconnect (the server forgets them with the session).
struct SessionSettings
{
    int lockTimeoutMs = 0;      // 0: wait as long as it takes
    int statementTimeoutMs = 0; // 0: no limit
};

// One session with the server. The session is set up as the program needs
// it (its schema first on the search path, ISO dates, UTF-8); one that the
// server lost is opened again at the next statement.
class PgConnection
{
public:
    // Throws EEngineError (kConnectionFailure) with libpq's text when the
    // server does not accept the session.
    explicit PgConnection(ConnectionParameters parameters, SessionSettings settings = {});
    ~PgConnection();

    PgConnection(const PgConnection &) = delete;
    PgConnection &operator=(const PgConnection &) = delete;

    PGconn *handle() const { return m_conn; }
    // host:port/dbname, for messages (never the password).
    QString location() const;
    QString userName() const;

    // Opens the session again when the server lost it; throws EEngineError
    // (kConnectionLost) naming the server when it still cannot.
    void ensureOpen();
    // How often the session was opened again; what the server kept for the
    // old one (advisory locks, settings) is gone.
    int reopenings() const { return m_reopenings; }

    // Runs one statement; parameters as PQexecParams takes them, text
    // results. Throws EEngineError with the SQLSTATE and the server's text.
    ResultPtr run(const QByteArray &sql, int parameterCount = 0,
                  const char *const *values = nullptr, const int *lengths = nullptr,
                  const int *formats = nullptr, const unsigned int *types = nullptr);
    // Runs statements that take no parameters and return no rows.
    void execute(const QByteArray &sql);

    // The SQLSTATE of the last failure (0 after a success).
    int lastErrorCode() const { return m_lastErrorCode; }

    void setLockTimeout(int milliseconds);
    void setStatementTimeout(int milliseconds);
    const SessionSettings &settings() const { return m_settings; }
    // Applies the settings again (a rollback undoes a SET made inside it).
    void applySettings();

    // A statement text with its parameters numbered, parsed once per text.
    std::shared_ptr<const NumberedStatement> numbered(const QString &sql);

    const ConnectionParameters &parameters() const { return m_parameters; }

private:
    void setUp();
    // The result of a success; throws EEngineError for a failure.
    ResultPtr checked(ResultPtr result);
    [[noreturn]] void failConnection(int code);
    // The name the text is prepared under; empty to run it unprepared.
    QByteArray preparedName(const QByteArray &sql, int parameterCount, const unsigned int *types);
    void forgetPrepared();

    ConnectionParameters m_parameters;
    SessionSettings m_settings;
    PGconn *m_conn = nullptr;
    int m_lastErrorCode = 0;
    int m_reopenings = 0;
    QHash<QString, std::shared_ptr<const NumberedStatement>> m_numbered;
    // Text and parameter types to the name it is prepared under (empty
    // while it was run once only).
    QHash<QByteArray, QByteArray> m_prepared;
    int m_preparedNames = 0;
};

} // namespace jl::pg
