#include "support/pgcluster.h"

#include <libpq-fe.h>

#include <gtest/gtest.h>

namespace {

QString scalar(const QString &conninfo, const char *sql)
{
    PGconn *conn = PQconnectdb(conninfo.toUtf8().constData());
    EXPECT_EQ(PQstatus(conn), CONNECTION_OK) << PQerrorMessage(conn);
    PGresult *result = PQexec(conn, sql);
    // Returns the one cell on success, or else the error text, so a failed comparison shows why.
    // The result and the connection are freed either way.
    const QString value = PQresultStatus(result) == PGRES_TUPLES_OK
                              ? QString::fromUtf8(PQgetvalue(result, 0, 0))
                              : QString::fromUtf8(PQresultErrorMessage(result));
    PQclear(result);
    PQfinish(conn);
    return value;
}

// The server the tests get is loopback-only, speaks UTF-8 and checks passwords.
TEST(PgCluster, ServesFreshDatabasesOnLoopback)
{
    pgtest::ScopedDatabase a;
    pgtest::ScopedDatabase b;
    EXPECT_NE(a.name(), b.name());
    EXPECT_EQ(scalar(a.conninfo(), "SELECT current_database()"), a.name());
    EXPECT_EQ(scalar(a.conninfo(), "SHOW listen_addresses"), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(scalar(a.conninfo(), "SHOW server_encoding"), QStringLiteral("UTF8"));

    const QString wrong = QStringLiteral("host=127.0.0.1 port=%1 user=jl_admin "
                                         "password=wrong dbname=postgres")
                              .arg(pgtest::Cluster::shared().port());
    PGconn *conn = PQconnectdb(wrong.toUtf8().constData());
    EXPECT_NE(PQstatus(conn), CONNECTION_OK);
    EXPECT_NE(QString::fromUtf8(PQerrorMessage(conn)).indexOf(QLatin1String("password")), -1);
    PQfinish(conn);
}

} // namespace
