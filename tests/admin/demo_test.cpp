#include "support/tempinstallation.h"

#include "admin/adminconnection.h"
#include "admin/installation.h"
#include "db/errors.h"
#include "db/schema/schemadef.h"
#include "db/serialdate.h"
#include "db/settings/inifile.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <memory>

using jl::admin::DemoOptions;

namespace {

const QDateTime kNow(QDate(2026, 3, 15), QTime(14, 30, 0));

DemoOptions smallDemo(quint32 seed)
{
    DemoOptions options;
    options.seed = seed;
    options.entries = 900;
    options.inmates = 60;
    options.watches = 6;
    options.now = kNow;
    return options;
}

QString serial(double days)
{
    return QString::number(jl::serialdate::fromDateTime(kNow) - days, 'f', 8);
}

// Rows of a query as text, one line per row.
QStringList rows(jl::admin::AdminConnection &connection, const QString &sql)
{
    QStringList result;
    const auto query = connection.query(sql);
    while (query->next()) {
        QStringList values;
        for (int i = 0; i < query->columnCount(); ++i)
            values << query->value(i).toString();
        result << values.join(QLatin1Char('|'));
    }
    return result;
}

class Demo : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_demo = std::make_unique<TempInstallation>();
        s_demo->createDemo(smallDemo(7));
    }
    static void TearDownTestSuite() { s_demo.reset(); }

    static int count(const QString &sql) { return s_demo->scalar(sql).toInt(); }
    static QStringList query(const QString &sql) { return rows(s_demo->connection(), sql); }

    static std::unique_ptr<TempInstallation> s_demo;
};

std::unique_ptr<TempInstallation> Demo::s_demo;

TEST_F(Demo, SameSeedGivesTheSameJail)
{
    TempInstallation again;
    again.createDemo(smallDemo(7));
    TempInstallation other;
    other.createDemo(smallDemo(8));

    for (const auto &table : jl::schema::currentSchema().tables) {
        const QString sql = QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(table.name);
        EXPECT_EQ(again.scalar(sql), s_demo->scalar(sql)) << table.name.toStdString();
    }
    const QString first = QStringLiteral(
        "SELECT JAILLOGNO, EntryDateTime, OccurrenceDateTime, LOGENTRY, OFFICER, LOGCODE, "
        "DOORMSCODE, RUNNINGCOUNT, WatchLogFKey, UNIQUEKEY FROM JBLOG ORDER BY JAILLOGNO "
        "LIMIT 25");
    EXPECT_EQ(rows(again.connection(), first), query(first));
    EXPECT_NE(rows(other.connection(), first), query(first));
    const QString inmates = QStringLiteral("SELECT * FROM JAILBOOK ORDER BY BOOKNO LIMIT 10");
    EXPECT_EQ(rows(again.connection(), inmates), query(inmates));
}

// Bands of days before the clock, between the steps of the views' windows.
struct Band
{
    double from;
    double to;
};
const Band kBands[] = {{0, 1}, {1, 2}, {2, 7}, {7, 14}, {14, 10000}};

TEST_F(Demo, EveryTimeWindowShowsEntriesOfEveryDormAndFacility)
{
    const QString moment = QStringLiteral("(JustTheDate(DATE) + JustTheTime(TIME))");
    for (const Band &band : kBands) {
        const QString window = QStringLiteral("%1 > %2 AND %1 <= %3")
                                   .arg(moment, serial(band.to), serial(band.from));
        EXPECT_EQ(count(QStringLiteral(
                      "SELECT COUNT(*) FROM CFGDORMS d WHERE NOT EXISTS (SELECT 1 FROM JBLOG "
                      "WHERE FACICODE = d.FACILITYID AND DOORMSCODE = d.DORMCODE "
                      "AND WatchLogFKey = '' AND SupervisorLog = 0 AND %1)").arg(window)),
                  0) << "activity, days " << band.from << " to " << band.to;
        EXPECT_EQ(count(QStringLiteral(
                      "SELECT COUNT(*) FROM CFGFACI f WHERE NOT EXISTS (SELECT 1 FROM JBLOG "
                      "WHERE FACICODE = f.FACILITYID AND WatchLogFKey = '' "
                      "AND SupervisorLog = 1 AND %1)").arg(window)),
                  0) << "supervisor, days " << band.from << " to " << band.to;
    }
    EXPECT_GT(count(QStringLiteral("SELECT COUNT(*) FROM JBLOG WHERE WatchLogFKey <> '' "
                                   "AND %1 > %2").arg(moment, serial(0.5))), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM JBLOG WHERE EntryDateTime > %1 "
                                   "OR OccurrenceDateTime > %1").arg(serial(0))), 0);
    // The date and time columns rebuild the moment of entry.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM JBLOG WHERE "
                                   "ABS(%1 - EntryDateTime) > 0.00001 OR TIME >= -1")
                        .arg(moment)), 0);
}

