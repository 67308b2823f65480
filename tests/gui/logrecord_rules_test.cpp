#include "logrecord_fixture.h"

#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

namespace {

const QString kAdjustmentWarning = QStringLiteral(
    "You have changed to a log type with a different setting for automatic adjustments to the "
    "head count. The head count may no longer be correct. Please double check the count for "
    "accuracy.");
const QString kLockRefused = QStringLiteral("The record is already being edited.");

} // namespace

// Linking and unlinking move the count by the code's rule and never below 0;
// a cancelled linking dialog changes nothing.
TEST_F(LogRecordDemo, CountAdjustment)
{
    struct Case
    {
        const char *code;
        int count;
        int link;
        bool decrement;
        int afterLink;
        int afterUnlink;
    };
    const Case cases[] = {
        {"RECEIVED", 30, 3, false, 33, 32},   // increment
        {"RELEASED", 2, 3, true, 0, 1},       // decrement, stopped at 0; unlinking raises it
        {"TRANSFER", 30, 3, true, 27, 28},
        {"MEAL", 30, 3, false, 30, 30},       // no adjustment
        {"RECEIVED", 30, 0, false, 30, -1},   // the dialog cancelled
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.code) + " " + std::to_string(c.count));
        const QString number = QStringLiteral("2026JLG09100%1").arg(++n);
        TfrmJailLogRecord &w = openNew(number);
        chooseCode(c.code);
        w.edDBRunningCount->setValue(c.count);
        toLink = c.link;
        linkCalls.clear();
        ASSERT_TRUE(w.actLinkInmates->isEnabled());
        QTest::mouseClick(w.btnLink, Qt::LeftButton);
        ASSERT_EQ(linkCalls.size(), 1);
        EXPECT_EQ(linkCalls[0], qMakePair(c.count, c.decrement));
        EXPECT_EQ(stored(number, "RUNNINGCOUNT").toInt(), c.afterLink);
        EXPECT_EQ(w.edDBRunningCount->value(), c.afterLink);
        EXPECT_EQ(links(number), c.link);
        EXPECT_EQ(w.LinkedIconIndex(), c.link > 0 ? 1 : 0);
        EXPECT_EQ(entry().state(), DataSetState::Browse) << "the pending entry was saved";

        if (c.afterUnlink >= 0) {
            w.pcDetails->setCurrentWidget(w.tsLinkedInmates);
            ASSERT_TRUE(w.actDeleteInmateLink->isEnabled());
            const QString bookNo =
                jailLog->qryJailLogRef().fieldByName(QStringLiteral("BOOKNO")).asString();
            ui.clear();
            ui.answerButton(UserInteraction::Button::Yes);
            QTest::mouseClick(w.btnDelete, Qt::LeftButton);
            EXPECT_EQ(ui.texts(),
                      QStringList{"Are you sure you want to delete inmate #" + bookNo
                                  + " from this Jail Log Record?"});
            EXPECT_EQ(stored(number, "RUNNINGCOUNT").toInt(), c.afterUnlink);
            EXPECT_EQ(links(number), c.link - 1);
            EXPECT_EQ(audits(bookNo, etDelete, "Delete Jail Log Record"), 1);
        }
        closeEditor();
    }
}

