#include "core/suite/translog.h"
#include "core/ui/recordinginteraction.h"
#include "db/connection/qvsqldatabase.h"
#include "db/dataset/qvmsquery.h"
#include "db/dataset/qvmsstoredproc.h"
#include "db/dataset/qvmstable.h"
#include "db/settings/qvconfiginfo.h"
#include "support/tempinstallation.h"
#include "admin/adminconnection.h"

#include <gtest/gtest.h>

namespace {

TEST(TransLogEvent, OrdinalsAreTheOnesTheRestOfTheSuiteStores)
{
    const std::pair<TqvTransEventType, int> cases[] = {
        {etAdd, 0},          {etUpdate, 1},          {etDelete, 2},
        {etImport, 3},       {etReimport, 4},        {etSent, 5},
        {etKeyChange, 6},    {etCheckOut, 7},        {etCheckIn, 8},
        {etApprove, 9},      {etUnapprove, 10},      {etUcrOverride, 11},
        {etUcrReview, 12},   {etFinish, 13},         {etUnfinish, 14},
        {etAssign, 15},      {etStatusChange, 16},   {etPrint, 17},
        {etPrintPreview, 18}, {etView, 19},          {etSeal, 20},
        {etExpunge, 21},     {etMerge, 22},          {etExport, 23},
        {etLogIn, 24},       {etLogOut, 25},         {etReActivateCall, 26},
        {etEditCallTimes, 27}, {etEditCallNote, 28}, {etDeleteCallNote, 29},
        {etEditTsdr, 30},    {etDeleteTsdr, 31},     {etDispositionChange, 32},
        {etUndoCheckOut, 33}, {etCancel, 34},        {etReassign, 35},
        {etArchive, 36},     {etUnarchive, 37},
    };
    for (const auto &[event, ordinal] : cases)
        EXPECT_EQ(int(event), ordinal);
}

const QString kTransLogSelect = QStringLiteral(
    "SELECT TOP 1 KEY1, KEY2, KEY3, EVENT_DATE, EVENT_TIME, EVENT_STAMP, EVENT, EVENT_TABLE, "
    "USER_ID, USER_KEY, NOTE1, NOTE2, NOTE3, UNIQUEKEY FROM JAILTRANSLOG (READUNCOMMITTED)");

class TransLogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        paths = install.create();
        config = TQvConfigInfo::forSettingsFile(paths.settingsFile);
        db.setQvConfigInfo(config.get());
        db.setProgramName("JAIL");
        setTransLogClock([this] { return now; });
        event.sKEY1 = "MCSO26JLG000042";
        event.sKEY2 = "key2";
        event.sKEY3 = "O'Brien";
        event.qvEVENT = etView;
        event.sEVENT_TABLE = "JBLOG";
        event.sUSER_ID = "JSMITH";
        event.sUSER_KEY = "1001";
        event.sNOTE1 = "JailLog Module";
        event.sNOTE2 = "Viewed";
    }
    void TearDown() override { setTransLogClock(nullptr); }

    std::unique_ptr<TQvMSQuery> query(const QString &sql)
    {
        auto q = std::make_unique<TQvMSQuery>();
        q->setConnection(&db);
        q->setSQLText(sql);
        return q;
    }

    int rows() { return install.scalar("SELECT COUNT(*) FROM JAILTRANSLOG").toInt(); }

    // The one row written, read back through the program's own layer.
    void expectWrittenOnce()
    {
        ASSERT_EQ(rows(), 1);
        auto check = query(kTransLogSelect);
        check->open();
        EXPECT_EQ(check->fieldByName("KEY1").asString(), event.sKEY1);
        EXPECT_EQ(check->fieldByName("KEY2").asString(), event.sKEY2);
        EXPECT_EQ(check->fieldByName("KEY3").asString(), event.sKEY3);
        for (const char *column : {"EVENT_DATE", "EVENT_TIME", "EVENT_STAMP"})
            EXPECT_EQ(check->fieldByName(column).asDateTime(), now) << column;
        EXPECT_EQ(check->fieldByName("EVENT").asInteger(), 19);
        EXPECT_EQ(check->fieldByName("EVENT_TABLE").asString(), "JBLOG");
        EXPECT_EQ(check->fieldByName("USER_ID").asString(), "JSMITH");
        EXPECT_EQ(check->fieldByName("USER_KEY").asString(), "1001");
        EXPECT_EQ(check->fieldByName("NOTE1").asString(), "JailLog Module");
        EXPECT_EQ(check->fieldByName("NOTE2").asString(), "Viewed");
        EXPECT_EQ(check->fieldByName("NOTE3").asString(), "");
        EXPECT_EQ(check->fieldByName("UNIQUEKEY").asString().size(), 22);
    }

    TempInstallation install;
    jl::admin::InstallationPaths paths;
    std::unique_ptr<TQvConfigInfo> config;
    TQvSQLDatabase db;
    QDateTime now{QDate(2026, 12, 16), QTime(14, 5, 7)};
    TqvTransEvent event;
};

