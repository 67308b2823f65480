// "x = ANY (subquery)" under a recent time window is tested row by row; the
// rows found must be those the server finds, also where the rewrite must not
// apply (NOT with a null in the list, a subquery column of the tested name).

#include "db/dialect/sqlitedialect.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QStringList>

#include <sqlite3.h>

namespace {

const QDateTime kNow(QDate(2026, 12, 16), QTime(14, 5));

class DialectMembership : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sqlite3_open(":memory:", &m_handle);
        registerSqliteFunctions(m_handle, &m_clock);
        // E1 and E2 recent, E3 a month old, E4 recent without an inmate; one
        // link has no entry number.
        exec("CREATE TABLE JBLOG (JAILLOGNO TEXT COLLATE TSQL_CI, DATE REAL, TIME REAL);"
             "CREATE TABLE JL_JB_XREF (JAILOGNO TEXT COLLATE TSQL_CI, BOOKNO TEXT COLLATE TSQL_CI);"
             "CREATE TABLE JAILBOOK (BOOKNO TEXT COLLATE TSQL_CI, LNAME TEXT COLLATE TSQL_CI);"
             "INSERT INTO JBLOG VALUES ('E1', 46372, 0.5), ('E2', 46372, 0.25),"
             " ('E3', 46340, 0.5), ('E4', 46372, 0.1);"
             "INSERT INTO JL_JB_XREF VALUES ('E1', 'B1'), ('E2', 'B2'), ('E3', 'B1'), (NULL, 'B1');"
             "INSERT INTO JAILBOOK VALUES ('B1', 'Smith'), ('B2', 'Jones');");
    }
    void TearDown() override { sqlite3_close(m_handle); }

    void exec(const char *sql) { ASSERT_EQ(sqlite3_exec(m_handle, sql, nullptr, nullptr, nullptr),
                                           SQLITE_OK) << sqlite3_errmsg(m_handle); }

    QStringList entries(const QString &sql)
    {
        QStringList found;
        sqlite3_stmt *stmt = nullptr;
        const QByteArray utf8 = sql.toUtf8();
        if (sqlite3_prepare_v2(m_handle, utf8.constData(), -1, &stmt, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sqlite3_errmsg(m_handle) << " in " << utf8.constData();
            return found;
        }
        while (sqlite3_step(stmt) == SQLITE_ROW)
            found << QString::fromUtf8(reinterpret_cast<const char *>(
                sqlite3_column_text(stmt, 0)));
        sqlite3_finalize(stmt);
        return found;
    }

private:
    ServerClock m_clock = [] { return kNow; };
    sqlite3 *m_handle = nullptr;
};

TEST_F(DialectMembership, RowByRowTestsFindWhatTheListFinds)
{
    const QString window = QStringLiteral(
        " AND (JustTheDate(DATE) + JustTheTime(TIME)) >= GETDATE() - 1");
    const QString smiths = QStringLiteral(
        "SELECT JAILOGNO FROM (SELECT x.JAILOGNO, b.LNAME FROM JAILBOOK b, JL_JB_XREF x "
        "WHERE b.BOOKNO = x.BOOKNO UNION SELECT x.JAILOGNO, b.LNAME FROM JAILBOOK b, "
        "JL_JB_XREF x WHERE b.BOOKNO = x.BOOKNO) a WHERE LNAME LIKE 'SMI%'");
    const struct
    {
        const char *name;
        QString where;
        bool windowed;
        bool perRow;
        QStringList expected;
    } cases[] = {
        {"in the window", "(JAILLOGNO = ANY (" + smiths + "))", true, true, {"E1"}},
        {"all dates", "(JAILLOGNO = ANY (" + smiths + "))", false, false, {"E1", "E3"}},
        {"qualified, derived table of the same alias",
         "(a.JAILLOGNO = ANY (" + smiths + "))", true, true, {"E1"}},
        // The list holds a null: NOT leaves no row unknown-free.
        {"negated", "NOT (JAILLOGNO = ANY (SELECT JAILOGNO FROM JL_JB_XREF))", true, false, {}},
        {"subquery column of the tested name",
         "(JAILLOGNO = ANY (SELECT JAILLOGNO FROM JBLOG e WHERE e.JAILLOGNO = 'E2'))", true,
         false, {"E2"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString tsql = "SELECT JAILLOGNO FROM JBLOG a (ReadUncommitted) WHERE "
                             + c.where + (c.windowed ? window : QString())
                             + " ORDER BY JAILLOGNO";
        const QString sql = SqliteDialect().translate(tsql);
        EXPECT_EQ(sql.contains(QLatin1String("EXISTS")), c.perRow) << sql.toStdString();
        EXPECT_EQ(entries(sql), c.expected) << sql.toStdString();
    }
}

} // namespace
