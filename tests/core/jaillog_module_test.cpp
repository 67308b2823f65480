// The jail log data module's own operations on a demo jail: linking inmates
// (also released ones, also with quotes in the number), the dorm's head
// count in the status bar, transaction log events, keys of new rows, the
// sort, the booked-inmate lookup and the guard against a module built
// connected.

#include "core/search/qvmssearchquery.h"
#include "core/suite/jblib.h"
#include "db/errors.h"
#include "jaillog_fixture.h"

#include <gtest/gtest.h>

namespace {

const QString kRebuild = QStringLiteral("You build the Application with the DB connected, "
                                        "please close \r\nand rebuild with DB disconnected !!");

class JailLogModuleFixture : public JailLogDemo
{
protected:
    void link(const QString &entry, const QString &booking, const QString &mni)
    {
        TQvMSQuery &insert = module->qryInsertInmateIntoJailLogRef();
        insert.paramByName("JAILOGNO").setAsString(entry);
        insert.paramByName("BOOKNO").setAsString(booking);
        insert.paramByName("MNINO").setAsString(mni);
        insert.paramByName("UNIQUEKEY").setAsString(NewUniqueKey());
        insert.execSQL();
    }

    int hasInmates(const QString &entry)
    {
        TQvMSQuery &view = module->qryJailLog();
        view.close();
        view.setMacro("UserFilter", " AND DOORMSCODE = 'A-POD' AND FACICODE = 'MAIN'");
        view.open();
        EXPECT_TRUE(view.locate("JAILLOGNO", entry));
        return view.fieldByName("hasInmates").asInteger();
    }
};

using JailLogModule = OnEngine<JailLogModuleFixture>;
INSTANTIATE_TEST_SUITE_P(Engines, JailLogModule, bothEngines(), EngineName());

TEST_P(JailLogModule, LinkToReleasedInmateWithQuoteInItsNumber)
{
    make();
    addEntry(TestEntry("TST26JLG000200"));
    exec("INSERT INTO JBHISTO (BOOKNO, TVRAID, LNAME, FNAME, MNAME, TITLE, UNIQUEKEY) VALUES "
         "('O''NEIL-1', 'M-ONEIL', 'O''NEIL', 'ANN', 'MARIE', 'MS', :K)",
         {{"K", NewUniqueKey()}});
    ASSERT_EQ(first("SELECT COUNT(*) FROM JAILBOOK WHERE BOOKNO = 'O''NEIL-1'").toInt(), 0);

    EXPECT_FALSE(module->CheckForExistingInmateOnLogRefTable("O'NEIL-1", "TST26JLG000200"));
    EXPECT_EQ(hasInmates("TST26JLG000200"), 0);

    link("TST26JLG000200", "O'NEIL-1", "M-ONEIL");
    EXPECT_TRUE(module->CheckForExistingInmateOnLogRefTable("O'NEIL-1", "TST26JLG000200"));
    EXPECT_FALSE(module->CheckForExistingInmateOnLogRefTable("O'NEIL-2", "TST26JLG000200"));
    EXPECT_FALSE(module->CheckForExistingInmateOnLogRefTable("O'NEIL-1", "TST26JLG000201"));
    EXPECT_FALSE(module->CheckForExistingInmateOnLogRefTable("x' OR '1' = '1", "x' OR '1' = '1"));
    EXPECT_FALSE(module->qryGeneric().active());
    EXPECT_EQ(hasInmates("TST26JLG000200"), 1);

    TQvMSQuery &linked = module->qryJailLogRef();
    linked.paramByName("JAILLOGNO").setAsString("TST26JLG000200");
    linked.open();
    ASSERT_EQ(linked.recordCount(), 1);
    EXPECT_EQ(linked.fieldByName("BOOKNO").asString(), "O'NEIL-1");
    EXPECT_EQ(linked.fieldByName("MNINO").asString(), "M-ONEIL");
    EXPECT_EQ(linked.fieldByName("LNAME").asString(), "O'NEIL");
    EXPECT_EQ(linked.fieldByName("FNAME").asString(), "ANN");
    EXPECT_EQ(linked.fieldByName("MNAME").asString(), "MARIE");

    TQvMSQuery &unlink = module->qryDeleteJailLogRef();
    unlink.paramByName("BOOKNO").setAsString("O'NEIL-1");
    unlink.paramByName("JAILOGNO").setAsString("TST26JLG000200");
    EXPECT_EQ(unlink.execSQL(), 1);
    EXPECT_FALSE(module->CheckForExistingInmateOnLogRefTable("O'NEIL-1", "TST26JLG000200"));
    EXPECT_EQ(hasInmates("TST26JLG000200"), 0);
    EXPECT_TRUE(prompts.prompts().isEmpty()) << prompts.texts().join("\n").toStdString();
}

TEST_P(JailLogModule, LinkedInmatesAreInNameOrder)
{
    make();
    addEntry(TestEntry("TST26JLG000210"));
    auto books = module->dbJail().CreateDataSet();
    books->setSQLText("SELECT TOP 3 BOOKNO, TVRAID FROM JAILBOOK ORDER BY BOOKNO DESC");
    books->open();
    for (books->first(); !books->eof(); books->next())
        link("TST26JLG000210", books->fields(0).asString(), books->fields(1).asString());
    TQvMSQuery &linked = module->qrySupervisorLinkedInmates();
    linked.paramByName("JAILLOGNO").setAsString("TST26JLG000210");
    linked.open();
    ASSERT_EQ(linked.recordCount(), 3);
    QStringList names;
    for (linked.first(); !linked.eof(); linked.next()) {
        names << linked.fieldByName("LNAME").asString() + "," + linked.fieldByName("FNAME")
                     .asString() + "," + linked.fieldByName("MNAME").asString();
    }
    QStringList sorted = names;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(names, sorted);
}

TEST_P(JailLogModule, FailedLinkCheckIsShownAndAnswersFalse)
{
    make();
    exec("DROP TABLE JL_JB_XREF");
    EXPECT_FALSE(module->CheckForExistingInmateOnLogRefTable("B1", "E1"));
    ASSERT_EQ(prompts.prompts().size(), 1);
    EXPECT_EQ(prompts.prompts()[0].messageKind, UserInteraction::MessageKind::Warning);
    EXPECT_TRUE(prompts.texts()[0].endsWith(
        " Error On Procedure: TdtmJailLog.CheckForExistingInmateOnLogRefTable"));
    EXPECT_FALSE(module->qryGeneric().active());
}

// ------------------------------------------------------------ head count

struct HeadCountCase
{
    const char *name;
    const char *facility;
    const char *dorm;
    int headCount;
    int assigned;
    const char *panel;
};

void PrintTo(const HeadCountCase &c, std::ostream *os)
{
    *os << c.name;
}

class HeadCount : public JailLogModuleFixture, public ::testing::WithParamInterface<HeadCountCase>
{
protected:
    void SetUp() override
    {
        JailLogModuleFixture::SetUp();
        const QString settings = paths.settingsFile;
        setJailLibConfigInfoFactory([settings] { return jailSettingsOf(settings); });
        make();  // the head count through the jail library's own connection
        // A dorm of its own: two regular bookings, a weekender, and one booked
        // under the other facility's code.
        exec("INSERT INTO CFGDORMS (DORMCODE, FACILITYID, DORMDESC) VALUES ('T-POD', 'MAIN', "
             "'TEST POD')");
        exec("INSERT INTO CFGCELL (CELLKEY, FACILITYID, DORMCODE, CellNo) VALUES "
             "('KTESTCELL000000000001', 'MAIN', 'T-POD', 'T-101')");
        int n = 0;
        for (const auto &[faci, weekender] : {std::pair{"MAIN", 0}, std::pair{"MAIN", 0},
                                              std::pair{"MAIN", 1}, std::pair{"ANNEX", 0}}) {
            exec("INSERT INTO JAILBOOK (BOOKNO, LNAME, FACICODE, CELLKEY, WEEKENER, UNIQUEKEY) "
                 "VALUES (:B, 'TEST', :F, 'KTESTCELL000000000001', :W, :K)",
                 {{"B", QString("TB-%1").arg(++n)}, {"F", faci}, {"W", weekender},
                  {"K", NewUniqueKey()}});
        }
        addEntry(TestEntry("TST-T-OLD").ago(120).in("MAIN", "T-POD").count(5));
        addEntry(TestEntry("TST-T-NEW").ago(60).in("MAIN", "T-POD").count(7));
        addEntry(TestEntry("TST-T-ANNEX").ago(1).in("ANNEX", "T-POD").count(99));
    }

