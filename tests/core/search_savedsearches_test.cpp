// The saved searches of an officer in the employee database: the search
// strings stored and read back unchanged on both engines, the generated
// names, renaming, deleting and reloading, and rows another workstation
// changed in between.

#include "core/search/savedsearches.h"
#include "db/routines/datasetroutines.h"
#include "jaillog_fixture.h"

#include <gtest/gtest.h>

namespace {

const QString STX(QChar(0x02));
const QString ETX(QChar(0x03));
const QString US(QChar(0x1F));

class SavedSearchStoreFixture : public JailLogDemo
{
protected:
    void SetUp() override
    {
        JailLogDemo::SetUp();
        config = jailSettingsOf(paths.settingsFile);
        for (TQvSQLDatabase *db : {&mine, &other}) {
            db->setQvConfigInfo(config.get());
            db->setProgramName(QStringLiteral("EmpMast"));
        }
    }

    // The officer's list on a workstation of its own.
    std::unique_ptr<TSavedSearchList> list(TQvSQLDatabase &db, const QString &program = "JAILLOG",
                                           const QString &perNo = "P7")
    {
        auto searches = std::make_unique<TSavedSearchList>();
        searches->setConnection(&db);
        searches->setProgramName(program);
        searches->setPerNo(perNo);
        searches->Load();
        return searches;
    }

    void insertRow(const QString &program, const QString &perNo, const QString &name)
    {
        other.execSql("INSERT INTO SavedSearches (UniqueKey, ProgramName, PerNo, SearchName, "
                      "SearchState, SearchSummary) VALUES (:K, :P, :N, :S, '00', '')",
                      {{"K", NewUniqueKey()}, {"P", program}, {"N", perNo}, {"S", name}});
    }

    static QStringList captions(const TSavedSearchList &searches)
    {
        QStringList names;
        for (int i = 0; i < searches.Count(); ++i)
            names << searches.Item(i).caption;
        return names;
    }

    QStringList storedNames()
    {
        auto q = other.CreateDataSet();
        q->setSQLText("SELECT SearchName FROM SavedSearches WHERE PerNo = 'P7' "
                      "ORDER BY SearchName");
        q->open();
        return column(*q, "SearchName");
    }

