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

QString serverText(const PGresult *result, PGconn *conn)
{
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
    execute(QByteArrayLiteral("SET search_path = jaillog; SET datestyle = 'ISO, YMD'; "
                              "SET intervalstyle = 'postgres'; SET extra_float_digits = 1"));
    applySettings();
}

void PgConnection::applySettings()
{
    execute(QByteArrayLiteral("SET lock_timeout = ")
            + QByteArray::number(m_settings.lockTimeoutMs)
            + QByteArrayLiteral("; SET statement_timeout = ")
            + QByteArray::number(m_settings.statementTimeoutMs));
}

void PgConnection::failConnection(int code)
{
    m_lastErrorCode = code;
    throw jl::db::EEngineError(
        code, QStringLiteral("The connection to the database server %1 was lost: %2")
                  .arg(location(), QString::fromUtf8(PQerrorMessage(m_conn)).trimmed()));
}

void PgConnection::ensureOpen()
{
    if (PQstatus(m_conn) == CONNECTION_OK)
        return;
    PQreset(m_conn);
    if (PQstatus(m_conn) != CONNECTION_OK)
        failConnection(kConnectionLost);
    ++m_reopenings;
    setUp();
}

ResultPtr PgConnection::run(const QByteArray &sql, int parameterCount, const char *const *values,
                            const int *lengths, const int *formats, const unsigned int *types)
{
    ensureOpen();
    return checked(ResultPtr(PQexecParams(m_conn, sql.constData(), parameterCount, types,
                                          values, lengths, formats, 0)));
}

ResultPtr PgConnection::checked(ResultPtr result)
{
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
    if (m_numbered.size() >= kMaxNumberedTexts)
        m_numbered.clear();
    m_numbered.insert(sql, parsed);
    return parsed;
}

} // namespace jl::pg
