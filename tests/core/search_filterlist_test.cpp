// Filter lists: joining conditions by group and conjunction, list state
// strings, sub-query filters, and the statement a search runs.

#include "core/search/booleanfilter.h"
#include "core/search/daterangefilter.h"
#include "core/search/filterlist.h"
#include "core/search/stringfilter.h"
#include "core/search/subqueryfilter.h"
#include "core/search/timerangefilter.h"
#include "admin/adminconnection.h"
#include "search_demo.h"
#include "search_fakes.h"
#include "search_jaillog_controls.h"
#include "support/corpus.h"
#include "support/printers.h"

#include <gtest/gtest.h>

namespace {

const QString US(QChar(0x1F));
const QString STX(QChar(0x02));
const QString ETX(QChar(0x03));

// The condition line of a corpus statement: the line after "WHERE".
QString corpusCondition(const QString &name)
{
    for (const CorpusStatement &s : loadCorpus()) {
        if (s.name != name)
            continue;
        const QStringList lines = s.tsql.split('\n');
        const qsizetype where = lines.indexOf("WHERE");
        if (where >= 0 && where + 1 < lines.size())
            return lines[where + 1];
    }
    ADD_FAILURE() << "no corpus statement " << name.toStdString();
    return {};
}

using SearchSetUp = std::function<void(JailLogSearch &)>;

struct CorpusSearch
{
    QString name;
    SearchSetUp setUp;
};

void PrintTo(const CorpusSearch &c, std::ostream *os)
{
    *os << c.name.toStdString();
}

// The corpus examples of the jail log search and how an officer makes them.
const QList<CorpusSearch> &corpusSearches()
{
    static const QList<CorpusSearch> searches = {
        {"search frame: worked example, inmate last name SMI",
         [](JailLogSearch &s) {
             s.edtInmLastName.shown = "SMI";
             s.searchTab(0);
         }},
        {"search frame: inmate name by soundex with aliases and nickname",
         [](JailLogSearch &s) {
             s.edtInmLastName.shown = "O'NEIL";
             s.edtInmFirstName.shown = "ANN";
             s.edtNickname.shown = "SMITTY";
             s.ckInmSoundex.checked = true;
             s.searchTab(0);
             s.ckIncludeAKAs.checked = true;
             s.list.UpdateAllFromControls();
         }},
        {"search frame: officer name",
         [](JailLogSearch &s) {
             s.edtOffLastName.shown = "JON";
             s.edtOffFirstName.shown = "A";
             s.searchTab(1);
         }},
        {"search frame: ID numbers",
         [](JailLogSearch &s) {
             s.edtJailLogNo.shown = "ABC26JLG";
             s.edtJailbookNo.shown = "B26";
             s.edtMNINo.shown = "M0";
             s.edtPersonnelNo.shown = "P00";
             s.searchTab(2);
         }},
        {"search frame: occurrence fields",
         [](JailLogSearch &s) {
             s.dtpEntryFromDate.value = s.dtpOccurrenceFromDate.value = QDate(2026, 12, 1);
             s.dtpEntryToDate.value = s.dtpOccurrenceToDate.value = QDate(2026, 12, 16);
             s.dtpEntryFromTime.value = QTime(14, 5);
             s.dtpOccurrenceToTime.value = QTime(14, 5);
             s.wdlcLogCode.setKeyValue("MEDICAL");
             s.ckHighPriorityEntry.checked = true;
             s.searchTab(3);
         }},
    };
    return searches;
}

class SearchList : public ::testing::Test
{
protected:
    void SetUp() override { useGermanWorkstation(); }

