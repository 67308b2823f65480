/*
 * Wraps one libpq session. The constructor connects with the given keyword list, then setUp fixes
 * search_path and the text forms of dates, intervals and floats and applies the saved lock and
 * statement timeouts. Statements go through run or execute: each first calls ensureOpen, which
 * resets a dropped session, and hands its result to checked, which records the SQLSTATE in
 * m_lastErrorCode and throws EEngineError on failure. run prepares a text on its second use and
 * keeps the names in m_prepared, which is cleared whenever the server's prepared statements are
 * dropped or the session is reset. numbered separately caches each text's parsed parameter form.
 */
#include "pgconnection.h"

#include "pgplaceholders.h"
#include "pgsqlstate.h"

#include <libpq-fe.h>

#include <vector>

namespace jl::pg {

namespace {

// A statement text seen once is parsed once; a program that builds many
// one-off texts does not keep them all.
constexpr qsizetype kMaxNumberedTexts = 512;
// Texts the session keeps prepared; past that the server forgets them all.
constexpr qsizetype kMaxPreparedTexts = 256;

// Statements the server plans: worth preparing. Anything else (SET, BEGIN)
// costs no planning.
bool plansRows(const QByteArray &sql)
{
    // Leading whitespace is skipped, then a keyword must be followed by a non-alphanumeric byte or
    // the end: "SELECT*" matches, "selection" does not. A text that starts with an SQL comment is
    // never prepared.
    qsizetype i = 0;
    while (i < sql.size()
           && (sql.at(i) == ' ' || sql.at(i) == '\t' || sql.at(i) == '\n' || sql.at(i) == '\r'))
        ++i;
    for (const char *word : {"select", "insert", "update", "delete", "with"}) {
        const qsizetype length = qsizetype(qstrlen(word));
        if (sql.size() >= i + length && qstrnicmp(sql.constData() + i, word, length) == 0
            && (sql.size() == i + length || !QChar::isLetterOrNumber(uchar(sql.at(i + length)))))
            return true;
    }
    return false;
}

QString serverText(const PGresult *result, PGconn *conn)
{
    // Uses the server's primary message plus its detail when the result carries them. For a null
    // result or a client-side failure it falls back to libpq's connection message.
    const char *primary = result ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    if (!primary)
        return QString::fromUtf8(PQerrorMessage(conn)).trimmed();
    QString text = QString::fromUtf8(primary);
    if (const char *detail = PQresultErrorField(result, PG_DIAG_MESSAGE_DETAIL))
        text += QLatin1Char('\n') + QString::fromUtf8(detail);
    return text;
}

} // namespace

void ResultDeleter::operator()(PGresult *result) const
{
    PQclear(result);
}

PgConnection::PgConnection(ConnectionParameters parameters, SessionSettings settings)
    : m_parameters(std::move(parameters))
    , m_settings(settings)
{
    // keywords and values point into m_parameters, which outlives the call. Both arrays end with
    // nullptr, as PQconnectdbParams requires.
    std::vector<const char *> keywords;
    std::vector<const char *> values;
    for (const auto &[keyword, value] : std::as_const(m_parameters)) {
        keywords.push_back(keyword.constData());
        values.push_back(value.constData());
    }
    keywords.push_back(nullptr);
    values.push_back(nullptr);
    // expand_dbname 0: a dbname is a name, never a second connection string.
    m_conn = PQconnectdbParams(keywords.data(), values.data(), 0);
    if (!m_conn)
        throw jl::db::EEngineError(kConnectionFailure, QStringLiteral("out of memory"));
    if (PQstatus(m_conn) != CONNECTION_OK) {
        const QString text = QString::fromUtf8(PQerrorMessage(m_conn)).trimmed();
        // A failed PGconn must still be released with PQfinish, after its message is taken.
        PQfinish(m_conn);
        m_conn = nullptr;
        throw jl::db::EEngineError(kConnectionFailure, text);
    }
    setUp();
}

PgConnection::~PgConnection()
{
    if (m_conn)
        PQfinish(m_conn);
}

QString PgConnection::location() const
{
    auto parameter = [this](const char *keyword) {
        for (const auto &[name, value] : m_parameters) {
            if (name == keyword)
                return QString::fromUtf8(value);
        }
        return QString();
    };
    // The live session's values include what libpq filled in by default; without a session, the
    // parameters are used instead.
    const QString host = m_conn ? QString::fromUtf8(PQhost(m_conn)) : parameter("host");
    const QString port = m_conn ? QString::fromUtf8(PQport(m_conn)) : parameter("port");
    const QString db = m_conn ? QString::fromUtf8(PQdb(m_conn)) : parameter("dbname");
    return QStringLiteral("%1:%2/%3").arg(host, port, db);
}

QString PgConnection::userName() const
{
    return m_conn ? QString::fromUtf8(PQuser(m_conn)) : QString();
}

void PgConnection::setUp()
{
    // Fixes these forms on every new session so that result text does not depend on server or role
    // defaults.
    execute(QByteArrayLiteral("SET search_path = jaillog; SET datestyle = 'ISO, YMD'; "
                              "SET intervalstyle = 'postgres'; SET extra_float_digits = 1"));
    applySettings();
}

void PgConnection::applySettings()
{
    // Runs after each connect or reset and after a rollback, since a new session or a rolled-back
    // SET loses them.
    execute(QByteArrayLiteral("SET lock_timeout = ")
            + QByteArray::number(m_settings.lockTimeoutMs)
            + QByteArrayLiteral("; SET statement_timeout = ")
            + QByteArray::number(m_settings.statementTimeoutMs));
}

void PgConnection::failConnection(int code)
{
    // The code is stored before throwing so that lastErrorCode reflects the loss.
    m_lastErrorCode = code;
    throw jl::db::EEngineError(
        code, QStringLiteral("The connection to the database server %1 was lost: %2")
                  .arg(location(), QString::fromUtf8(PQerrorMessage(m_conn)).trimmed()));
}

void PgConnection::ensureOpen()
{
    if (PQstatus(m_conn) == CONNECTION_OK)
        return;
    // PQreset reconnects with the same parameters. The new session has no prepared statements and
    // default settings, so the cache is cleared and setUp runs again. m_reopenings counts each
    // successful reconnect.
    PQreset(m_conn);
    if (PQstatus(m_conn) != CONNECTION_OK)
        failConnection(kConnectionLost);
    ++m_reopenings;
    m_prepared.clear();
    setUp();
}

ResultPtr PgConnection::run(const QByteArray &sql, int parameterCount, const char *const *values,
                            const int *lengths, const int *formats, const unsigned int *types)
{
    ensureOpen();
    // An empty name means the text runs unprepared: on its first sighting, when it is not a
    // planned statement, or inside a failed transaction.
    const QByteArray name = preparedName(sql, parameterCount, types);
    if (name.isEmpty()) {
        return checked(ResultPtr(PQexecParams(m_conn, sql.constData(), parameterCount, types,
                                              values, lengths, formats, 0)));
    }
    ResultPtr result(
        PQexecPrepared(m_conn, name.constData(), parameterCount, values, lengths, formats, 0));
    const char *state = result ? PQresultErrorField(result.get(), PG_DIAG_SQLSTATE) : nullptr;
    // A table changed under the prepared text (a newer schema installed while
    // the program runs): prepared again, and run again where no transaction
    // was lost with the failure.
    if (state && qstrcmp(state, "0A000") == 0) {
        forgetPrepared();
        if (PQtransactionStatus(m_conn) == PQTRANS_IDLE)
            return run(sql, parameterCount, values, lengths, formats, types);
    }
    return checked(std::move(result));
}

// A text run a second time is prepared, so the server plans it once and not
// at every refresh of a view.
QByteArray PgConnection::preparedName(const QByteArray &sql, int parameterCount,
                                      const unsigned int *types)
{
    // A failed transaction refuses the preparation; the statement's own
    // failure says more.
    if (!plansRows(sql) || PQtransactionStatus(m_conn) == PQTRANS_INERROR)
        return {};
    // The key is the text, a NUL, then the raw parameter type OIDs, so the same SQL with different
    // declared types is prepared separately.
    QByteArray key = sql;
    key.append('\0');
    if (types && parameterCount > 0)
        key.append(reinterpret_cast<const char *>(types),
                   qsizetype(parameterCount) * qsizetype(sizeof(unsigned int)));
    const auto it = m_prepared.constFind(key);
    // On first sighting the text is remembered with an empty name and runs unprepared. On the
    // second it is prepared as jl_N and the name is stored, and from then on that name is reused.
    // Once 256 texts are known, all are forgotten before the new one is added.
    if (it == m_prepared.constEnd()) {
        if (m_prepared.size() >= kMaxPreparedTexts)
            forgetPrepared();
        m_prepared.insert(key, QByteArray());
        return {};
    }
    if (!it->isEmpty())
        return *it;
    const QByteArray name = "jl_" + QByteArray::number(++m_preparedNames);
    checked(ResultPtr(PQprepare(m_conn, name.constData(), sql.constData(), parameterCount, types)));
    m_prepared.insert(key, name);
    return name;
}

void PgConnection::forgetPrepared()
{
    // In an aborted transaction DEALLOCATE would be refused, so there only the local names are
    // forgotten. The jl_N counter never repeats a name.
    m_prepared.clear();
    // Not transactional, so also inside a transaction.
    if (PQtransactionStatus(m_conn) != PQTRANS_INERROR)
        checked(ResultPtr(PQexec(m_conn, "DEALLOCATE ALL")));
}

ResultPtr PgConnection::checked(ResultPtr result)
{
    // A null result counts as a fatal error. A broken session is reported as connection loss
    // before the SQLSTATE is read, and a failure without a SQLSTATE also counts as
    // kConnectionLost.
    const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK || status == PGRES_EMPTY_QUERY) {
        m_lastErrorCode = 0;
        return result;
    }
    if (PQstatus(m_conn) != CONNECTION_OK)
        failConnection(kConnectionLost);
    const char *state = result ? PQresultErrorField(result.get(), PG_DIAG_SQLSTATE) : nullptr;
    m_lastErrorCode = state ? sqlStateCode(state) : kConnectionLost;
    throw jl::db::EEngineError(m_lastErrorCode, serverText(result.get(), m_conn));
}