TEST_F(Demo, NumberingContinuesAfterTheHighestNumbers)
{
    static const QRegularExpression form(QStringLiteral("^MCSO(\\d\\d)JLG(\\d{6})$"));
    QMap<int, int> highest;
    QMap<int, int> counted;
    const QString numbers = QStringLiteral("SELECT JAILLOGNO, EntryDateTime FROM JBLOG");
    for (const QString &row : query(numbers)) {
        const QStringList parts = row.split(QLatin1Char('|'));
        const auto match = form.match(parts.at(0));
        ASSERT_TRUE(match.hasMatch()) << parts.at(0).toStdString();
        const int year = jl::serialdate::toDateTime(parts.at(1).toDouble()).date().year();
        EXPECT_EQ(match.captured(1).toInt(), year % 100) << parts.at(0).toStdString();
        highest[year] = std::max(highest.value(year), match.captured(2).toInt());
        ++counted[year];
    }
    const QString serverKey = jl::settings::IniFile::load(
                                  s_demo->folder() + QStringLiteral("/Tessaryn.Cfg/Tessaryn.ini"))
                                  .readString(QStringLiteral("Server"),
                                              QStringLiteral("ServerKey"), {});
    QMap<int, int> stored;
    for (const QString &row : query(QStringLiteral(
             "SELECT NumberYear, LastNumber FROM qvNextNumber WHERE NumberType = 'JLG' "
             "AND Agency = 'MCSO' AND ServerKey = '%1'").arg(serverKey))) {
        stored[row.section(QLatin1Char('|'), 0, 0).toInt()] =
            row.section(QLatin1Char('|'), 1, 1).toInt();
    }
    EXPECT_EQ(stored, highest);
    EXPECT_EQ(counted, highest);  // no gaps
    EXPECT_EQ(s_demo->scalar(QStringLiteral("SELECT ORG_ABBREV FROM CFGAGNCY WHERE [PRIMARY] = 1"))
                  .toString(), QStringLiteral("MCSO"));
}

TEST_F(Demo, OpenWatchesAreOverdueDueLaterOrUnchecked)
{
    const QStringList watches = query(QStringLiteral(
        "SELECT c.TimeInterval, (SELECT MAX(OccurrenceDateTime) FROM JBLOG "
        "WHERE WatchLogFKey = w.UniqueKey) FROM JBWatchLog w JOIN CfgWatchType c "
        "ON w.WatchTypeFKey = c.UniqueKey JOIN JAILBOOK b ON b.BOOKNO = w.BookNo "
        "JOIN CFGCELL cc ON cc.CELLKEY = b.CELLKEY WHERE w.Complete = 0 AND w.Suspend = 0"));
    ASSERT_EQ(watches.size(), 6);
    int overdue = 0, notDue = 0, unchecked = 0;
    const double now = jl::serialdate::fromDateTime(kNow);
    for (const QString &watch : watches) {
        const int interval = watch.section(QLatin1Char('|'), 0, 0).toInt();
        const QString last = watch.section(QLatin1Char('|'), 1, 1);
        if (last.isEmpty()) {
            ++unchecked;
            continue;
        }
        const double minutesLeft = interval - (now - last.toDouble()) * 1440;
        (minutesLeft < 0 ? overdue : notDue)++;
    }
    EXPECT_GT(overdue, 0);
    EXPECT_GT(notDue, 0);
    EXPECT_EQ(unchecked, 1);
    EXPECT_GT(count(QStringLiteral("SELECT COUNT(*) FROM JBWatchLog WHERE Complete = 1")), 0);
    EXPECT_GT(count(QStringLiteral("SELECT COUNT(*) FROM JBWatchLog WHERE Suspend = 1")), 0);
    // Watch entries carry the watch's cell, a watch code and a condition.
    EXPECT_EQ(count(QStringLiteral(
                  "SELECT COUNT(*) FROM JBLOG l WHERE WatchLogFKey <> '' AND (CellNo = '' "
                  "OR LOGCODE NOT IN (SELECT LOGCODE FROM CFGLOG WHERE LogTypeUse IN ('W', 'B')) "
                  "OR ConditionAttitudeFKey NOT IN "
                  "(SELECT UniqueKey FROM CfgConditionAttitude))")),
              0);
}

TEST_F(Demo, LinksAndHeadCountsAgreeWithTheBookings)
{
    EXPECT_GT(count(QStringLiteral("SELECT COUNT(*) FROM JL_JB_XREF")), 0);
    EXPECT_EQ(count(QStringLiteral(
                  "SELECT COUNT(*) FROM JL_JB_XREF x WHERE NOT EXISTS (SELECT 1 FROM "
                  "JAILBOOK_JBHISTO_VIEW u WHERE u.BOOKNO = x.BOOKNO AND u.TVRAID = x.MNINO) "
                  "OR NOT EXISTS (SELECT 1 FROM JBLOG l WHERE l.JAILLOGNO = x.JAILOGNO "
                  "AND l.WatchLogFKey = '')")),
              0);
    EXPECT_GT(count(QStringLiteral("SELECT COUNT(*) FROM JL_JB_XREF x JOIN JBHISTO h "
                                   "ON h.BOOKNO = x.BOOKNO")), 0);
    // The newest entry of a dorm holds the dorm's head count of assigned inmates.
    EXPECT_EQ(count(QStringLiteral(
                  "SELECT COUNT(*) FROM CFGDORMS d WHERE (SELECT RUNNINGCOUNT FROM JBLOG "
                  "WHERE FACICODE = d.FACILITYID AND DOORMSCODE = d.DORMCODE "
                  "ORDER BY EntryDateTime DESC LIMIT 1) <> (SELECT COUNT(*) FROM JAILBOOK j "
                  "JOIN CFGCELL c ON j.CELLKEY = c.CELLKEY WHERE c.DORMCODE = d.DORMCODE "
                  "AND j.FACICODE = d.FACILITYID AND j.WEEKENER = 0)")),
              0);
}

