// The jail log search's filters: their number and order, the worked example's
// condition, state strings, the check box rules, and searches on a demo jail
// checked against plain SQL on the same database.

#include "core/search/jaillogfilterset.h"
#include "core/jaillog/data/jaillogstatements.h"
#include "admin/adminconnection.h"
#include "db/dialect/sqlitedialect.h"
#include "db/schema/catalog.h"
#include "search_demo.h"
#include "search_fakes.h"
#include "search_jaillog_controls.h"
#include "support/printers.h"

#include <QElapsedTimer>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <iostream>

namespace {

const QString US(QChar(0x1F));
const QString STX(QChar(0x02));
const QString ETX(QChar(0x03));

const QString kSubSelectABody = QStringLiteral(
    "SELECT JailogNo FROM (SELECT x.JailogNo, b.BookNo, b.LName, b.FName,  b.MName FROM "
    "JailBook b, JL_JB_XRef x (readuncommitted)  WHERE b.BookNo = x.BookNo  UNION  SELECT "
    "x.JailogNo, bh.BookNo, bh.LName, bh.FName, bh.MName  FROM JBHisto bh, JL_JB_XREF x "
    "(readuncommitted)  WHERE bh.BookNo = X.BookNo) a  WHERE ");
const QString kWorkedExample = "((/*Inmate Name*/JailLogNo = ANY (" + kSubSelectABody
                               + "((/*Inmate Name*/LName LIKE 'SMI%')))))";
const QString kWorkedExampleWithAliases =
    "((/*Inmate Name*/JailLogNo = ANY (" + kSubSelectABody
    + "((/*Inmate Name*/LName LIKE 'SMI%')))) OR (/*MNI_AKA*/JailLogNo = ANY (SELECT JaiLogNo "
      "FROM MNI.DBO.MNI_AKA a (readuncommitted),  JL_JB_XRef x (readuncommitted) WHERE "
      "a.TVRAId = x.MNINo AND ((/*MNI_AKA*/LName LIKE 'SMI%')))))";

class JailLogFilterSet : public ::testing::Test
{
protected:
    void SetUp() override { useGermanWorkstation(); }
};

TEST_F(JailLogFilterSet, FiltersInListOrderWithTheirGroups)
{
    JailLogSearch s;
    struct Expected
    {
        QString fieldName;
        int group;
        int subFilters;
    };
    const QList<Expected> expected = {
        {"/*Inmate Name*/JailLogNo", 0, 3}, {"/*MNI_AKA*/JailLogNo", 0, 3},
        {"/*MNI_SNAM*/JailLogNo", 0, 1},   {"/*Officer Name*/PerNo", 1, 3},
        {"JailLogNo", 2, 0},               {"/*BookNo*/JailLogNo", 2, 1},
        {"/*MniNo*/JailLogNo", 2, 1},      {"PerNo", 2, 0},
        {"[Date]", 3, 0},                  {"[Time]", 3, 0},
        {"dbo.JustTheDate(OccurrenceDateTime)", 3, 0},
        {"dbo.JustTheTime(OccurrenceDateTime) - 2", 3, 0},
        {"LogCode", 3, 0},                 {"/*High*/Priority", 3, 0},
        {"/*Normal*/Priority", 3, 0}};
    ASSERT_EQ(s.list.Count(), expected.size());
    int total = 0;
    for (int i = 0; i < s.list.Count(); ++i) {
        SCOPED_TRACE(expected[i].fieldName.toStdString());
        TFilter *f = s.list.Items(i);
        EXPECT_EQ(f->FieldName(), expected[i].fieldName);
        EXPECT_EQ(f->GroupIndex(), expected[i].group);
        auto *sub = dynamic_cast<TSubQueryFilter *>(f);
        EXPECT_EQ(sub ? sub->SubQueryFilterList().Count() : 0, expected[i].subFilters);
        if (sub) {
            for (int j = 0; j < sub->SubQueryFilterList().Count(); ++j)
                EXPECT_EQ(sub->SubQueryFilterList().Items(j)->GroupIndex(), expected[i].group);
        }
        total += 1 + expected[i].subFilters;
    }
    EXPECT_EQ(total, 27);
    // Field names are the keys of a state string: no two alike.
    QStringList names;
    for (int i = 0; i < s.list.Count(); ++i)
        names << s.list.Items(i)->FieldName().toUpper();
    names.removeDuplicates();
    EXPECT_EQ(names.size(), s.list.Count());
}

TEST_F(JailLogFilterSet, StartsOnTheInmateNameTabWithoutAliases)
{
    JailLogSearch s;
    EXPECT_TRUE(s.set.InmLNameFilter->Enabled());
    EXPECT_FALSE(s.set.AliasSubQueryFilter->Enabled());
    EXPECT_FALSE(s.set.NicknameFilter->Enabled());
    EXPECT_FALSE(s.edtNickname.enabled);
    EXPECT_TRUE(s.edtInmLastName.enabled) << "the alias fields never switch the edits off";
    EXPECT_FALSE(s.set.PerNoFilter->Enabled());
    EXPECT_EQ(s.list.FilterStr(), "1 = 1");

    s.ckIncludeAKAs.checked = true;
    s.set.IncludeAKAsClicked();
    EXPECT_TRUE(s.set.AliasLNameFilter->Enabled());
    EXPECT_TRUE(s.set.NicknameFilter->Enabled());
    EXPECT_TRUE(s.edtNickname.enabled);
}

TEST_F(JailLogFilterSet, MissingControlIsRefused)
{
    JailLogSearch s;
    TJailLogSearchControls controls = s.controls();
    controls.wdlcLogCode = nullptr;
    EXPECT_THROW(TJailLogFilterSet(nullptr, controls), EQvError);
    TFilterList used;
    used.Add(std::make_unique<TBooleanFilter>("X", true));
    EXPECT_THROW(TJailLogFilterSet(used, nullptr, s.controls()), EQvError);
}

TEST_F(JailLogFilterSet, FillsAListTheFrameOwns)
{
    JailLogSearch s;
    TFilterList frameList;
    TJailLogFilterSet set(frameList, nullptr, s.controls());
    EXPECT_EQ(&set.FilterList(), &frameList);
    EXPECT_EQ(frameList.Count(), 15);
}

TEST_F(JailLogFilterSet, WorkedExample)
{
    JailLogSearch s;
    s.set.PageChanged(TJailLogFilterSet::InmateNamePage, false);
    s.edtInmLastName.shown = "SMI";
    s.list.UpdateAllFromControls();
    EXPECT_EQ(s.list.FilterStr(), kWorkedExample);
    const QString title = "Inmate Last Name Alias";
    EXPECT_EQ(s.list.Summary(),
              title + QString(TFilter::LongestFieldTitle() - title.size() + 2, ' ') + ": SMI");

    s.ckIncludeAKAs.checked = true;
    s.set.IncludeAKAsClicked();
    EXPECT_EQ(s.list.FilterStr(), kWorkedExampleWithAliases);

    // A nickname adds the street name sub-select to the same group.
    s.edtNickname.shown = "SMITTY";
    s.list.UpdateAllFromControls();
    EXPECT_TRUE(s.list.FilterStr().endsWith(
        ")) OR (/*MNI_SNAM*/JailLogNo = ANY (SELECT JaiLogNo FROM MNI.DBO.MNI_SNAM a "
        "(readuncommitted),  JL_JB_XRef x (readuncommitted) WHERE a.TVRAId = x.MNINo AND "
        "((STREETNAME LIKE 'SMITTY%')))))"))
        << s.list.FilterStr().toStdString();
}

TEST_F(JailLogFilterSet, SimpleModeKeepsOnlyTheCurrentTab)
{
    JailLogSearch s;
    s.edtInmLastName.shown = "SMI";
    s.set.PageChanged(TJailLogFilterSet::OfficerNamePage, false);
    s.set.PageChanged(TJailLogFilterSet::InmateNamePage, false);
    EXPECT_EQ(s.edtInmLastName.shown, "");
    EXPECT_EQ(s.list.FilterStr(), "1 = 1");
}

TEST_F(JailLogFilterSet, AdvancedModeJoinsTabsWithAnd)
{
    JailLogSearch s;
    s.edtInmLastName.shown = "SMI";
    s.set.PageChanged(TJailLogFilterSet::OccurrencePage, true);
    s.wdlcLogCode.setKeyValue("MEDICAL");
    s.list.UpdateAllFromControls();
    EXPECT_EQ(s.list.FilterStr(), kWorkedExample.chopped(1) + ") AND ((LogCode = 'MEDICAL'))");
    EXPECT_EQ(s.list.Summary().count("\r\n"), 1);
    EXPECT_TRUE(s.list.Summary().endsWith(": Description of MEDICAL"));
}

TEST_F(JailLogFilterSet, PriorityBoxesExcludeEachOther)
{
    JailLogSearch s;
    s.set.PageChanged(TJailLogFilterSet::OccurrencePage, false);
    s.ckHighPriorityEntry.checked = true;
    s.set.HighPriorityEntryClicked();
    s.list.UpdateAllFromControls();
    EXPECT_EQ(s.list.FilterStr(), "((/*High*/Priority = 1))");

    s.ckRegularEntry.checked = true;
    s.set.RegularEntryClicked();
    EXPECT_FALSE(s.ckHighPriorityEntry.checked);
    EXPECT_EQ(s.list.FilterStr(), "((/*Normal*/Priority = 0))");
    const QString title = "High Priority";
    EXPECT_TRUE(s.list.Summary().startsWith(title));
    EXPECT_TRUE(s.list.Summary().endsWith(": No"));
}

TEST_F(JailLogFilterSet, ClearAllReturnsToTheDefaults)
{
    JailLogSearch s;
    s.set.PageChanged(TJailLogFilterSet::InmateNamePage, true);
    s.edtInmLastName.shown = "SMI";
    s.ckIncludeAKAs.checked = true;
    s.set.PageChanged(TJailLogFilterSet::OccurrencePage, true);
    s.ckHighPriorityEntry.checked = true;
    s.list.UpdateAllFromControls();
    ASSERT_NE(s.list.FilterStr(), "1 = 1");

    s.set.ClearAll();
    EXPECT_EQ(s.list.FilterStr(), "1 = 1");
    EXPECT_FALSE(s.ckIncludeAKAs.checked);
    EXPECT_FALSE(s.ckHighPriorityEntry.checked);
    EXPECT_EQ(s.edtInmLastName.shown, "");
    EXPECT_TRUE(s.set.InmLNameFilter->Enabled());
    EXPECT_TRUE(s.set.PerNoFilter->Enabled());
    EXPECT_FALSE(s.set.AliasLNameFilter->Enabled());
}

// A search of every tab's fields in advanced mode, written as a state string,
// read into a fresh set as the frame reads a saved search.
TEST_F(JailLogFilterSet, StateStringReadBackGivesTheSameSearch)
{
    JailLogSearch written;
    written.set.PageChanged(TJailLogFilterSet::InmateNamePage, true);
    written.edtInmLastName.shown = "O'NEIL";
    written.edtNickname.shown = "SMITTY";
    written.ckInmSoundex.checked = true;
    written.ckIncludeAKAs.checked = true;
    written.set.PageChanged(TJailLogFilterSet::IDNumbersPage, true);
    written.edtJailbookNo.shown = "B26";
    written.set.PageChanged(TJailLogFilterSet::OccurrencePage, true);
    written.dtpEntryFromDate.value = QDate(2026, 12, 1);
    written.dtpEntryToDate.value = QDate(2026, 12, 16);
    written.dtpOccurrenceFromTime.value = QTime(14, 5);
    written.ckRegularEntry.checked = true;
    written.list.UpdateAllFromControls();
    const QString condition = written.list.FilterStr();
    const QString state = written.list.StateStr();
    const QString summary = written.list.Summary();
    ASSERT_TRUE(condition.contains("SOUNDEX(STREETNAME) = SOUNDEX('SMITTY')"));
    ASSERT_TRUE(condition.contains("(/*Normal*/Priority = 0)"));

    JailLogSearch read;
    read.set.PageChanged(TJailLogFilterSet::OfficerNamePage, false);
    read.edtOffLastName.shown = "JON";
    read.list.UpdateAllFromControls();
    read.list.setEnabled(false);
    read.list.SetAllEnabledCheckBoxToDefault(false);
    read.list.setStateStr("31" + state);
    read.list.UpdateAllControls();
    EXPECT_EQ(read.list.FilterStr(), condition);
    EXPECT_EQ(read.list.StateStr(), state);
    EXPECT_EQ(read.list.Summary(), summary);
    EXPECT_EQ(read.edtInmLastName.shown, "O'NEIL");
    EXPECT_EQ(read.edtOffLastName.shown, "") << "values not in the string are reset";
    EXPECT_TRUE(read.ckIncludeAKAs.checked);
    EXPECT_TRUE(read.ckRegularEntry.checked);
    EXPECT_TRUE(read.ckInmSoundex.checked);
    EXPECT_EQ(read.dtpEntryToDate.value, QDate(2026, 12, 16));
    // The long time format keeps whole seconds.
    EXPECT_EQ(read.dtpOccurrenceToTime.value, QTime(14, 5, 59));
}

// ---------------------------------------------------------------- on a demo jail

// The activity view's statement, its condition line left to the search.
const QStringList kActivityStatement = {
    "SELECT JAILLOGNO, EntryDateTime",
    "FROM JBLOG a (ReadUncommitted)",
    "  LEFT OUTER JOIN (SELECT DISTINCT JAILOGNO FROM JL_JB_XREF (ReadUncommitted)) b "
    "ON a.JAILLOGNO = b.JAILOGNO",
    "WHERE",
    "1 = 1",
    "AND WatchLogFKey = '' AND ((SupervisorLog = 0) or (SupervisorLog is null))",
    "ORDER BY EntryDateTime DESC"};

// Days since 1 January 1900, as the embedded database stores date-times.
QString serial(const QDate &date, const QTime &time = QTime(0, 0))
{
    const double days =
        QDate(1900, 1, 1).daysTo(date) + time.msecsSinceStartOfDay() / 86400000.0;
    return QString::number(days, 'g', 17);
}

QString quoted(QString value)
{
    return "'" + value.replace("'", "''") + "'";
}

class JailLogSearchOnDemo : public SearchDemo
{
protected:
    void SetUp() override
    {
        SearchDemo::SetUp();
        useGermanWorkstation();
        query = db.CreateDataSet();
        query->setSQL(kActivityStatement);
    }