    void TearDown() override { setJailLibConfigInfoFactory(nullptr); }
};

TEST_P(HeadCount, DormPanelOfTheStatusBar)
{
    const HeadCountCase &c = GetParam();
    module->Session().setFacility(c.facility, {});
    module->Session().setDorm(c.dorm, {});
    module->UpdateTabsInmatesCountCaption();
    EXPECT_EQ(module->xiInmatesInDorm, c.headCount);
    EXPECT_EQ(module->xiAssignedInmatesInDorm, c.assigned);
    EXPECT_EQ(module->DormPanelText(), c.panel);
    ASSERT_EQ(panels.size(), 1);
    EXPECT_EQ(panels[0].first, 4);
    EXPECT_EQ(panels[0].second, c.panel);
    EXPECT_TRUE(prompts.prompts().isEmpty()) << prompts.texts().join("\n").toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Dorms, HeadCount,
    ::testing::Values(
        HeadCountCase{"latestEntryOfTheDorm", "MAIN", "T-POD", 7, 2,
                      "Dorm  T-POD Assigned  [ 2 ] / Head Count [ 7 ] "},
        HeadCountCase{"dormWithoutEntries", "MAIN", "Q-EMPTY", 0, 0,
                      "Dorm  Q-EMPTY Assigned  [ 0 ] / Head Count [ 0 ] "},
        HeadCountCase{"quoteInTheCode", "MAIN", "O'HARA", 0, 0,
                      "Dorm  O'HARA Assigned  [ 0 ] / Head Count [ 0 ] "},
        HeadCountCase{"noDorm", "MAIN", "", 0, 0, "No Dorm Selected"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_P(JailLogModule, FailedCountIsShownTwiceAndClearsTheStatement)
{
    TdtmJailLogServices services;
    services.lastRunningCount = [](const QString &, const QString &) -> int {
        throw EDatabaseError("Server went away");
    };
    make(services);
    module->Session().setFacility("MAIN", {});
    module->Session().setDorm("A-POD", {});
    module->UpdateTabsInmatesCountCaption();
    EXPECT_EQ(prompts.texts(),
              (QStringList{"Server went away",
                           "Server went away On: TdtmJailBook.UpdateTabsInmatesCountCaption"}));
    EXPECT_TRUE(module->qryInmateCountRefresh().sql().isEmpty());
    EXPECT_TRUE(panels.isEmpty());
}

// ------------------------------------------------------------ transaction log

TEST_P(JailLogModule, TransactionLogEventOfTheOfficer)
{
    make();
    module->Session().beginLogin("MWHITFIELD");
    module->WriteJailLogTransLog("TST26JLG000300", "K2", "K3", "Viewed the entry", "JBLOG",
                                 etView);
    EXPECT_FALSE(module->qryJailTransLog().active());
    auto row = module->dbJail().CreateDataSet();
    row->setSQLText("SELECT * FROM JAILTRANSLOG WHERE KEY1 = 'TST26JLG000300'");
    row->open();
    ASSERT_EQ(row->recordCount(), 1);
    const QHash<QString, QString> expected{
        {"KEY2", "K2"}, {"KEY3", "K3"}, {"EVENT", QString::number(int(etView))},
        {"EVENT_TABLE", "JBLOG"}, {"USER_ID", "MWHITFIELD"}, {"USER_KEY", "P-MWHITFIELD"},
        {"NOTE1", "JailLog Module"}, {"NOTE2", "Viewed the entry"}, {"NOTE3", ""}};
    for (auto it = expected.begin(); it != expected.end(); ++it)
        EXPECT_EQ(row->fieldByName(it.key()).asString(), it.value()) << it.key().toStdString();
    EXPECT_EQ(row->fieldByName("UNIQUEKEY").asString().size(), 22);
}

TEST_P(JailLogModule, FailedPersonLookupNeverStopsTheCaller)
{
    TdtmJailLogServices services;
    services.loginPerNo = [](const QString &) -> QString { throw EQvError("no access module"); };
    make(services);
    module->WriteJailLogTransLog("K1", "", "", "", "JBLOG", etDelete);
    EXPECT_TRUE(prompts.prompts().isEmpty());
}

// ------------------------------------------------------------ new rows

TEST_P(JailLogModule, NewEntryGetsAKeyAndIsNoPriority)
{
    make();
    TQvMSQuery &entry = module->qrySpecificJailLog();
    entry.paramByName("JAILLOGNO").setAsString("TST26JLG000400");
    entry.open();
    ASSERT_TRUE(entry.isEmpty());
    entry.append();
    const QString key = entry.fieldByName("UNIQUEKEY").asString();
    EXPECT_EQ(key.size(), 22);
    EXPECT_FALSE(entry.fieldByName("PRIORITY").asBoolean());
    EXPECT_FALSE(entry.fieldByName("PRIORITY").isNull());
    entry.fieldByName("JAILLOGNO").setAsString("TST26JLG000400");
    entry.fieldByName("WatchLogFKey").setAsString("");
    entry.fieldByName("EntryDateTime").setAsDateTime(kJailNow);
    entry.post();
    EXPECT_EQ(first("SELECT UNIQUEKEY FROM JBLOG WHERE JAILLOGNO = 'TST26JLG000400'").toString(),
              key);

    TQvMSQuery &linked = module->qryJailLogRef();
    linked.paramByName("JAILLOGNO").setAsString("TST26JLG000400");
    linked.open();
    linked.append();
    EXPECT_EQ(linked.fieldByName("UNIQUEKEY").asString().size(), 22);
    EXPECT_NE(linked.fieldByName("UNIQUEKEY").asString(), key);
    linked.cancel();
}

// ------------------------------------------------------------ sort and lookups

TEST_P(JailLogModule, SortKeepsTheExpressionAndReopensInThatOrder)
{
    make();
    TQvMSQuery &view = module->qryJailLog();
    view.setMacro("UserFilter", " AND DOORMSCODE = 'A-POD' AND FACICODE = 'MAIN'");
    view.open();
    module->SetSort(view, "OFFICER DESC,EntryDateTime DESC");
    EXPECT_EQ(module->xsActualIndex, "OFFICER DESC,EntryDateTime DESC");
    EXPECT_TRUE(view.active());
    EXPECT_EQ(view.orderBy().simplified(), "OFFICER DESC,EntryDateTime DESC");
    const QStringList officers = column(view, "OFFICER");
    ASSERT_GT(officers.size(), 2);
    QStringList sorted = officers;
    std::sort(sorted.begin(), sorted.end(), [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) > 0;
    });
    EXPECT_EQ(officers, sorted);
}

TEST_P(JailLogModule, BookedInmatesOfferTheirIndexes)
{
    make();
    TQvMSSearchQuery &books = module->tblJailBook();
    QStringList names;
    for (const TIndexDef &index : books.IndexDefs()) {
        names << index.Name + ":" + index.Fields;
        EXPECT_TRUE(index.CaseInsensitive);
    }
    EXPECT_EQ(names, (QStringList{"JBNNO:BOOKNO", "FNAME:FNAME", "LNAME:LNAME;FNAME;MNAME",
                                  "MNAME:MNAME", "MNINO:TVRAID"}));
    books.setIndexName("LNAME");
    books.open();
    EXPECT_GT(books.recordCount(), 0);
    EXPECT_EQ(books.fieldNames(),
              (QStringList{"BOOKNO", "TVRAID", "LNAME", "FNAME", "MNAME", "TITLE", "FACICODE",
                           "FACILITY", "UNIQUEKEY", "JUVENILE"}));
}

// ------------------------------------------------------------ start-up guard

TEST_P(JailLogModule, ModuleBuiltConnectedEndsTheProgramOnTheFirstMovement)
{
    TdtmJailLogServices services;
    services.designConnected = true;
    make(services);
    EXPECT_TRUE(module->xbBuildIWthDBConnected());
    EXPECT_TRUE(prompts.prompts().isEmpty());
    module->qryJailLog().open();
    EXPECT_EQ(prompts.texts(), QStringList{kRebuild});
    EXPECT_EQ(terminations, 1);
}

TEST_P(JailLogModule, ModuleBuiltDisconnectedMovesFreely)
{
    make();
    EXPECT_FALSE(module->xbBuildIWthDBConnected());
    EXPECT_FALSE(module->dbJail().connected());
    for (TQvDataSet *d : {static_cast<TQvDataSet *>(&module->qryJailLog()),
                          static_cast<TQvDataSet *>(&module->qrySupervisorLog()),
                          static_cast<TQvDataSet *>(&module->qryJBWatchLog()),
                          static_cast<TQvDataSet *>(&module->tblJailBook())}) {
        d->open();
        d->next();
    }
    EXPECT_TRUE(prompts.prompts().isEmpty()) << prompts.texts().join("\n").toStdString();
    EXPECT_EQ(terminations, 0);
}

} // namespace
