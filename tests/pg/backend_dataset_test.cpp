/*
 * Checks that the dataset layer reads PostgreSQL rows by the schema's names and types. A
 * TQvMSQuery on a TQvSQLDatabase binds the named parameter :From and opens. It then reads fields
 * by mixed-case names against lowercase server columns, expects timestamp(3) as a QDateTime with
 * milliseconds and smallint as a bool.
 */
#include "backend_fixture.h"

#include "support/printers.h"

#include "db/connection/qvsqldatabase.h"
#include "db/dataset/field.h"
#include "db/dataset/qvmsquery.h"

namespace {

using pgback::PgBackendTest;

// The datasets read the server's rows as they read the embedded engine's:
// columns under the schema's names, datetimes and flags by the schema's types.
TEST_F(PgBackendTest, ADatasetReadsRowsByTheSchemasNamesAndTypes)
{
    // The second row has a NULL timestamp and a 0 flag, covering the null and false readings.
    exec(QStringLiteral(
        "CREATE TABLE jaillog.entries (uniquekey varchar(22), occurrencedatetime timestamp(3), "
        "active smallint, narrative text);"
        "INSERT INTO jaillog.entries VALUES "
        "('K1', '2026-12-16 14:05:07.123', 1, 'first'), ('K2', NULL, 0, 'second  ')"));
    TQvSQLDatabase connection;
    connection.setConnectString(connectionString());
    TQvMSQuery query;
    query.setConnection(&connection);
    query.setSQLText(QStringLiteral("SELECT uniquekey, occurrencedatetime, active, narrative "
                                    "FROM entries WHERE uniquekey >= :From ORDER BY uniquekey"));
    // "K1" as the lower bound keeps both rows, ordered K1 then K2.
    query.paramByName(QStringLiteral("From")).setValue(QStringLiteral("K1"));
    query.open();

    ASSERT_FALSE(query.eof());
    EXPECT_EQ(query.fieldByName(QStringLiteral("UniqueKey")).asString(), "K1");
    EXPECT_EQ(query.fieldByName(QStringLiteral("OccurrenceDateTime")).value(),
              QVariant(QDateTime(QDate(2026, 12, 16), QTime(14, 5, 7, 123))));
    // A stored 1 comes back as true, not as the integer 1.
    EXPECT_EQ(query.fieldByName(QStringLiteral("Active")).value(), QVariant(true));
    query.next();
    ASSERT_FALSE(query.eof());
    EXPECT_TRUE(query.fieldByName(QStringLiteral("OccurrenceDateTime")).isNull());
    EXPECT_EQ(query.fieldByName(QStringLiteral("Active")).value(), QVariant(false));
    query.next();
    // After the second next() the cursor is past both rows.
    EXPECT_TRUE(query.eof());
}

} // namespace