// A change of the code's adjustment type warns once per change; the first
// code of a new entry never does; an existing entry starts from its own code.
TEST_F(LogRecordDemo, AdjustmentTypeWarning)
{
    struct Case
    {
        bool existing;     // an entry of code MEAL (no adjustment)
        QStringList codes;
        int warnings;
    };
    const Case cases[] = {
        {false, {"RECEIVED"}, 0},
        {false, {"RELEASED"}, 0},
        {false, {"RECEIVED", "RELEASED"}, 1},
        {false, {"RELEASED", "TRANSFER"}, 0},
        {false, {"RECEIVED", "RELEASED", "RECEIVED"}, 2},
        {false, {"MEAL", "SHAKEDOWN", "RECEIVED"}, 1},
        {true, {"SHAKEDOWN"}, 0},
        {true, {"RECEIVED"}, 1},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.codes.join(" > ").toStdString() + (c.existing ? " existing" : " new"));
        const QString number = QStringLiteral("2026JLG09200%1").arg(++n);
        if (c.existing) {
            insertLogEntry(jailLog->dbJail(), TestEntry(number).by("MWHITFIELD"), kEditorNow);
            openExisting(number);
            QTest::mouseClick(editor->btnEdit, Qt::LeftButton);
        } else {
            openNew(number);
        }
        ui.clear();
        for (const QString &code : c.codes)
            chooseCode(code);
        EXPECT_EQ(ui.texts().count(kAdjustmentWarning), c.warnings);
        EXPECT_EQ(ui.texts().size(), c.warnings);
        EXPECT_EQ(entry().fieldByName("LOGCODE").asString(), c.codes.last());
        closeEditor();
    }
}

// A supervisor entry warns before its first link only.
TEST_F(LogRecordDemo, SupervisorLinkWarningOnce)
{
    const QString number = QStringLiteral("2026JLG0930001");
    TfrmJailLogRecord &w = openNew(number, false, true);
    EXPECT_FALSE(w.lblSupervisorLog->isHidden());
    chooseCode("MEAL");
    toLink = 1;
    QTest::mouseClick(w.btnLink, Qt::LeftButton);
    QTest::mouseClick(w.btnLink, Qt::LeftButton);
    EXPECT_EQ(ui.texts().count(
                  "Adding inmates to this log will make the log entry visible through JailBook "
                  "on the Inmate Record to users who do not have Supervisor Log Access."),
              1);
    EXPECT_EQ(links(number), 2);
    // Saving the pending entry before linking is a save like any other.
    EXPECT_EQ(audits(number, etUpdate, "Save So Far Jail Log Record"), 1);
}

// An officer who may not see juveniles may not unlink one either; the
// adult linked beside it stays removable.
TEST_F(LogRecordDemo, JuvenileLinksStayForOfficersWhoMayNotSeeJuveniles)
{
    const QString juvenile = scalar("SELECT MIN(BOOKNO) FROM JAILBOOK").toString();
    jailLog->dbJail().execSql("UPDATE JAILBOOK SET JUVENILE = 0");
    jailLog->dbJail().execSql("UPDATE JAILBOOK SET JUVENILE = 1 WHERE BOOKNO = '" + juvenile + "'");
    struct Case
    {
        const char *right;
        bool juvenileRemovable;
    };
    int entryNumber = 0;
    for (const Case &c : {Case{"FA", true}, Case{"XX", false}}) {
        SCOPED_TRACE(c.right);
        jailLog->Session().setJuvenileRight(TAccessLevel(QLatin1String(c.right)));
        const QString number
            = QStringLiteral("2026JLG09400%1").arg(++entryNumber, 2, 10, QLatin1Char('0'));
        TfrmJailLogRecord &w = openNew(number);
        chooseCode("MEAL");
        nextBooking = 0;
        toLink = 2;
        QTest::mouseClick(w.btnLink, Qt::LeftButton);
        ASSERT_EQ(links(number), 2);
        w.pcDetails->setCurrentWidget(w.tsLinkedInmates);
        TQvMSQuery &linked = jailLog->qryJailLogRef();
        ASSERT_TRUE(linked.locate(QStringLiteral("BOOKNO"), juvenile));
        w.UpdateActions();
        EXPECT_EQ(w.actDeleteInmateLink->isEnabled(), c.juvenileRemovable);
        linked.first();
        if (linked.fieldByName(QStringLiteral("BOOKNO")).asString() == juvenile)
            linked.next();
        w.UpdateActions();
        EXPECT_TRUE(w.actDeleteInmateLink->isEnabled());
        closeEditor();
    }
}

