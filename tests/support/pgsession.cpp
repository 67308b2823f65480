/*
 * Gives tests a libpq session whose rows come back as Qt values. The PgSession constructor
 * connects and sets the search path. exec runs whole scripts, and query runs one parametrised
 * statement, turning each field into a Qt value by its column type through typedValue.
 * runTsqlOnPostgres feeds the dialect's translated statements through query, and
 * databaseWithSupport prepares a ScopedDatabase with support.sql installed.
 */
#include "pgsession.h"
#include "pgcluster.h"

#include "db/dialect/postgresdialect.h"

#include <QDateTime>
#include <QFile>

#include <libpq-fe.h>

#include <memory>

namespace {

// A null field gives an invalid QVariant. Other values are parsed from the text libpq returns,
// chosen by the column's type.
QVariant typedValue(const PGresult *result, int row, int column)
{
    if (PQgetisnull(result, row, column))
        return {};
    const QString text = QString::fromUtf8(PQgetvalue(result, row, column));
    switch (PQftype(result, column)) {
    case 20: // int8
    case 21: // int2
    case 23: // int4
        return text.toLongLong();
    case 700:  // float4
    case 701:  // float8
    case 1700: // numeric
        return text.toDouble();
    case 1114: { // timestamp: the server drops trailing zeros of the fraction
        // The fraction is padded or cut to three digits: no dot gets ".000", ".5" becomes ".500"
        // and ".123456" becomes ".123".
        QString iso = text;
        const qsizetype dot = iso.indexOf(QLatin1Char('.'));
        if (dot < 0)
            iso += QStringLiteral(".000");
        else
            iso = (iso + QStringLiteral("000")).left(dot + 4);
        return QDateTime::fromString(iso, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    }
    default:
        return text;
    }
}

} // namespace

PgSession::PgSession(const QString &conninfo)
    : m_conn(PQconnectdb(conninfo.toUtf8().constData()))
{
    if (PQstatus(m_conn) != CONNECTION_OK) {
        // The message is copied before PQfinish frees it, and PQfinish runs here because the
        // destructor does not run when the constructor throws.
        const std::string message = PQerrorMessage(m_conn);
        PQfinish(m_conn);
        throw std::runtime_error(message);
    }
    exec(QStringLiteral("SET search_path = jaillog"));
}

PgSession::~PgSession()
{
    PQfinish(m_conn);
}

void PgSession::exec(const QString &sql)
{
    PGresult *result = PQexec(m_conn, sql.toUtf8().constData());
    const ExecStatusType status = PQresultStatus(result);
    const std::string message = PQresultErrorMessage(result);
    PQclear(result);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        throw std::runtime_error(message);
}

// Parameters are sent as text, and a null QVariant is sent as a null pointer, which libpq sends as
// SQL NULL.
QList<QVariantList> PgSession::query(const QString &sql, const QVariantList &params)
{
    std::vector<QByteArray> texts;
    std::vector<const char *> values;
    // The reserve keeps push_back from moving the buffers whose pointers values already holds.
    texts.reserve(size_t(params.size()));
    for (const QVariant &p : params) {
        texts.push_back(p.isNull() ? QByteArray() : p.toString().toUtf8());
        values.push_back(p.isNull() ? nullptr : texts.back().constData());
    }
    // A failed statement leaves the transaction usable for the next one.
    const bool inTransaction = PQtransactionStatus(m_conn) == PQTRANS_INTRANS;
    // Inside a transaction a failed statement aborts it; rolling back to this savepoint undoes
    // only that statement.
    if (inTransaction)
        exec(QStringLiteral("SAVEPOINT jl_statement"));
    // With no parameter types the server infers them. Format 0 asks for text results, which
    // typedValue parses.
    std::unique_ptr<PGresult, void (*)(PGresult *)> result(
        PQexecParams(m_conn, sql.toUtf8().constData(), int(values.size()), nullptr,
                     values.data(), nullptr, nullptr, 0),
        PQclear);
    const ExecStatusType status = PQresultStatus(result.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        if (inTransaction)
            exec(QStringLiteral("ROLLBACK TO SAVEPOINT jl_statement"));
        // When the server reports no SQLSTATE the error starts with "?".
        const char *state = PQresultErrorField(result.get(), PG_DIAG_SQLSTATE);
        throw std::runtime_error(std::string(state ? state : "?") + ": "
                                 + PQresultErrorMessage(result.get()) + "  in: "
                                 + sql.toStdString());
    }
    QList<QVariantList> rows;
    for (int r = 0; r < PQntuples(result.get()); ++r) {
        QVariantList row;
        for (int c = 0; c < PQnfields(result.get()); ++c)
            row << typedValue(result.get(), r, c);
        rows << row;
    }
    return rows;
}

void PgSession::installSupport()
{
    QFile file(QStringLiteral(":/postgresql/support.sql"));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("support.sql is not among the program's resources");
    exec(QString::fromUtf8(file.readAll()));
}

QList<QVariantList> runTsqlOnPostgres(PgSession &session, const PostgresDialect &dialect,
                                      const QString &tsql, const QVariantHash &values)
{
    QList<QVariantList> rows;
    // Each parameter name is matched to a key of values ignoring case; with no match the parameter
    // is bound as NULL. Each statement replaces rows, so only the last statement's rows are
    // returned.
    for (const jl::pg::PostgresStatement &s : dialect.translateStatements(tsql)) {
        QVariantList params;
        for (const QString &name : s.parameters) {
            QVariant value;
            for (auto it = values.begin(); it != values.end(); ++it) {
                if (it.key().compare(name, Qt::CaseInsensitive) == 0)
                    value = dialect.toBackend(it.value());
            }
            params << value;
        }
        rows = session.query(s.sql, params);
    }
    return rows;
}

std::unique_ptr<pgtest::ScopedDatabase> databaseWithSupport(const QString &script)
{
    // The admin session ends when this function returns; the database lives on with the returned
    // pointer.
    auto database = std::make_unique<pgtest::ScopedDatabase>();
    PgSession admin(database->conninfo());
    admin.installSupport();
    if (!script.isEmpty())
        admin.exec(script);
    return database;
}