struct Expectation
{
    const char *what;
    const char *sql;
    int expected;  // -1: more than zero
};

const Expectation kConfiguration[] = {
    {"facilities", "SELECT COUNT(*) FROM CFGFACI", 2},
    {"dorms without cells", "SELECT COUNT(*) FROM CFGDORMS d WHERE NOT EXISTS (SELECT 1 FROM "
                            "CFGCELL c WHERE c.DORMCODE = d.DORMCODE)", 0},
    {"booked inmates", "SELECT COUNT(*) FROM JAILBOOK", 60},
    {"juveniles", "SELECT COUNT(*) FROM JAILBOOK WHERE JUVENILE = 1", -1},
    {"released inmates", "SELECT COUNT(*) FROM JBHISTO WHERE NAMERELEAS = 1", -1},
    {"aliases", "SELECT COUNT(*) FROM MNI_AKA", -1},
    {"street names", "SELECT COUNT(*) FROM MNI_SNAM", -1},
    {"colours with a cl prefix or unknown",
     "SELECT COUNT(*) FROM CFGLOG WHERE COLOR NOT IN ('', 'Black', 'Maroon', 'Green', 'Olive', "
     "'Navy', 'Purple', 'Teal', 'Gray', 'Silver', 'Red', 'Lime', 'Yellow', 'Blue', 'Fuchsia', "
     "'Aqua', 'White', 'MoneyGreen', 'SkyBlue', 'Cream', 'MedGray')", 0},
    {"codes per log type", "SELECT COUNT(DISTINCT LogTypeUse) FROM CFGLOG", 3},
    {"count adjustments", "SELECT COUNT(DISTINCT AutomaticCountAdjustmentType) FROM CFGLOG", 3},
    {"consulate codes", "SELECT COUNT(*) FROM CFGLOG WHERE ConsulateNotificationLogCode = 1", 1},
    {"watch intervals", "SELECT COUNT(DISTINCT TimeInterval) FROM CfgWatchType "
                        "WHERE TimeInterval IN (15, 30)", 2},
    {"conditions", "SELECT COUNT(*) FROM CfgConditionAttitude", -1},
    {"officers without a user", "SELECT COUNT(*) FROM EMPMAST e WHERE NOT EXISTS "
                                "(SELECT 1 FROM Users u WHERE u.PerNo = e.PERNO)", 0},
    {"supervisors", "SELECT COUNT(*) FROM AccessV4 WHERE SUITE = 'JAIL' AND MODULE = 'JAILLOG' "
                    "AND SECTION = 'AccessSupervisorLog' AND LEVEL = 'FA'", -1},
    {"limited editors", "SELECT COUNT(*) FROM AccessV4 WHERE SECTION = 'EditLogRecords' "
                        "AND LEVEL = 'LA'", -1},
    {"refused runners", "SELECT COUNT(*) FROM AccessV4 WHERE SECTION = 'RUN' AND LEVEL = 'XX'",
     -1},
    {"juvenile viewers", "SELECT COUNT(*) FROM AccessV4 WHERE SUITE = 'JAIL' AND "
                         "MODULE = 'ALL_APPS' AND SECTION = 'VIEWJUV' AND LEVEL = 'FA'", -1},
    {"access catalogue", "SELECT COUNT(*) FROM UAMODULES", -1},
    {"logo of the primary agency",
     "SELECT COUNT(*) FROM CFGLOGO l JOIN CFGAGNCY a ON l.AGENCY = a.UNIQUEKEY "
     "WHERE a.[PRIMARY] = 1 AND hex(substr(l.AgencyLogo, 1, 2)) = 'FFD8'", 1},
    {"jail log settings", "SELECT COUNT(*) FROM SharedINI WHERE VariableGroup = 'JailLog'", 5},
    {"entries", "SELECT COUNT(*) FROM JBLOG", 900},
};

TEST_F(Demo, ConfigurationAndPeopleAreComplete)
{
    for (const Expectation &e : kConfiguration) {
        const int value = count(QLatin1String(e.sql));
        if (e.expected < 0)
            EXPECT_GT(value, 0) << e.what;
        else
            EXPECT_EQ(value, e.expected) << e.what;
    }
}

TEST(DemoOptions, NegativeSizesLeaveNothingBehind)
{
    TempInstallation installation;
    DemoOptions options = smallDemo(1);
    options.watches = -1;
    EXPECT_THROW(installation.createDemo(options), EQvError);
    EXPECT_FALSE(QFileInfo::exists(installation.folder()));
}

} // namespace