    std::unique_ptr<TQvCustomConfigInfo> config;
    TQvSQLDatabase mine;
    TQvSQLDatabase other;
};

// ---------------------------------------------------------------- storage

using SavedSearchStorage = OnEngine<SavedSearchStoreFixture>;
INSTANTIATE_TEST_SUITE_P(Engines, SavedSearchStorage, bothEngines(), EngineName());

TEST_P(SavedSearchStorage, StateStringsComeBackUnchangedOnAnotherWorkstation)
{
    const QString nested = STX + "/*Inmate Name*/JailLogNo" + US + "Enabled=1" + US
                           + "SubQueryFilterList=" + STX + "/*Inmate Name*/LName" + US
                           + "Enabled=1" + US + "FieldString=O'BRIEN" + US + "UseSoundex=0"
                           + ETX + ETX;
    struct StateCase
    {
        const char *name;
        QString state;
        QString summary;
    };
    const StateCase cases[] = {
        {"emptySearch", "00", ""},
        {"nestedSeparators", "01" + nested,
         "INMATE NAME SEARCH\r\n==================\r\nInmate Last Name Alias: O'BRIEN"},
        {"everyControlCharacter", "20" + STX + "JailLogNo" + US + "FieldString=A\tB\r\nC" + ETX
                                       + QChar(0x01) + QChar(0x1E) + QChar(0x7F),
         "line\r\n"},
        {"quotesAndStatementText", "30" + STX + "LogCode" + US
                                        + "FieldString='; DELETE FROM SavedSearches; --" + ETX,
         "\"quoted\" and 'quoted'"},
        {"wideCharacters", "10" + STX + "/*Officer Name*/LName" + US + "FieldString=ÆØÅ 名前 🙂"
                               + ETX,
         "ÆØÅ"},
        {"aMegabyte", "00" + QString(1 << 20, 'X'), QString(1 << 16, 'Y')},
    };
    auto writer = list(mine);
    QStringList keys;
    for (const StateCase &c : cases)
        keys << writer->Item(writer->Save(c.state, c.summary)).search.UniqueKey();

    auto reader = list(other);
    ASSERT_EQ(reader->Count(), int(std::size(cases)));
    for (int i = 0; i < int(std::size(cases)); ++i) {
        SCOPED_TRACE(cases[i].name);
        const int at = reader->IndexOfKey(keys[i]);
        ASSERT_GE(at, 0);
        EXPECT_EQ(reader->Item(at).search.StateStr(), cases[i].state);
        EXPECT_EQ(reader->Item(at).search.Summary(), cases[i].summary);
        EXPECT_EQ(reader->StoredState(keys[i]), cases[i].state);
    }
    EXPECT_EQ(QueryValue(other, "SELECT COUNT(*) FROM SavedSearches").toInt(),
              int(std::size(cases)))
        << "statement text in a state string ran";
}

TEST_P(SavedSearchStorage, OnlyTheOfficersRowsOfThisProgramAreListed)
{
    insertRow("JAILLOG", "P7", "Mine");
    insertRow("JAILLOG", "P8", "Another officer's");
    insertRow("BOOKING", "P7", "Another program's");
    insertRow("JAILLOG", "P77", "A longer number");
    auto searches = list(mine);
    EXPECT_EQ(captions(*searches), QStringList({"Mine"}));

    searches->Save("00", "");
    EXPECT_EQ(QueryValue(other, "SELECT COUNT(*) FROM SavedSearches WHERE ProgramName = "
                                "'JAILLOG' AND PerNo = 'P7'")
                  .toInt(),
              2);
}

TEST_P(SavedSearchStorage, ARowDeletedElsewhereIsReportedGoneAndNothingElseIsLost)
{
    auto searches = list(mine);
    const QString kept = searches->Item(searches->Save("01", "kept")).search.UniqueKey();
    const QString doomed = searches->Item(searches->Save("02", "doomed")).search.UniqueKey();
    other.execSql("DELETE FROM SavedSearches WHERE UniqueKey = :K", {{"K", doomed}});

    EXPECT_FALSE(searches->StoredState(doomed).has_value());
    EXPECT_EQ(searches->Rename(doomed, "Renamed"), TSavedSearchList::RenameResult::Gone);
    EXPECT_EQ(captions(*searches), QStringList({"Search 1"})) << "the list lost it too";
    EXPECT_FALSE(searches->Delete(doomed));
    EXPECT_EQ(searches->StoredState(kept), "01");
    EXPECT_EQ(storedNames(), QStringList({"Search 1"}));
}

// ---------------------------------------------------------------- naming

struct NamingCase
{
    const char *name;
    QStringList existing;
    QString next;
};

class SavedSearchNaming : public CaseOnEngine<SavedSearchStoreFixture, NamingCase>
{
};

TEST_P(SavedSearchNaming, ANewSearchTakesTheSmallestFreeNumber)
{
    for (const QString &name : testCase().existing)
        insertRow("JAILLOG", "P7", name);
    auto searches = list(mine);
    EXPECT_EQ(searches->NextSearchName(), testCase().next);
    const int at = searches->Save("00", "");
    EXPECT_EQ(searches->Item(at).caption, testCase().next);
    EXPECT_TRUE(storedNames().contains(testCase().next));
}

INSTANTIATE_TEST_SUITE_P(
    Engines, SavedSearchNaming,
    ::testing::Combine(
        ::testing::Values(
            NamingCase{"none", {}, "Search 1"},
            NamingCase{"gap", {"Search 1", "Search 3"}, "Search 2"},
            NamingCase{"letterCaseIgnored", {"SEARCH 1", "search 2"}, "Search 3"},
            NamingCase{"wholeNameOnly", {"Search 1x", "Search 01", " Search 1"}, "Search 1"},
            NamingCase{"pastTen", {"Search 1", "Search 2", "Search 3", "Search 4", "Search 5",
                                   "Search 6", "Search 7", "Search 8", "Search 9", "Search 10"},
                       "Search 11"}),
        ::testing::Values(Engine::Sqlite)),
    CaseOnEngineName());

// A search another workstation saved meanwhile counts: the list is read
// again before a name is chosen.
TEST_P(SavedSearchStorage, SavingReadsTheListAgainFirst)
{
    auto searches = list(mine);
    insertRow("JAILLOG", "P7", "Search 1");
    const int at = searches->Save("00", "");
    EXPECT_EQ(searches->Item(at).caption, "Search 2");
    EXPECT_EQ(captions(*searches), QStringList({"Search 1", "Search 2"}));
}

// ---------------------------------------------------------------- renaming

struct RenameCase
{
    const char *name;
    QString target;   // the name typed for "Search 2"
    TSavedSearchList::RenameResult result;
    QStringList listed;
};

class SavedSearchRenaming : public CaseOnEngine<SavedSearchStoreFixture, RenameCase>
{
};

TEST_P(SavedSearchRenaming, RenamesAreStoredOrRefusedWithTheOldNameKept)
{
    auto searches = list(mine);
    searches->Save("00", "");
    const QString key = searches->Item(searches->Save("01", "")).search.UniqueKey();
    searches->Save("02", "");
    ASSERT_EQ(searches->Item(1).caption, "Search 2");

    EXPECT_EQ(searches->Rename(key, testCase().target), testCase().result);
    EXPECT_EQ(captions(*searches), testCase().listed);
    EXPECT_EQ(captions(*list(other)), testCase().listed) << "as stored";
}

const QString k100(100, 'N');
const QString k200(200, 'N');

INSTANTIATE_TEST_SUITE_P(
    Engines, SavedSearchRenaming,
    ::testing::Combine(::testing::Values(RenameCase{"anotherNameInOtherCase",
                                                    "search 1",
                                                    TSavedSearchList::RenameResult::DuplicateName,
                                                    {"Search 1", "Search 2", "Search 3"}},
                                         RenameCase{"itsOwnNameInOtherCase",
                                                    "SEARCH 2",
                                                    TSavedSearchList::RenameResult::Renamed,
                                                    {"Search 1", "SEARCH 2", "Search 3"}},
                                         RenameCase{"resortsTheList",
                                                    "Arrests",
                                                    TSavedSearchList::RenameResult::Renamed,
                                                    {"Arrests", "Search 1", "Search 3"}},
                                         // Leading blanks are part of the name; the store, which
                                         // compares text without its trailing blanks, keeps none.
                                         RenameCase{"leadingBlanksAreKept",
                                                    "  Zebra  ",
                                                    TSavedSearchList::RenameResult::Renamed,
                                                    {"  Zebra", "Search 1", "Search 3"}},
                                         RenameCase{"emptyIsAName",
                                                    "",
                                                    TSavedSearchList::RenameResult::Renamed,
                                                    {"", "Search 1", "Search 3"}},
                                         RenameCase{"quotesAndStatementText",
                                                    "O'Brien'; DROP TABLE SavedSearches; --",
                                                    TSavedSearchList::RenameResult::Renamed,
                                                    {"O'Brien'; DROP TABLE SavedSearches; --",
                                                     "Search 1", "Search 3"}},
                                         RenameCase{"columnWidth",
                                                    k100,
                                                    TSavedSearchList::RenameResult::Renamed,
                                                    {k100, "Search 1", "Search 3"}},
                                         RenameCase{"pastTheColumnWidth",
                                                    k200,
                                                    TSavedSearchList::RenameResult::NameTooLong,
                                                    {"Search 1", "Search 2", "Search 3"}}),
                       bothEngines()),
    CaseOnEngineName());

// ---------------------------------------------------------------- reloading

struct RefreshCase
{
    const char *name;
    int selected;
    int deletedElsewhere;   // rows removed before the refresh
    int expected;
};

class SavedSearchRefresh : public CaseOnEngine<SavedSearchStoreFixture, RefreshCase>
{
};

TEST_P(SavedSearchRefresh, KeepsTheSelectedPlaceOrFallsBackToTheLast)
{
    auto searches = list(mine);
    for (int i = 0; i < 3; ++i)
        searches->Save("00", "");
    for (int i = 0; i < testCase().deletedElsewhere; ++i)
        other.execSql("DELETE FROM SavedSearches WHERE SearchName = :N",
                      {{"N", QString("Search %1").arg(3 - i)}});
    EXPECT_EQ(searches->Refresh(testCase().selected), testCase().expected);
    EXPECT_EQ(searches->Count(), 3 - testCase().deletedElsewhere);
}

INSTANTIATE_TEST_SUITE_P(
    Engines, SavedSearchRefresh,
    ::testing::Combine(::testing::Values(RefreshCase{"noSelection", -1, 0, -1},
                                         RefreshCase{"stillInRange", 1, 1, 1},
                                         RefreshCase{"pastTheEnd", 2, 1, 1},
                                         RefreshCase{"allGone", 2, 3, -1}),
                       ::testing::Values(Engine::Sqlite)),
    CaseOnEngineName());

TEST_P(SavedSearchStorage, DeletingTheLastSearchLeavesAnEmptyList)
{
    auto searches = list(mine);
    const QString key = searches->Item(searches->Save("00", "")).search.UniqueKey();
    EXPECT_TRUE(searches->Delete(key));
    EXPECT_EQ(searches->Count(), 0);
    EXPECT_TRUE(storedNames().isEmpty());
    EXPECT_EQ(searches->Refresh(0), -1);
}

TEST(SavedSearchObject, ANewSearchGetsANewKey)
{
    const TQvSavedSearch a("00", "x");
    const TQvSavedSearch b("00", "x");
    EXPECT_EQ(a.UniqueKey().size(), 22);
    EXPECT_NE(a.UniqueKey(), b.UniqueKey());
    EXPECT_EQ(TQvSavedSearch("1", "2", "K").UniqueKey(), "K");
}

TEST(SavedSearchObject, UnconnectedListIsEmpty)
{
    TSavedSearchList searches;
    searches.setPerNo("P7");
    searches.Load();
    EXPECT_EQ(searches.Count(), 0);
    EXPECT_FALSE(searches.StoredState("K").has_value());
    EXPECT_FALSE(searches.ProgramName().isEmpty());
    EXPECT_EQ(searches.ProgramName(), searches.ProgramName().toUpper());
}

} // namespace