TEST_F(TransLogTest, AClosedQueryWritesThroughACopyAndStaysClosed)
{
    ScopedRecordingInteraction ui;
    const QString statements[] = {
        kTransLogSelect,
        QStringLiteral("SELECT * FROM JAILTRANSLOG WHERE USER_ID = :User OR 1 = 1 "
                       "ORDER BY EVENT_STAMP DESC"),
    };
    for (const QString &sql : statements) {
        install.connection().exec("DELETE FROM JAILTRANSLOG");
        auto log = query(sql);
        if (log->params().count())
            log->paramByName("User").setValue("JSMITH");
        WriteTransLog(*log, event);
        EXPECT_FALSE(log->active());
        expectWrittenOnce();
    }
    EXPECT_TRUE(ui.prompts().isEmpty()) << ui.texts().join("\n").toStdString();
}

TEST_F(TransLogTest, AClosedTableWritesThroughACopyAndStaysClosed)
{
    ScopedRecordingInteraction ui;
    TQvMSTable table;
    table.setConnection(&db);
    table.setTableName("JAILTRANSLOG");
    WriteTransLog(table, event);
    EXPECT_FALSE(table.active());
    expectWrittenOnce();
    EXPECT_TRUE(ui.prompts().isEmpty()) << ui.texts().join("\n").toStdString();
}

TEST_F(TransLogTest, AnOpenDatasetGetsTheRowAndStaysOnIt)
{
    ScopedRecordingInteraction ui;
    auto log = query(kTransLogSelect);
    log->open();
    WriteTransLog(*log, event);
    ASSERT_TRUE(log->active());
    EXPECT_EQ(log->state(), DataSetState::Browse);
    EXPECT_EQ(log->fieldByName("KEY1").asString(), event.sKEY1);
    EXPECT_EQ(log->fieldByName("EVENT").asInteger(), 19);
    expectWrittenOnce();
    EXPECT_TRUE(ui.prompts().isEmpty());
}

TEST_F(TransLogTest, FailuresAreShownAndNeverReachTheCaller)
{
    ScopedRecordingInteraction ui;
    const QString failure =
        "Error updating transaction log, please contact your system administrator.";

    TQvMSStoredProc procedure;
    procedure.setConnection(&db);
    procedure.setStoredProcName("qvsp_GetNextNumber;1");
    EXPECT_NO_THROW(WriteTransLog(procedure, event));
    EXPECT_EQ(ui.texts(), QStringList({"Fatal error.  WriteTransLog() called with an "
                                       "unexpected data set type.", failure}));

    ui.clear();
    auto narrow = query("SELECT KEY1, UNIQUEKEY FROM JAILTRANSLOG");  // lacks the other columns
    narrow->open();
    EXPECT_NO_THROW(WriteTransLog(*narrow, event));
    EXPECT_EQ(ui.texts(), QStringList({failure}));
    EXPECT_EQ(narrow->state(), DataSetState::Browse);  // no half-made row left pending
    EXPECT_EQ(rows(), 0);
}

} // namespace