void PgConnection::execute(const QByteArray &sql)
{
    // PQexec, unlike PQexecParams, takes several statements in one text.
    ensureOpen();
    checked(ResultPtr(PQexec(m_conn, sql.constData())));
}

void PgConnection::setLockTimeout(int milliseconds)
{
    // Stored before the SET, so applySettings restores the value after a reset or rollback.
    m_settings.lockTimeoutMs = milliseconds;
    execute(QByteArrayLiteral("SET lock_timeout = ") + QByteArray::number(milliseconds));
}

void PgConnection::setStatementTimeout(int milliseconds)
{
    m_settings.statementTimeoutMs = milliseconds;
    execute(QByteArrayLiteral("SET statement_timeout = ") + QByteArray::number(milliseconds));
}

std::shared_ptr<const NumberedStatement> PgConnection::numbered(const QString &sql)
{
    const auto it = m_numbered.constFind(sql);
    if (it != m_numbered.constEnd())
        return *it;
    auto parsed = std::make_shared<const NumberedStatement>(numberParameters(sql));
    // At 512 texts the whole cache is emptied, not one entry. Statements already handed out keep
    // their parsed form through the shared_ptr.
    if (m_numbered.size() >= kMaxNumberedTexts)
        m_numbered.clear();
    m_numbered.insert(sql, parsed);
    return parsed;
}

} // namespace jl::pg