    static TBooleanFilter *flag(TBaseFilterList &list, const QString &name, int group,
                                TQvFilterConjuction conjunction = fcAnd, bool enabled = true)
    {
        auto *f = list.Add(std::make_unique<TBooleanFilter>(name, true));
        f->setGroupIndex(group);
        f->setConjunction(conjunction);
        f->setEnabled(enabled);
        return f;
    }
};

// ---------------------------------------------------------------- joining

TEST_F(SearchList, EmptyListFiltersNothing)
{
    TFilterList list;
    EXPECT_EQ(list.FilterStr(), "1 = 1");
    EXPECT_EQ(list.StateStr(), "");
    TSubQueryFilterList sub;
    EXPECT_EQ(sub.FilterStr(), "");
    EXPECT_EQ(sub.FinalSQL(), "");
}

struct JoinCase
{
    const char *name;
    // name, group, conjunction, enabled
    QList<std::tuple<QString, int, TQvFilterConjuction, bool>> filters;
    QString expected;
};

void PrintTo(const JoinCase &c, std::ostream *os)
{
    *os << c.name;
}

class ListJoin : public SearchList, public ::testing::WithParamInterface<JoinCase>
{};

TEST_P(ListJoin, Joins)
{
    TFilterList list;
    for (const auto &[name, group, conjunction, enabled] : GetParam().filters)
        flag(list, name, group, conjunction, enabled);
    EXPECT_EQ(list.FilterStr(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ListJoin,
    ::testing::Values(
        JoinCase{"TwoGroups",
                 {{"A", 0, fcAnd, true}, {"B", 0, fcAnd, true}, {"C", 1, fcAnd, true}},
                 "((A = 1) AND (B = 1)) AND ((C = 1))"},
        JoinCase{"FirstFilterOrJoinsTheSecond", {{"A", 0, fcOr, true}, {"B", 0, fcAnd, true}},
                 "((A = 1) OR (B = 1))"},
        JoinCase{"FirstFilterOrOnlyReachesPositionOne",
                 {{"A", 0, fcOr, true}, {"B", 0, fcAnd, false}, {"C", 0, fcAnd, true}},
                 "((A = 1) AND (C = 1))"},
        JoinCase{"DisabledFirstStillDecidesPositionOne",
                 {{"A", 0, fcOr, false}, {"B", 0, fcAnd, true}, {"C", 0, fcAnd, true}},
                 "((B = 1) AND (C = 1))"},
        JoinCase{"GroupJoinedByItsFirstFilter",
                 {{"A", 0, fcAnd, true}, {"B", 1, fcOr, true}, {"C", 1, fcAnd, true}},
                 "((A = 1)) OR ((B = 1) AND (C = 1))"},
        JoinCase{"ReturningGroupOpensAgain",
                 {{"A", 0, fcAnd, true}, {"B", 1, fcAnd, true}, {"C", 0, fcAnd, true}},
                 "((A = 1)) AND ((B = 1)) AND ((C = 1))"},
        JoinCase{"NothingEnabled", {{"A", 0, fcAnd, false}}, "1 = 1"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(SearchList, ListOperations)
{
    TFilterList list;
    auto *a = flag(list, "/*X*/A", 0);
    auto *b = flag(list, "B", 1);
    list.Insert(0, std::make_unique<TBooleanFilter>("C", false));
    EXPECT_EQ(list.IndexOf(a), 1);
    EXPECT_EQ(list.FindByFieldName("/*x*/a"), a);
    EXPECT_EQ(list.FindByFieldName("nope"), nullptr);
    list.Remove(a);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.IndexOf(b), 1);

    EXPECT_TRUE(list.GetGroupsEnabled({1}));
    EXPECT_FALSE(list.GetGroupsEnabled({0}));
    list.SetGroupsEnabled({0}, true);
    EXPECT_TRUE(list.GetGroupsEnabled({0}));
    EXPECT_TRUE(list.IsFiltered({ftFilter}));
    EXPECT_FALSE(list.IsFiltered({ftSearch, ftGroup}));

    b->setMask(true);
    b->setFieldBoolean(false);
    static_cast<TBooleanFilter *>(list.Items(0))->setFieldBoolean(true);
    list.ResetAllValues({ftFilter});
    EXPECT_FALSE(static_cast<TBooleanFilter *>(list.Items(0))->FieldBoolean());
    EXPECT_FALSE(b->FieldBoolean()) << "a masked filter keeps its value";
}

TEST_F(SearchList, CopyPassesDoNotStartEachOther)
{
    TFilterList list;
    auto *first = flag(list, "A", 0);
    auto *second = flag(list, "B", 0);
    int fromControls = 0;
    second->OnUpdateFromControls = [&](TFilter &) { ++fromControls; };
    first->OnUpdateControls = [&](TFilter &) { list.UpdateAllFromControls(); };
    list.UpdateAllControls();
    EXPECT_EQ(fromControls, 0);
    EXPECT_FALSE(list.UpdatingControls());
    list.UpdateAllFromControls();
    EXPECT_EQ(fromControls, 1);
}

// ---------------------------------------------------------------- sub-queries

TEST_F(SearchList, SubQueryFilter)
{
    TSubQueryFilter f("/*BookNo*/JailLogNo");
    f.SubQueryFilterList().setSQL({" SELECT JaiLogNo FROM JL_JB_XRef x WHERE &WHERE  "});
    auto *book = f.SubQueryFilterList().Add(std::make_unique<TStringFilter>("BookNo", ""));
    book->setDefaultEnabled(true);
    book->setFieldTitle("Jailbook Number");
    f.setEnabled(true);
    EXPECT_TRUE(book->Enabled());
    EXPECT_EQ(f.FilterStr(), "") << "enabled, but no sub-filter has a value";
    EXPECT_EQ(f.Summary(), "");

    book->setFieldString("B26&Where");
    EXPECT_EQ(f.FilterStr(), "(/*BookNo*/JailLogNo = ANY (SELECT JaiLogNo FROM JL_JB_XRef x "
                             "WHERE ((BookNo = 'B26&Where'))))");
    EXPECT_TRUE(f.Summary().endsWith(": B26&Where"));

    f.setEnabled(false);
    EXPECT_FALSE(book->Enabled());
    EXPECT_FALSE(f.Enabled());
}

TEST_F(SearchList, SubQueryUndoReturnsToTheSearchedValues)
{
    JailLogSearch s;
    s.edtInmLastName.shown = "SMI";
    s.searchTab(0);
    const QString searched = s.list.FilterStr();
    s.list.setModified(false);

    s.edtInmLastName.shown = "JON";
    s.list.UpdateAllFromControls();
    s.list.Items(0)->setEnabled(false);
    EXPECT_TRUE(s.list.Modified());
    s.list.UndoAllChanges();
    EXPECT_EQ(s.list.FilterStr(), searched);
    EXPECT_EQ(s.inmLName->FieldString(), "SMI");
}

// ---------------------------------------------------------------- the jail log search

class JailLogCorpus : public SearchList,
                      public ::testing::WithParamInterface<CorpusSearch>
{};

TEST_P(JailLogCorpus, ConditionIsTheCorpusStatement)
{
    JailLogSearch s;
    GetParam().setUp(s);
    EXPECT_EQ(s.list.FilterStr(), corpusCondition(GetParam().name));
}

TEST_P(JailLogCorpus, StateStringReadBackGivesTheSameSearch)
{
    JailLogSearch written;
    GetParam().setUp(written);
    const QString condition = written.list.FilterStr();
    const QString state = written.list.StateStr();
    const QString summary = written.list.Summary();

    JailLogSearch read;
    // The frame puts the tab and mode digits first and sets the enabled states.
    read.list.setEnabled(false);
    read.list.SetAllEnabledCheckBoxToDefault(false);
    read.list.setStateStr("30" + STX + "/*nowhere*/X" + US + "Enabled=1" + ETX + state);
    read.list.UpdateAllControls();
    EXPECT_EQ(read.list.FilterStr(), condition);
    EXPECT_EQ(read.list.StateStr(), state);
    EXPECT_EQ(read.list.Summary(), summary);
}

INSTANTIATE_TEST_SUITE_P(Examples, JailLogCorpus, ::testing::ValuesIn(corpusSearches()));

TEST_F(SearchList, WorkedExampleSummaryAndState)
{
    JailLogSearch s;
    s.edtInmLastName.shown = "SMI";
    s.searchTab(0);
    const QString title = "Inmate Last Name Alias";
    EXPECT_EQ(s.list.Summary(),
              title + QString(TFilter::LongestFieldTitle() - title.size() + 2, ' ') + ": SMI");
    EXPECT_EQ(s.list.StateStr(),
              STX + "/*Inmate Name*/JailLogNo" + US + "Enabled=1" + US + "SubQueryFilterList="
                  + STX + "/*Inmate Name*/LName" + US + "Enabled=1" + US + "FieldString=SMI" + US
                  + "UseSoundex=0" + ETX + ETX);
}

TEST_F(SearchList, ReadingAStateResetsUnwrittenValuesButNotEnabledStates)
{
    JailLogSearch s;
    s.edtInmLastName.shown = "SMI";
    s.edtPersonnelNo.shown = "P00";
    s.searchTab(2);
    auto *perNo = static_cast<TStringFilter *>(s.list.FindByFieldName("PerNo"));
    ASSERT_EQ(perNo->FieldString(), "P00");
    s.list.setStateStr(STX + "JailLogNo" + US + "Enabled=1" + US + "FieldString=ABC" + ETX);
    EXPECT_EQ(perNo->FieldString(), "");
    EXPECT_TRUE(perNo->Enabled());
    EXPECT_TRUE(s.list.FindByFieldName("JailLogNo")->FilterInUse());
    EXPECT_EQ(s.list.FilterStr(), "((JailLogNo LIKE 'ABC%'))");
}

TEST_F(SearchList, UnreadableEntryRaisesAfterEarlierEntries)
{
    JailLogSearch s;
    EXPECT_THROW(s.list.setStateStr(STX + "JailLogNo" + US + "FieldString=ABC" + ETX + STX
                                    + "[Date]" + US + "FieldDateRange=99.99.2026,1" + ETX),
                 EConvertError);
    EXPECT_EQ(static_cast<TStringFilter *>(s.list.FindByFieldName("JailLogNo"))->FieldString(),
              "ABC");
}

// ---------------------------------------------------------------- the statement

struct LimitCase
{
    QString line;
    int limit;
    QString expected;
};

void PrintTo(const LimitCase &c, std::ostream *os)
{
    *os << c.limit << " chars of '" << c.line.toStdString() << "'";
}

class FirstLineLimit : public ::testing::TestWithParam<LimitCase>
{};

TEST_P(FirstLineLimit, Rewrites)
{
    EXPECT_EQ(TFilterList::LimitedFirstLine(GetParam().line, GetParam().limit),
              GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FirstLineLimit,
    ::testing::Values(LimitCase{"SELECT", 1000, "SELECT TOP 1000 "},
                      LimitCase{"SELECT a, b", 1000, "SELECT TOP 1000  a, b"},
                      LimitCase{"  select a", 10, "SELECT TOP 10  a"},
                      LimitCase{"SELECT TOP 50 a", 1000, "SELECT TOP 50 a"},
                      LimitCase{"SELECT TOP 50 a", 0, "SELECT a"},
                      LimitCase{"select top 1000 JAILLOGNO, X", -1, "SELECT JAILLOGNO, X"},
                      LimitCase{"SELECT a", 0, "SELECT a"},
                      LimitCase{"UPDATE x SET a = 1", 10, "UPDATE x SET a = 1"}));

class SearchOnDemo : public SearchDemo
{
protected:
    void SetUp() override
    {
        SearchDemo::SetUp();
        useGermanWorkstation();
        query = db.CreateDataSet();
        query->setSQL({"SELECT JAILLOGNO, EntryDateTime", "FROM JBLOG a (ReadUncommitted)",
                       "WHERE", "1 = 1", "AND WatchLogFKey = ''", "ORDER BY EntryDateTime DESC"});
        search.list.setDataSet(query.get());
    }

    QStringList foundEntries()
    {
        QStringList entries;
        for (query->first(); !query->eof(); query->next())
            entries << query->fieldByName("JAILLOGNO").asString();
        return entries;
    }

    std::unique_ptr<TQvMSQuery> query;
    JailLogSearch search;
};

TEST_F(SearchOnDemo, EveryCorpusSearchRuns)
{
    for (const auto &[name, setUp] : corpusSearches()) {
        SCOPED_TRACE(name.toStdString());
        JailLogSearch s;
        setUp(s);
        s.list.setDataSet(query.get());
        EXPECT_NO_THROW(s.list.ApplyFilter());
        EXPECT_TRUE(query->active());
    }
}

TEST_F(SearchOnDemo, LastNameSearchFindsTheLinkedEntries)
{
    const QString prefix = first("SELECT TOP 1 b.LNAME FROM JAILBOOK b JOIN JL_JB_XREF x "
                                 "ON x.BOOKNO = b.BOOKNO JOIN JBLOG l ON l.JAILLOGNO = x.JAILOGNO "
                                 "WHERE l.WatchLogFKey = '' ORDER BY b.LNAME")
                               .toString()
                               .left(3);
    ASSERT_FALSE(prefix.isEmpty());
    const int expected = first(
        "SELECT COUNT(*) FROM JBLOG WHERE WatchLogFKey = '' AND JAILLOGNO IN ("
        "SELECT x.JAILOGNO FROM JL_JB_XREF x JOIN JAILBOOK b ON b.BOOKNO = x.BOOKNO "
        "WHERE b.LNAME LIKE '" + prefix + "%' UNION SELECT x.JAILOGNO FROM JL_JB_XREF x "
        "JOIN JBHISTO h ON h.BOOKNO = x.BOOKNO WHERE h.LNAME LIKE '" + prefix + "%')")
                             .toInt();
    ASSERT_GT(expected, 0);

    search.edtInmLastName.shown = prefix;
    search.searchTab(0);
    search.list.setResultsLimit(0);
    search.list.ApplyFilter();
    EXPECT_EQ(query->recordCount(), expected);
    EXPECT_EQ(query->sql().first(), "SELECT JAILLOGNO, EntryDateTime");
    EXPECT_EQ(query->sql().at(4), "AND WatchLogFKey = ''") << "the other conditions stay";
}

TEST_F(SearchOnDemo, RowLimitAndEmptyResult)
{
    search.list.setResultsLimit(3);
    search.list.ApplyFilter();
    EXPECT_EQ(query->recordCount(), 3);
    EXPECT_EQ(query->sql().first(), "SELECT TOP 3  JAILLOGNO, EntryDateTime");
    EXPECT_EQ(query->sql().at(3), "1 = 1");

    search.list.OpenEmptyDataSet();
    EXPECT_TRUE(query->active());
    EXPECT_EQ(query->recordCount(), 0);
    EXPECT_EQ(query->fieldCount(), 2);
    EXPECT_EQ(query->sql().at(3), "1 = 2");
    EXPECT_EQ(query->sql().first(), "SELECT TOP 3  JAILLOGNO, EntryDateTime");
}

TEST_F(SearchOnDemo, StatementWithoutAConditionLineIsRefused)
{
    query->setSQL({"SELECT JAILLOGNO FROM JBLOG"});
    EXPECT_THROW(search.list.ApplyFilter(), EQvError);
    EXPECT_FALSE(query->active());
}

// Hostile names planted on one entry are found as typed, and only there.
class HostileValueOnDemo : public SearchOnDemo, public ::testing::WithParamInterface<const char *>
{};

TEST_P(HostileValueOnDemo, FindsExactlyThePlantedEntry)
{
    const QString name = QString::fromUtf8(GetParam());
    const QString entry = first("SELECT TOP 1 JAILLOGNO FROM JBLOG WHERE WatchLogFKey = '' "
                                "ORDER BY JAILLOGNO").toString();
    ASSERT_FALSE(entry.isEmpty());
    QString quoted = name;
    quoted.replace("'", "''");
    install.connection().exec("INSERT INTO JAILBOOK (BOOKNO, LNAME, UNIQUEKEY) VALUES "
                              "('HOSTILE1', '" + quoted + "', 'HOSTILEKEY000000000001')");
    install.connection().exec("INSERT INTO JL_JB_XREF (JAILOGNO, BOOKNO, MNINO, UNIQUEKEY) "
                              "VALUES ('" + entry
                                  + "', 'HOSTILE1', '', 'HOSTILEKEY000000000002')");

    for (bool soundex : {false, true}) {
        SCOPED_TRACE(soundex ? "soundex" : "begins with");
        search.edtInmLastName.shown = name;
        search.ckInmSoundex.checked = soundex;
        search.searchTab(0);
        search.list.ApplyFilter();
        if (!soundex) {
            EXPECT_EQ(foundEntries(), QStringList{entry});
        }
        EXPECT_EQ(first("SELECT COUNT(*) FROM JAILBOOK WHERE BOOKNO = 'HOSTILE1'").toInt(), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Values, HostileValueOnDemo,
                         ::testing::Values("O'NEIL", "Q' OR '1'='1", "Q'; DELETE FROM JAILBOOK --",
                                           "Q -- x", "Q /* x", "Q]x", "Q&Where", "Q :PerNo"));

} // namespace
