/*
 * Wraps libpq for the administrative side with ownership of every libpq object tied to a C++
 * object. AdminConnection opens a blocking connection in UTF-8 and sends each failed statement
 * through fail(), which frees the result and throws EServerError with the SQLSTATE. Result owns
 * one PGresult and frees it once, moves passing it on. Transaction sends BEGIN when made and
 * ROLLBACK when destroyed unless commit() ran first. The quoting helpers serve statements that
 * must be built as text.
 */
#include "pgadminconnection.h"

#include <libpq-fe.h>

#include <QStringList>

namespace jl::admin::pg {

namespace {

// PQresultErrorField answers null for an absent field; that becomes an empty string so callers can
// test isEmpty().
QString diagnostic(const pg_result *result, int field)
{
    const char *text = PQresultErrorField(result, field);
    return text ? QString::fromUtf8(text) : QString();
}

} // namespace

Result::~Result()
{
    if (m_result)
        PQclear(m_result);
}

Result &Result::operator=(Result &&other) noexcept
{
    // Without the self-move check PQclear would free the very result being kept.
    if (this != &other) {
        if (m_result)
            PQclear(m_result);
        m_result = other.m_result;
        other.m_result = nullptr;
    }
    return *this;
}

// A Result with no PGresult reports zero rows and columns; isNull(), text() and columnName()
// expect a real result and indexes in range.
int Result::rows() const { return m_result ? PQntuples(m_result) : 0; }
int Result::columns() const { return m_result ? PQnfields(m_result) : 0; }
bool Result::isNull(int row, int column) const { return PQgetisnull(m_result, row, column); }

QString Result::text(int row, int column) const
{
    // PQgetvalue gives an empty string for NULL, so text() cannot tell NULL from empty; isNull()
    // does.
    return QString::fromUtf8(PQgetvalue(m_result, row, column),
                             PQgetlength(m_result, row, column));
}

QString Result::columnName(int column) const
{
    return QString::fromUtf8(PQfname(m_result, column));
}

AdminConnection::AdminConnection(const QString &conninfo)
{
    const QByteArray info = conninfo.toUtf8();
    m_conn = PQconnectdb(info.constData());
    // PQconnectdb answers null only when libpq cannot allocate the connection; other failures show
    // in the status below.
    if (!m_conn)
        throw EDatabaseError(QStringLiteral("Out of memory connecting to the server."));
    if (PQstatus(m_conn) != CONNECTION_OK) {
        // libpq's message names host and port; it never repeats the password.
        const QString message = QString::fromUtf8(PQerrorMessage(m_conn)).trimmed();
        // The message is copied first because PQfinish frees its text.
        PQfinish(m_conn);
        m_conn = nullptr;
        throw EDatabaseError(QStringLiteral("Cannot connect to the PostgreSQL server: %1")
                                 .arg(message));
    }
    // Matches the toUtf8/fromUtf8 conversions used for every statement and value.
    PQsetClientEncoding(m_conn, "UTF8");
    // Keeps the server's NOTICE messages off this session.
    runScript(QStringLiteral("SET client_min_messages = warning"));
}

AdminConnection::~AdminConnection()
{
    if (m_conn)
        PQfinish(m_conn);
}

void AdminConnection::fail(pg_result *result, const QString &what) const
{
    // The server's primary message is preferred; without a result (a lost connection, a failed end
    // of COPY) the connection's own message is used.
    QString message = result ? diagnostic(result, PG_DIAG_MESSAGE_PRIMARY) : QString();
    if (message.isEmpty())
        message = QString::fromUtf8(PQerrorMessage(m_conn)).trimmed();
    const QString state = result ? diagnostic(result, PG_DIAG_SQLSTATE) : QString();
    const QString detail = result ? diagnostic(result, PG_DIAG_MESSAGE_DETAIL) : QString();
    // Callers hand the result over and never clear it themselves, so it is freed here before
    // throwing.
    if (result)
        PQclear(result);
    // For example "A statement failed on localhost:5432/demo: relation does not exist (detail)".
    QString text = QStringLiteral("%1 on %2: %3").arg(what, serverName(), message);
    if (!detail.isEmpty())
        text += QStringLiteral(" (%1)").arg(detail);
    throw EServerError(text, state);
}

void AdminConnection::runScript(const QString &sql)
{
    const QByteArray text = sql.toUtf8();
    // PQexec runs every statement in the text; the status is that of the last one, and a null
    // result reads as PGRES_FATAL_ERROR.
    PGresult *result = PQexec(m_conn, text.constData());
    const ExecStatusType status = PQresultStatus(result);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        fail(result, QStringLiteral("A statement failed"));
    PQclear(result);
}

Result AdminConnection::exec(const QString &sql, const std::vector<Parameter> &params)
{
    const QByteArray text = sql.toUtf8();
    std::vector<QByteArray> values;
    // Reserving keeps the vector from reallocating while pointers into its elements are collected.
    values.reserve(params.size());
    std::vector<const char *> pointers;
    for (const Parameter &param : params) {
        // nullopt becomes a null pointer, which PQexecParams sends as SQL NULL; parameter types
        // are left for the server to infer and all values go and come back as text.
        values.push_back(param ? param->toUtf8() : QByteArray());
        pointers.push_back(param ? values.back().constData() : nullptr);
    }
    PGresult *result = PQexecParams(m_conn, text.constData(), int(pointers.size()), nullptr,
                                    pointers.data(), nullptr, nullptr, 0);
    const ExecStatusType status = PQresultStatus(result);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        fail(result, QStringLiteral("A statement failed"));
    return Result(result);
}

std::optional<QString> AdminConnection::value(const QString &sql,
                                              const std::vector<Parameter> &params)
{
    const Result result = exec(sql, params);
    // No row and a NULL first value both give nullopt.
    if (result.rows() == 0 || result.isNull(0, 0))
        return std::nullopt;
    return result.text(0, 0);
}

void AdminConnection::copyIn(const QString &copyStatement, const QByteArray &data)
{
    bool given = false;
    // The whole buffer is handed over as one chunk; the second call answers false and ends the
    // copy.
    copyIn(copyStatement, [&](QByteArray &chunk) {
        if (given)
            return false;
        chunk = data;
        given = true;
        return true;
    });
}

void AdminConnection::copyIn(const QString &copyStatement,
                             const std::function<bool(QByteArray &)> &next)
{
    const QByteArray text = copyStatement.toUtf8();
    PGresult *start = PQexec(m_conn, text.constData());
    // Anything but the COPY IN state, such as an error or a statement that is not COPY FROM STDIN,
    // fails here.
    if (PQresultStatus(start) != PGRES_COPY_IN)
        fail(start, QStringLiteral("The copy could not start"));
    PQclear(start);
    // Blocking connection: each call sends or fails, never answers "later".
    QByteArray chunk;
    bool sent = true;
    QString problem;
    try {
        // Stops when the producer has no more or a send failed; an EQvError from the producer is
        // caught so the copy can still be ended and the connection left ready.
        while (sent && next(chunk)) {
            if (!chunk.isEmpty())
                sent = PQputCopyData(m_conn, chunk.constData(), int(chunk.size())) == 1;
            chunk.clear();
        }
    } catch (const EQvError &error) {
        problem = error.message();
    }
    const QByteArray reason = problem.isEmpty() ? QByteArray("the data could not be sent")
                                                : problem.toUtf8();
    const bool complete = sent && problem.isEmpty();
    // A non-null reason makes the server abort the COPY and keep none of its rows; a null one ends
    // it normally.
    if (PQputCopyEnd(m_conn, complete ? nullptr : reason.constData()) != 1)
        fail(nullptr, QStringLiteral("The copy could not end"));
    PGresult *result = PQgetResult(m_conn);
    const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
    // libpq needs PQgetResult called until it answers null before the connection takes another
    // command.
    while (PGresult *rest = PQgetResult(m_conn))
        PQclear(rest);
    // The producer's own message is thrown rather than the server's report of the aborted copy.
    if (!problem.isEmpty()) {
        PQclear(result);
        throw EDatabaseError(problem);
    }
    if (!ok)
        fail(result, QStringLiteral("The copy failed"));
    PQclear(result);
}

QString AdminConnection::serverName() const
{
    const char *host = PQhost(m_conn);
    // Gives for example "localhost:5432/demo"; a null host becomes empty.
    return QStringLiteral("%1:%2/%3")
        .arg(QString::fromUtf8(host ? host : ""), QString::fromUtf8(PQport(m_conn)),
             databaseName());
}

QString AdminConnection::userName() const { return QString::fromUtf8(PQuser(m_conn)); }
QString AdminConnection::databaseName() const { return QString::fromUtf8(PQdb(m_conn)); }

Transaction::Transaction(AdminConnection &conn) : m_conn(conn)
{
    m_conn.runScript(QStringLiteral("BEGIN"));
}

Transaction::~Transaction()
{
    if (m_done)
        return;
    try {
        // Runs while an exception may be unwinding, so a failing ROLLBACK is swallowed instead of
        // ending the program.
        m_conn.runScript(QStringLiteral("ROLLBACK"));
    } catch (const EQvError &) {
        // The failure that got us here is the one worth reporting.
    }
}

void Transaction::commit()
{
    m_conn.runScript(QStringLiteral("COMMIT"));
    // Set only after COMMIT succeeds; when COMMIT throws, the destructor still sends ROLLBACK.
    m_done = true;
}

QString quotedIdentifier(const QString &name)
{
    QString text = name;
    // my"tab becomes "my""tab". Quoted names keep their case, so callers lower-case names the
    // server folded.
    return QLatin1Char('"') + text.replace(QLatin1Char('"'), QStringLiteral("\"\""))
           + QLatin1Char('"');
}

QString quotedLiteral(const QString &value)
{
    QString text = value;
    // standard_conforming_strings is on in every supported server.
    return QLatin1Char('\'') + text.replace(QLatin1Char('\''), QStringLiteral("''"))
           + QLatin1Char('\'');
}

} // namespace jl::admin::pg