// Editing takes the entry's lock: a second holder is named in a plain
// message, and the lock is free again after a save and after a cancel.
TEST_F(LogRecordDemo, EditRefusedWhileAnotherHolderHasTheEntry)
{
    const QString number = QStringLiteral("2026JLG0940001");
    insertLogEntry(jailLog->dbJail(), TestEntry(number).by("MWHITFIELD"), kEditorNow);
    auto other = jailLog->dbJail().CreateDataSet();
    other->setSQL(entry().sql());
    other->paramByName("JAILLOGNO").setValue(number);
    other->open();
    other->edit();

    TfrmJailLogRecord &w = openExisting(number);
    ui.clear();
    QTest::mouseClick(w.btnEdit, Qt::LeftButton);
    ASSERT_EQ(ui.texts().size(), 1);
    EXPECT_TRUE(ui.texts()[0].startsWith("The requested lock could not be granted."))
        << ui.texts()[0].toStdString();
    EXPECT_TRUE(ui.texts()[0].contains(kLockRefused));
    EXPECT_FALSE(ui.texts()[0].contains("Procedure:"));
    EXPECT_TRUE(w.dbmmLogNotes->isReadOnly());
    EXPECT_TRUE(w.actEditNotes->isEnabled());
    EXPECT_EQ(entry().state(), DataSetState::Browse);
    EXPECT_EQ(audits(number, etUpdate), 0);

    other->cancel();
    QTest::mouseClick(w.btnEdit, Qt::LeftButton);
    EXPECT_EQ(entry().state(), DataSetState::Edit);
    EXPECT_THROW(other->edit(), EQvDBLockError);
    QTest::keyClicks(w.dbmmLogNotes, QStringLiteral("Checked."));
    QTest::mouseClick(w.btnSave, Qt::LeftButton);
    EXPECT_NO_THROW(other->edit()) << "a save frees the lock";

    // Typing into the saved entry puts it back into edit, which the other
    // holder now refuses; the notes show what is stored.
    ui.clear();
    QTest::keyClicks(w.dbmmLogNotes, QStringLiteral("x"));
    ASSERT_EQ(ui.texts().size(), 1);
    EXPECT_TRUE(ui.texts()[0].contains(kLockRefused));
    EXPECT_EQ(notesShown(), stored(number, "LOGENTRY").toString());
    other->cancel();

    QTest::keyClicks(w.dbmmLogNotes, QStringLiteral("y"));
    EXPECT_EQ(entry().state(), DataSetState::Edit);
    ui.answerButton(UserInteraction::Button::No);
    QTest::mouseClick(w.btnExit, Qt::LeftButton);
    EXPECT_NO_THROW(other->edit()) << "a cancel frees the lock";
    other->cancel();
    EXPECT_EQ(audits(number, etUpdate, "Edit Jail Log Record"), 1);
}

// The links and the count they change are kept together: a failure after the
// dialog inserted its links leaves neither.
TEST_F(LogRecordDemo, FailedLinkKeepsNoLinks)
{
    const QString number = QStringLiteral("2026JLG0950001");
    TfrmJailLogRecord &w = openNew(number);
    chooseCode("RECEIVED");
    QTest::keyClicks(w.dbmmLogNotes, QStringLiteral("Two received from intake."));
    QTest::mouseClick(w.btnSave, Qt::LeftButton);
    ASSERT_EQ(stored(number, "RUNNINGCOUNT").toInt(), 30);

    auto other = jailLog->dbJail().CreateDataSet();
    other->setSQL(entry().sql());
    other->paramByName("JAILLOGNO").setValue(number);
    other->open();
    // The dialog links two, and meanwhile another holder takes the entry.
    toLink = 2;
    afterLinking = [&] { other->edit(); };
    EXPECT_THROW(w.actLinkInmatesExecute(), EQvDBLockError);
    EXPECT_EQ(links(number), 0);
    EXPECT_EQ(stored(number, "RUNNINGCOUNT").toInt(), 30);
    EXPECT_EQ(w.edDBRunningCount->value(), 30);
    EXPECT_EQ(entry().state(), DataSetState::Browse);
    EXPECT_EQ(notesShown(), "Two received from intake.");
    other->cancel();
}
