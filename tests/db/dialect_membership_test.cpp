// "x = ANY (subquery)" under a recent time window is tested row by row, and a
// list of every name of one letter under an ordered TOP is tested entry by
// entry in the order's walk; the rows found must be those the server finds,
// also where the rewrites must not apply (NOT with a null in the list, a
// subquery column of the tested name, a longer prefix, another literal).

#include "db/dialect/sqlitedialect.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QRegularExpression>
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
        // E1 and E2 recent, E3 a month old, E4 recent, linked only in lower
        // case; one link has no entry number.
        exec("CREATE TABLE JBLOG (JAILLOGNO TEXT COLLATE TSQL_CI, DATE REAL, TIME REAL);"
             "CREATE TABLE JL_JB_XREF (JAILOGNO TEXT COLLATE TSQL_CI, BOOKNO TEXT COLLATE TSQL_CI);"
             "CREATE TABLE JAILBOOK (BOOKNO TEXT COLLATE TSQL_CI, LNAME TEXT COLLATE TSQL_CI);"
             "INSERT INTO JBLOG VALUES ('E1', 46372, 0.5), ('E2', 46372, 0.25),"
             " ('E3', 46340, 0.5), ('E4', 46372, 0.1);"
             "INSERT INTO JL_JB_XREF VALUES ('E1', 'B1'), ('E2', 'B2'), ('E3', 'B1'), (NULL, 'B1'),"
             " ('e4', 'B2');"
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

TEST_F(DialectMembership, OneLetterListsUnderAnOrderedTopFindWhatTheLookupsFind)
{
    const auto names = [](const char *condition) {
        return QStringLiteral("SELECT JAILOGNO FROM JL_JB_XREF x, JAILBOOK b "
                              "WHERE x.BOOKNO = b.BOOKNO AND (%1)")
            .arg(QLatin1String(condition));
    };
    const QString window = QStringLiteral(
        " AND (JustTheDate(DATE) + JustTheTime(TIME)) >= GETDATE() - 1");
    const struct
    {
        const char *name;
        const char *top;  // nullptr: no TOP
        QString where;
        bool walked;
        QStringList expected;
    } cases[] = {
        // The lower-case link finds E4: the walk keeps the column's collation.
        {"one letter", "10", "(JAILLOGNO = ANY (" + names("b.LNAME LIKE 'J%'") + "))", true,
         {"E2", "E4"}},
        {"the TOP cuts the newest", "1", "(JAILLOGNO = ANY (" + names("b.LNAME LIKE 's%'") + "))",
         true, {"E1"}},
        {"IN written out", "10", "JAILLOGNO IN (" + names("b.LNAME LIKE 'S%'") + ")", true,
         {"E1", "E3"}},
        {"three letters", "10", "(JAILLOGNO = ANY (" + names("b.LNAME LIKE 'SMI%'") + "))",
         false, {"E1", "E3"}},
        {"another literal", "10",
         "(JAILLOGNO = ANY (" + names("b.LNAME LIKE 'S%' AND x.BOOKNO <> 'B9'") + "))", false,
         {"E1", "E3"}},
        {"two one-letter patterns", "10",
         "(JAILLOGNO = ANY (" + names("b.LNAME LIKE 'S%' OR b.LNAME LIKE 'J%'") + "))", false,
         {"E1", "E2", "E4", "E3"}},
        {"no TOP", nullptr, "(JAILLOGNO = ANY (" + names("b.LNAME LIKE 'S%'") + "))", false,
         {"E1", "E3"}},
        // The list holds a null: no row passes NOT.
        {"negated", "10", "NOT (JAILLOGNO = ANY (" + names("b.LNAME LIKE 'S%'") + "))", false,
         {}},
        // Under a recent window each row is tested on its own instead.
        {"recent window", "10", "(JAILLOGNO = ANY (" + names("b.LNAME LIKE 'S%'") + "))" + window,
         false, {"E1"}},
    };
    const QRegularExpression walked(QStringLiteral("\\+\\s*JAILLOGNO"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString top = c.top ? QStringLiteral("TOP %1 ").arg(QLatin1String(c.top))
                                  : QString();
        const QString tsql = "SELECT " + top + "JAILLOGNO FROM JBLOG a (ReadUncommitted) WHERE "
                             + c.where + " ORDER BY DATE DESC, TIME DESC";
        const QString sql = SqliteDialect().translate(tsql);
        EXPECT_EQ(sql.contains(walked), c.walked) << sql.toStdString();
        EXPECT_EQ(entries(sql), c.expected) << sql.toStdString();
    }
}

} // namespace