    // The entry numbers the search found, sorted.
    QStringList found()
    {
        QStringList entries;
        for (query->first(); !query->eof(); query->next())
            entries << query->fieldByName("JAILLOGNO").asString();
        entries.sort();
        return entries;
    }

    // Plain SQL on the database file: no dialect, no filters.
    QStringList plain(const QString &sql) { return install.firstColumn(sql); }

    QString plainValue(const QString &sql)
    {
        const QStringList rows = plain(sql);
        return rows.isEmpty() ? QString() : rows.first();
    }

    std::unique_ptr<TQvMSQuery> query;
};

TEST_F(JailLogSearchOnDemo, WorkedExampleFindsTheEntriesOfBookedNames)
{
    JailLogSearch s(query.get());
    s.list.setResultsLimit(0);
    s.set.PageChanged(TJailLogFilterSet::InmateNamePage, false);
    s.edtInmLastName.shown = "SMI";
    s.set.ExecuteSearch();
    EXPECT_EQ(query->sql().at(4), kWorkedExample);
    const QString activity = "SELECT JAILLOGNO FROM JBLOG WHERE WatchLogFKey = '' AND "
                             "(SupervisorLog = 0 OR SupervisorLog IS NULL) AND JAILLOGNO IN ";
    const QString booked = "(SELECT x.JAILOGNO FROM JL_JB_XREF x JOIN JAILBOOK b ON "
                           "b.BOOKNO = x.BOOKNO WHERE b.LNAME LIKE 'SMI%' UNION SELECT "
                           "x.JAILOGNO FROM JL_JB_XREF x JOIN JBHISTO h ON h.BOOKNO = x.BOOKNO "
                           "WHERE h.LNAME LIKE 'SMI%')";
    const QStringList withoutAliases = plain(activity + booked + " ORDER BY JAILLOGNO");
    EXPECT_EQ(found(), withoutAliases);
    EXPECT_FALSE(s.list.Modified()) << "a search takes the snapshot";

    s.ckIncludeAKAs.checked = true;
    s.set.IncludeAKAsClicked();
    s.set.ExecuteSearch();
    EXPECT_EQ(query->sql().at(4), kWorkedExampleWithAliases);
    const QStringList withAliases = plain(
        activity + booked + " OR JAILLOGNO IN (SELECT x.JAILOGNO FROM MNI_AKA k JOIN JL_JB_XREF x "
        "ON x.MNINO = k.TVRAId WHERE k.LName LIKE 'SMI%') ORDER BY JAILLOGNO");
    EXPECT_EQ(found(), withAliases);
    EXPECT_GE(withAliases.size(), withoutAliases.size());
}

using Expected = std::function<QString(const QString &value)>;

struct DemoSearch
{
    const char *name;
    // Picks a value that the demo data holds; empty when none is needed.
    QString probe;
    int page;
    std::function<void(JailLogSearch &, const QString &value)> type;
    // The entries to find: a condition on JBLOG in plain SQL.
    Expected expected;
};

void PrintTo(const DemoSearch &search, std::ostream *os)
{
    *os << search.name;
}

const QDate kFrom(2026, 12, 10);
const QDate kTo(2026, 12, 12);

// A LIKE pattern for values the demo holds.
QString beginning(const QString &value)
{
    return quoted(value + "%");
}

// Entries linked to a booking, current or past, that meets the condition on b.
QString bookedWhere(const QString &condition)
{
    return "JAILLOGNO IN (SELECT x.JAILOGNO FROM JL_JB_XREF x JOIN JAILBOOK b ON b.BOOKNO = "
           "x.BOOKNO WHERE " + condition + " UNION SELECT x.JAILOGNO FROM JL_JB_XREF x JOIN "
           "JBHISTO b ON b.BOOKNO = x.BOOKNO WHERE " + condition + ")";
}

// A time of day as the database holds time-only values: on 30 December 1899.
QString dayZero(const QTime &time)
{
    return serial(QDate(1899, 12, 30), time);
}

// The entries of the activity view.
const QString kActivityEntries = "(SELECT JAILLOGNO FROM JBLOG WHERE WatchLogFKey = '' AND "
                                 "(SupervisorLog = 0 OR SupervisorLog IS NULL))";

const QList<DemoSearch> &demoSearches()
{
    static const QList<DemoSearch> searches = {
        {"inmate last name", "SELECT substr(MIN(LNAME), 1, 3) FROM JAILBOOK",
         TJailLogFilterSet::InmateNamePage,
         [](JailLogSearch &s, const QString &v) { s.edtInmLastName.shown = v; },
         [](const QString &v) { return bookedWhere("b.LNAME LIKE " + beginning(v)); }},
        {"inmate last and first name of one booking",
         "SELECT b.LNAME || ',' || substr(b.FNAME, 1, 1) FROM JAILBOOK b JOIN JL_JB_XREF x ON "
         "x.BOOKNO = b.BOOKNO WHERE x.JAILOGNO IN " + kActivityEntries + " ORDER BY x.JAILOGNO "
         "LIMIT 1",
         TJailLogFilterSet::InmateNamePage,
         [](JailLogSearch &s, const QString &v) {
             s.edtInmLastName.shown = v.section(',', 0, 0);
             s.edtInmFirstName.shown = v.section(',', 1);
         },
         [](const QString &v) {
             return bookedWhere("b.LNAME LIKE " + beginning(v.section(',', 0, 0))
                                + " AND b.FNAME LIKE " + beginning(v.section(',', 1)));
         }},
        {"inmate name by soundex",
         "SELECT MAX(b.LNAME) FROM JAILBOOK b JOIN JL_JB_XREF x ON x.BOOKNO = b.BOOKNO WHERE "
         "x.JAILOGNO IN " + kActivityEntries,
         TJailLogFilterSet::InmateNamePage,
         [](JailLogSearch &s, const QString &v) {
             s.edtInmLastName.shown = v;
             s.ckInmSoundex.checked = true;
         },
         [](const QString &v) {
             return bookedWhere("SOUNDEX(b.LNAME) = SOUNDEX(" + quoted(v) + ")");
         }},
        {"alias last name", "SELECT substr(MIN(LName), 1, 4) FROM MNI_AKA",
         TJailLogFilterSet::InmateNamePage,
         [](JailLogSearch &s, const QString &v) {
             s.edtInmLastName.shown = v;
             s.ckIncludeAKAs.checked = true;
         },
         [](const QString &v) {
             return bookedWhere("b.LNAME LIKE " + beginning(v))
                    + " OR JAILLOGNO IN (SELECT x.JAILOGNO FROM MNI_AKA k JOIN JL_JB_XREF x ON "
                      "x.MNINO = k.TVRAId WHERE k.LName LIKE " + beginning(v) + ")";
         }},
        {"nickname", "SELECT substr(MIN(STREETNAME), 1, 3) FROM MNI_SNAM",
         TJailLogFilterSet::InmateNamePage,
         [](JailLogSearch &s, const QString &v) {
             s.edtNickname.shown = v;
             s.ckIncludeAKAs.checked = true;
         },
         [](const QString &v) {
             return "JAILLOGNO IN (SELECT x.JAILOGNO FROM MNI_SNAM k JOIN JL_JB_XREF x ON "
                    "x.MNINO = k.TVRAId WHERE k.STREETNAME LIKE " + beginning(v) + ")";
         }},
        {"officer last name",
         "SELECT substr(e.LNAME, 1, 2) FROM EMPMAST e JOIN JBLOG l ON l.PERNO = e.PERNO "
         "ORDER BY l.JAILLOGNO LIMIT 1",
         TJailLogFilterSet::OfficerNamePage,
         [](JailLogSearch &s, const QString &v) { s.edtOffLastName.shown = v; },
         [](const QString &v) {
             return "PERNO IN (SELECT PERNO FROM EMPMAST WHERE LNAME LIKE " + beginning(v) + ")";
         }},
        {"log number",
         "SELECT substr(MAX(JAILLOGNO), 1, length(MAX(JAILLOGNO)) - 2) FROM JBLOG WHERE "
         "JAILLOGNO IN " + kActivityEntries,
         TJailLogFilterSet::IDNumbersPage,
         [](JailLogSearch &s, const QString &v) { s.edtJailLogNo.shown = v; },
         [](const QString &v) { return "JAILLOGNO LIKE " + beginning(v); }},
        {"booking number", "SELECT MIN(BOOKNO) FROM JL_JB_XREF", TJailLogFilterSet::IDNumbersPage,
         [](JailLogSearch &s, const QString &v) { s.edtJailbookNo.shown = v; },
         [](const QString &v) {
             return "JAILLOGNO IN (SELECT JAILOGNO FROM JL_JB_XREF WHERE BOOKNO LIKE "
                    + beginning(v) + ")";
         }},
        {"MNI number", "SELECT MAX(MNINO) FROM JL_JB_XREF", TJailLogFilterSet::IDNumbersPage,
         [](JailLogSearch &s, const QString &v) { s.edtMNINo.shown = v; },
         [](const QString &v) {
             return "JAILLOGNO IN (SELECT JAILOGNO FROM JL_JB_XREF WHERE MNINO LIKE "
                    + beginning(v) + ")";
         }},
        {"personnel number", "SELECT MIN(PERNO) FROM JBLOG", TJailLogFilterSet::IDNumbersPage,
         [](JailLogSearch &s, const QString &v) { s.edtPersonnelNo.shown = v; },
         [](const QString &v) { return "PERNO LIKE " + beginning(v); }},
        {"entry date range", "", TJailLogFilterSet::OccurrencePage,
         [](JailLogSearch &s, const QString &) {
             s.dtpEntryFromDate.value = kFrom;
             s.dtpEntryToDate.value = kTo;
         },
         [](const QString &) { return "DATE BETWEEN " + serial(kFrom) + " AND " + serial(kTo); }},
        {"entry time range", "", TJailLogFilterSet::OccurrencePage,
         [](JailLogSearch &s, const QString &) {
             s.dtpEntryFromTime.value = QTime(8, 0);
             s.dtpEntryToTime.value = QTime(9, 30);
         },
         [](const QString &) {
             return "TIME BETWEEN " + dayZero(QTime(8, 0)) + " AND "
                    + dayZero(QTime(9, 30, 59, 999));
         }},
        {"occurrence date range", "", TJailLogFilterSet::OccurrencePage,
         [](JailLogSearch &s, const QString &) {
             s.dtpOccurrenceFromDate.value = kFrom;
             s.dtpOccurrenceToDate.value = kTo;
         },
         [](const QString &) {
             return "OccurrenceDateTime >= " + serial(kFrom) + " AND OccurrenceDateTime < "
                    + serial(kTo.addDays(1));
         }},
        {"occurrence time range", "", TJailLogFilterSet::OccurrencePage,
         [](JailLogSearch &s, const QString &) {
             s.dtpOccurrenceFromTime.value = QTime(22, 0);
             s.dtpOccurrenceToTime.value = QTime(23, 15);
         },
         [](const QString &) {
             return "OccurrenceDateTime - CAST(OccurrenceDateTime AS INTEGER) - 2 BETWEEN "
                    + dayZero(QTime(22, 0)) + " AND " + dayZero(QTime(23, 15, 59, 999));
         }},
        {"log code", "SELECT MAX(LOGCODE) FROM JBLOG WHERE JAILLOGNO IN " + kActivityEntries,
         TJailLogFilterSet::OccurrencePage,
         [](JailLogSearch &s, const QString &v) { s.wdlcLogCode.setKeyValue(v); },
         [](const QString &v) { return "LOGCODE = " + quoted(v); }},
        {"high priority", "", TJailLogFilterSet::OccurrencePage,
         [](JailLogSearch &s, const QString &) { s.ckHighPriorityEntry.checked = true; },
         [](const QString &) { return QStringLiteral("PRIORITY = 1"); }},
        {"regular priority", "", TJailLogFilterSet::OccurrencePage,
         [](JailLogSearch &s, const QString &) { s.ckRegularEntry.checked = true; },
         [](const QString &) { return QStringLiteral("PRIORITY = 0"); }},
    };
    return searches;
}

class DemoSearches : public JailLogSearchOnDemo,
                     public ::testing::WithParamInterface<DemoSearch>
{};

TEST_P(DemoSearches, FindTheEntriesPlainSqlFinds)
{
    const DemoSearch &search = GetParam();
    const QString value = search.probe.isEmpty() ? QString() : plainValue(search.probe);
    ASSERT_TRUE(search.probe.isEmpty() || !value.isEmpty()) << "the demo holds no value";
    const QStringList expected =
        plain("SELECT JAILLOGNO FROM JBLOG WHERE JAILLOGNO IN " + kActivityEntries + " AND ("
              + search.expected(value) + ") ORDER BY JAILLOGNO");
    ASSERT_FALSE(expected.isEmpty()) << "no known answer to compare with";

    JailLogSearch s(query.get());
    s.list.setResultsLimit(0);
    s.set.PageChanged(search.page, false);
    search.type(s, value);
    s.set.ExecuteSearch();
    EXPECT_EQ(found(), expected) << query->sql().at(4).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Fields, DemoSearches, ::testing::ValuesIn(demoSearches()),
                         [](const auto &info) {
                             QString name = info.param.name;
                             name.replace(QRegularExpression("[^A-Za-z0-9]"), "_");
                             return name.toStdString();
                         });

// Values that mean something to SQL find only what holds them literally.
class InjectionOnDemo : public JailLogSearchOnDemo,
                        public ::testing::WithParamInterface<const char *>
{};

TEST_P(InjectionOnDemo, ValuesStayLiterals)
{
    const QString value = QString::fromUtf8(GetParam());
    const QString entry = plainValue("SELECT MIN(JAILLOGNO) FROM JBLOG WHERE WatchLogFKey = '' "
                                     "AND (SupervisorLog = 0 OR SupervisorLog IS NULL)");
    install.connection().exec("INSERT INTO MNI_SNAM (TVRAId, STREETNAME, UNIQUEKEY) VALUES "
                              "('EVIL1', " + quoted(value) + ", 'EVILKEY000000000000001')");
    install.connection().exec("INSERT INTO JL_JB_XREF (JAILOGNO, BOOKNO, MNINO, UNIQUEKEY) "
                              "VALUES (" + quoted(entry) + ", '', 'EVIL1', "
                              "'EVILKEY000000000000002')");
    install.connection().exec("INSERT INTO EMPMAST (PERNO, LNAME, UNIQUEKEY) VALUES ('EVILPER', "
                              + quoted(value) + ", 'EVILKEY000000000000003')");
    install.connection().exec("UPDATE JBLOG SET PERNO = 'EVILPER' WHERE JAILLOGNO = "
                              + quoted(entry));
    const int entries = plainValue("SELECT COUNT(*) FROM JBLOG").toInt();

    struct Field
    {
        const char *name;
        int page;
        std::function<void(JailLogSearch &)> type;
    };
    const QList<Field> fields = {
        {"nickname", TJailLogFilterSet::InmateNamePage,
         [&](JailLogSearch &s) {
             s.edtNickname.shown = value;
             s.ckIncludeAKAs.checked = true;
         }},
        {"officer last name", TJailLogFilterSet::OfficerNamePage,
         [&](JailLogSearch &s) { s.edtOffLastName.shown = value; }},
        {"officer last name by soundex", TJailLogFilterSet::OfficerNamePage,
         [&](JailLogSearch &s) {
             s.edtOffLastName.shown = value;
             s.ckOffSoundex.checked = true;
         }},
    };
    for (const Field &field : fields) {
        SCOPED_TRACE(field.name);
        JailLogSearch s(query.get());
        s.set.PageChanged(field.page, false);
        field.type(s);
        s.set.ExecuteSearch();
        if (QString(field.name).contains("soundex"))
            EXPECT_TRUE(found().contains(entry));
        else
            EXPECT_EQ(found(), QStringList{entry});
    }
    // Nothing typed reaches the statement as SQL.
    EXPECT_EQ(plainValue("SELECT COUNT(*) FROM JBLOG").toInt(), entries);
    EXPECT_EQ(plainValue("SELECT PERNO FROM JBLOG WHERE JAILLOGNO = " + quoted(entry)),
              "EVILPER");

    // Number and code fields: the value matches nothing and breaks nothing.
    JailLogSearch s(query.get());
    s.set.PageChanged(TJailLogFilterSet::IDNumbersPage, false);
    s.edtJailLogNo.shown = value;
    s.edtJailbookNo.shown = value;
    s.set.ExecuteSearch();
    EXPECT_TRUE(found().isEmpty());
    s.set.PageChanged(TJailLogFilterSet::OccurrencePage, false);
    s.wdlcLogCode.setKeyValue(value);
    s.set.ExecuteSearch();
    EXPECT_TRUE(found().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Values, InjectionOnDemo,
                         ::testing::Values("O'NEIL", "X' OR '1'='1", "X'; DELETE FROM JBLOG --",
                                           "X -- Y", "X /* Y", "X]Y", "X%", "X&Where",
                                           "X :PerNo"));

// ---------------------------------------------------------------- a large jail

// Set JL_SEARCH_BIG_INSTALL to the folder of a demo installation made with
// "jaillog-db demo <folder> --entries 1000000 --inmates 200000 --watches 5000".
TEST(JailLogSearchTiming, LastNameOnALargeJail)
{
    const QString folder = qEnvironmentVariable("JL_SEARCH_BIG_INSTALL");
    if (folder.isEmpty())
        GTEST_SKIP() << "JL_SEARCH_BIG_INSTALL is not set";
    useGermanWorkstation();
    const auto config = TQvConfigInfo::forSettingsFile(folder + "/Tessaryn.Cfg/Tessaryn.ini");
    TQvSQLDatabase db;
    db.setQvConfigInfo(config.get());
    db.setProgramName("JAIL");
    db.open();
    auto query = db.CreateDataSet();
    // The activity view of one dorm as the search frame opens it.
    QStringList statement = jl::jaillog::LogViewStatement(TJailLogKind::Activity);
    statement[0].replace(QStringLiteral("SELECT "), QStringLiteral("SELECT TOP 1000 "));
    query->setSQL(statement);
    const QString dorm = QStringLiteral(" AND DOORMSCODE = 'A-POD' AND FACICODE = 'MAIN'");
    query->setMacro(QStringLiteral("UserFilter"), dorm);
    JailLogSearch s(query.get());
    s.set.PageChanged(TJailLogFilterSet::InmateNamePage, false);
    s.edtInmLastName.shown = qEnvironmentVariable("JL_SEARCH_BIG_NAME", "SMI");

    QList<qint64> runs;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer timer;
        timer.start();
        s.set.ExecuteSearch();
        runs << timer.elapsed();
    }
    const QString text = query->sqlText().replace(QStringLiteral("&UserFilter"), dorm);
    std::cout << "runs (ms):";
    for (qint64 ms : runs)
        std::cout << ' ' << ms;
    std::cout << "\nrows: " << query->recordCount() << "\nT-SQL:\n"
              << text.toStdString() << '\n';
    EXPECT_LT(*std::min_element(runs.begin(), runs.end()), 150);
    const SqliteDialect dialect(&jl::schema::Catalog::instance());
    const QString translated = dialect.translate(text);
    std::cout << "SQLite:\n" << translated.toStdString() << "\nplan:\n";
    jl::admin::AdminConnection admin(folder + "/Data/jaillog.db");
    try {
        const auto plan = admin.query("EXPLAIN QUERY PLAN " + translated);
        while (plan->next())
            std::cout << "  " << plan->text(3).toStdString() << '\n';
    } catch (const EDatabaseError &) {
        // The statement's own test reports why it cannot be planned.
    }
}

} // namespace
