/*
 * Drives the jail log record editor through clicks and key strokes, then checks what it shows,
 * what it stores and which audit rows it writes. Each test opens the editor with the fixture's
 * openNew or openExisting and acts on its widgets with QTest. It reads results back through
 * fixture helpers: stored for database columns, audits for audit row counts, ui for the messages
 * the recording interaction captured, and entry for the dataset state. An answer is set on ui
 * before the click that raises a question. closeEditor runs before the same number is opened
 * again.
 */
#include "logrecord_fixture.h"

#include "core/suite/datetimeformats.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

namespace {

// The refusal expected when a save is tried with no log code. It is compared with the last
// recorded message, so other messages may come before it.
const QString kNoCode = QStringLiteral("You must choose a Log Code before saving the log entry.");

// Moves the caret to the end first, so the typed text is appended to the notes already shown. The
// edit step relies on this when it compares the stored notes with first plus the added sentence.
void typeAtEnd(QTextEdit *notes, const QString &text)
{
    notes->moveCursor(QTextCursor::End);
    QTest::keyClicks(notes, text);
}

} // namespace

// New entry: refused without a code, written, saved so far; reopened, edited,
// saved and closed; reopened, changed and abandoned. Every step leaves exactly
// its audit rows.
TEST_F(LogRecordDemo, EntryIsWrittenSavedReopenedEditedAndAbandoned)
{
    // This number is the key for every stored and audits lookup in the test.
    const QString number = QStringLiteral("2026JLG0900001");
    TfrmJailLogRecord &w = openNew(number);
    EXPECT_EQ(w.windowTitle(), "Officer Log Record");
    EXPECT_EQ(w.lblJailLogNo->text(), number);
    EXPECT_FALSE(w.dbmmLogNotes->isReadOnly());
    EXPECT_TRUE(w.pnlLogDetails->isEnabled());
    EXPECT_FALSE(w.actEditNotes->isEnabled());
    EXPECT_TRUE(w.actSaveSoFar->isEnabled());
    EXPECT_EQ(w.btnExit->text(), "&Cancel");
    // A new entry starts from a running count of 30. FailedLinkKeepsNoLinks expects the same 30
    // stored after its first save.
    EXPECT_EQ(w.edDBRunningCount->value(), 30);

    // Saving before a code is chosen must warn and write nothing. An invalid JAILLOGNO read back
    // means no row exists under this number.
    QTest::mouseClick(w.btnSave, Qt::LeftButton);
    ASSERT_FALSE(ui.texts().isEmpty());
    EXPECT_EQ(ui.texts().last(), kNoCode);
    EXPECT_FALSE(stored(number, "JAILLOGNO").isValid());

    // Cleared so the next check sees only what choosing the code raised.
    ui.clear();
    chooseCode("MEAL");
    EXPECT_TRUE(ui.texts().isEmpty()) << "the first code of a new entry never warns";
    const QString first = QStringLiteral("Inmate Doe refused breakfast.");
    QTest::keyClicks(w.dbmmLogNotes, first);
    // After this first save the entry stays open for more typing. Save So Far turns off, Cancel
    // becomes Close, and the number becomes jailLog's selected log number.
    QTest::mouseClick(w.btnSave, Qt::LeftButton);
    EXPECT_EQ(stored(number, "LOGENTRY").toString(), first);
    EXPECT_EQ(stored(number, "LOGCODE").toString(), "MEAL");
    EXPECT_EQ(stored(number, "CODEDESC").toString(), "MEAL SERVICE");
    EXPECT_FALSE(w.actSaveSoFar->isEnabled());
    EXPECT_EQ(w.btnExit->text(), "&Close");
    EXPECT_FALSE(w.dbmmLogNotes->isReadOnly()) << "a saved new entry stays in the window";
    EXPECT_EQ(jailLog->xsSelectedJailLogNo, number);

    // Close on a saved entry with nothing pending hides the window. No answer is set here, and no
    // question is expected.
    QTest::mouseClick(w.btnExit, Qt::LeftButton);
    EXPECT_FALSE(w.isVisible());
    // The editor is released before the same number is opened again for viewing.
    closeEditor();

    // Reopened: shown, not writable until Edit Notes.
    TfrmJailLogRecord &view = openExisting(number);
    EXPECT_EQ(notesShown(), first);
    EXPECT_TRUE(view.dbmmLogNotes->isReadOnly());
    EXPECT_FALSE(view.pnlLogDetails->isEnabled());
    EXPECT_TRUE(view.actEditNotes->isEnabled());
    EXPECT_FALSE(view.actSaveSoFar->isEnabled());
    EXPECT_EQ(view.dblkpLogCode->currentText(), "MEAL");
    // On a reopened entry, Edit Notes is the way into writing. It opens the details panel and
    // trades Edit Notes for Save and Exit.
    QTest::mouseClick(view.btnEdit, Qt::LeftButton);
    EXPECT_FALSE(view.dbmmLogNotes->isReadOnly());
    EXPECT_TRUE(view.pnlLogDetails->isEnabled());
    EXPECT_FALSE(view.actEditNotes->isEnabled());
    EXPECT_TRUE(view.actSaveAndExit->isEnabled());
    const QString second = first + QStringLiteral(" Offered again at noon.");
    typeAtEnd(view.dbmmLogNotes, QStringLiteral(" Offered again at noon."));
    // The click lands 6 pixels from the left at mid height, so it falls on the indicator inside
    // the box's hit area, however wide the widget is. This checks high priority, which PRIORITY
    // later reads as true.
    QTest::mouseClick(view.dbchkHighPriority, Qt::LeftButton, {},
                      QPoint(6, view.dbchkHighPriority->height() / 2));
    // Save and Exit both stores the change and closes the dialog with Accepted.
    QTest::mouseClick(view.btnSaveAndExit, Qt::LeftButton);
    EXPECT_FALSE(view.isVisible());
    EXPECT_EQ(view.result(), QDialog::Accepted);
    EXPECT_EQ(stored(number, "LOGENTRY").toString(), second);
    EXPECT_TRUE(stored(number, "PRIORITY").toBool());
    closeEditor();

    // Reopened, changed, and closed without saving.
    TfrmJailLogRecord &again = openExisting(number);
    EXPECT_EQ(notesShown(), second);
    EXPECT_TRUE(again.dbchkHighPriority->isChecked());
    QTest::mouseClick(again.btnEdit, Qt::LeftButton);
    typeAtEnd(again.dbmmLogNotes, QStringLiteral(" Not to be kept."));
    // No is answered in advance, so Cancel asks exactly once and then drops the typed text. The
    // stored notes remain the second version.
    ui.clear();
    ui.answerButton(UserInteraction::Button::No);
    QTest::mouseClick(again.btnExit, Qt::LeftButton);
    EXPECT_EQ(ui.texts(), QStringList{"Do you want to save your changes?"});
    EXPECT_FALSE(again.isVisible());
    EXPECT_EQ(stored(number, "LOGENTRY").toString(), second);
    closeEditor();

    // The totals tie each kind of update to the steps: the two named kinds make up all four
    // etUpdate rows, and the abandoned edit leaves a single cancel row.
    EXPECT_EQ(audits(number, etUpdate, "Save So Far Jail Log Record"), 2);
    EXPECT_EQ(audits(number, etUpdate, "Edit Jail Log Record"), 2);
    EXPECT_EQ(audits(number, etUpdate), 4);
    EXPECT_EQ(audits(number, etCancel, "Exit without saving Jail Log Record"), 1);
    EXPECT_EQ(audits(number, etCancel), 1);
}

// Answering Yes with no code keeps the window open and in edit; Yes with a
// code saves with its own note. Esc asks the same question.
TEST_F(LogRecordDemo, SaveQuestionOnCancelAndEsc)
{
    const QString number = QStringLiteral("2026JLG0900002");
    TfrmJailLogRecord &w = openNew(number);
    QTest::keyClicks(w.dbmmLogNotes, QStringLiteral("Count cleared."));

    // Yes to the save question leads into the same checks as Save. With no code, both messages are
    // recorded in this order, and the entry stays in Insert with its notes still typed.
    ui.answerButton(UserInteraction::Button::Yes);
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_EQ(ui.texts(), (QStringList{"Do you want to save your changes?", kNoCode}));
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(entry().state(), DataSetState::Insert);
    EXPECT_EQ(notesShown(), "Count cleared.");

    // With a code chosen, the same Yes saves and closes. The audit row is of the Save and Exit
    // kind, and no cancel row is written.
    chooseCode("HEADCOUNT");
    ui.clear();
    ui.answerButton(UserInteraction::Button::Yes);
    QTest::mouseClick(w.btnExit, Qt::LeftButton);
    EXPECT_EQ(ui.texts(), QStringList{"Do you want to save your changes?"});
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(stored(number, "LOGENTRY").toString(), "Count cleared.");
    EXPECT_EQ(audits(number, etUpdate, "Save and Exit Jail Log Record"), 1);
    EXPECT_EQ(audits(number, etUpdate), 1);
    EXPECT_EQ(audits(number, etCancel), 0);
}

// A watch entry needs its condition and attitude; it takes no links here.
TEST_F(LogRecordDemo, WatchEntryNeedsConditionAndTakesNoLinks)
{
    const QString number = QStringLiteral("2026JLG0900003");
    // The true second argument opens a watch entry. The visible Condition & Attitude lookup and
    // the hidden link controls checked next show this.
    TfrmJailLogRecord &w = openNew(number, true);
    EXPECT_FALSE(w.dblkpConditionAttitude->isHidden());
    EXPECT_FALSE(w.pcDetails->isTabVisible(w.pcDetails->indexOf(w.tsLinkedInmates)));
    EXPECT_TRUE(w.btnLink->isHidden());
    EXPECT_TRUE(w.btnDelete->isHidden());
    // findData searches the items' data, so a negative index means the code is not offered.
    ASSERT_GE(w.dblkpLogCode->findData("WATCHCHK"), 0);
    EXPECT_LT(w.dblkpLogCode->findData("MEAL"), 0) << "activity codes are not offered";

    chooseCode("WATCHCHK");
    EXPECT_FALSE(w.actLinkInmates->isEnabled());
    QTest::mouseClick(w.btnSave, Qt::LeftButton);
    EXPECT_EQ(ui.texts().last(),
              "You must choose a Condition & Attitude before saving the log entry.");
    EXPECT_FALSE(stored(number, "JAILLOGNO").isValid());

    // Item 0 is picked by position, and the stored key is compared with that item's data, so the
    // check holds whatever conditions the demo jail holds.
    ASSERT_GT(w.dblkpConditionAttitude->count(), 0);
    chooseCondition(0);
    QTest::mouseClick(w.btnSave, Qt::LeftButton);
    EXPECT_EQ(stored(number, "ConditionAttitudeFKey").toString(),
              w.dblkpConditionAttitude->itemData(0).toString());
}

// The window is left only through its buttons; printing has its place,
// disabled until it works; a new entry without a note may only record.
TEST_F(LogRecordDemo, WindowShape)
{
    TfrmJailLogRecord &w = openNew(QStringLiteral("2026JLG0900004"));
    EXPECT_EQ(w.size(), QSize(1024, 768));
    // Without a title bar close button, the buttons are the way out. A close request from the
    // desktop, checked at the end, still meets the save question.
    EXPECT_FALSE(w.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(w.btnPrint->isEnabled());
    for (QPushButton *audio : {w.btnPlay, w.btnPause, w.btnStop})
        EXPECT_FALSE(audio->isEnabled()) << audio->text().toStdString();
    EXPECT_TRUE(w.btnRecord->isEnabled());
    EXPECT_EQ(w.lblPosition->text(), "0.00");
    EXPECT_EQ(w.pbNarrSpell->text(), "Spell Chec&k");
    EXPECT_EQ(w.actDeleteInmateLink->shortcut(), QKeySequence(Qt::ALT | Qt::Key_D));
    EXPECT_EQ(w.pcDetails->currentWidget(), w.tsLogDetails);
    // The control's format is built from the shared short date and short time formats joined by
    // one space. It therefore follows whatever dateTimeFormats supplies.
    const TFormatSettings &formats = dateTimeFormats().formats();
    EXPECT_EQ(w.OccurrenceDateTimeControl->displayFormat(),
              formats.ShortDateFormat + " " + formats.ShortTimeFormat);
    EXPECT_EQ(w.OccurrenceDateTimeControl->dateTime(), kEditorNow);
    EXPECT_TRUE(w.lblSupervisorLog->isHidden());
    EXPECT_TRUE(w.dblkpConditionAttitude->isHidden());

    // A close request from the desktop asks the save question too.
    ui.answerButton(UserInteraction::Button::No);
    // close() sends a close event just as the desktop would. It is answered No in advance, so the
    // window hides without saving.
    w.close();
    EXPECT_EQ(ui.texts(), QStringList{"Do you want to save your changes?"});
    EXPECT_FALSE(w.isVisible());
}

// Spell check of empty notes only says so; with notes it starts editing and
// hands the notes to the dialog.
TEST_F(LogRecordDemo, SpellCheck)
{
    const QString number = QStringLiteral("2026JLG0900005");
    TfrmJailLogRecord &w = openNew(number);
    chooseCode("MEAL");
    QTest::mouseClick(w.btnSave, Qt::LeftButton);
    // Spell check is tested on a saved entry, so the state check after it can show that empty
    // notes leave Browse alone.
    ASSERT_EQ(entry().state(), DataSetState::Browse);
    ui.clear();
    QTest::mouseClick(w.pbNarrSpell, Qt::LeftButton);
    EXPECT_EQ(ui.texts(), QStringList{"There are no Notes to spell check."});
    EXPECT_EQ(entry().state(), DataSetState::Browse);
    closeEditor();

    // The services hook replaces the spelling dialog with a lambda that records each notes control
    // it receives.
    QList<QTextEdit *> checked;
    TfrmJailLogRecordServices services;
    services.checkSpelling = [&](QWidget *, QTextEdit *notes) { checked << notes; };
    // The editor is built by hand so that it can take these services. The steps are: insert the
    // row, select its number, open the entry dataset on it, filter the codes, construct, and then
    // mark the entry as neither new nor watch before showing it.
    insertLogEntry(jailLog->dbJail(), TestEntry("2026JLG0900006").by("MWHITFIELD"), kEditorNow);
    jailLog->xsSelectedJailLogNo = "2026JLG0900006";
    OpenWithParams({&entry()}, QStringLiteral("JAILLOGNO"), QStringLiteral("2026JLG0900006"));
    jailCfg->FilterLogCodes(TLogCodeLog::ActivityOrSupervisor);
    editor = std::make_unique<TfrmJailLogRecord>(*jailLog, *jailCfg, services);
    editor->SetNewRecord(false);
    editor->SetWatchRecord(false);
    editor->show();
    QTest::mouseClick(editor->btnEdit, Qt::LeftButton);
    // The hook never checks spelling, so any text will do. The word only gives the notes some
    // content.
    QTest::keyClicks(editor->dbmmLogNotes, QStringLiteral("Inmtae"));
    QTest::mouseClick(editor->btnSave, Qt::LeftButton);
    ASSERT_EQ(entry().state(), DataSetState::Browse);
    // With notes present, spell check puts the saved entry back into Edit and passes the notes
    // control to the hook exactly once.
    QTest::mouseClick(editor->pbNarrSpell, Qt::LeftButton);
    EXPECT_EQ(checked, QList<QTextEdit *>{editor->dbmmLogNotes});
    EXPECT_EQ(entry().state(), DataSetState::Edit);
}

// A picture of the editor for a person to look at; only when
// JL_SCREENSHOT_DIR names a folder for it.
TEST_F(LogRecordDemo, Screenshot)
{
    // Skipped unless the variable names a folder. mkpath creates the folder and any missing
    // parents.
    const QString folder = qEnvironmentVariable("JL_SCREENSHOT_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "JL_SCREENSHOT_DIR not set";
    QDir().mkpath(folder);
    const QString number = QStringLiteral("2026JLG0980001");
    // The third argument opens a supervisor entry. SupervisorLinkWarningOnce shows the supervisor
    // label for the same call.
    TfrmJailLogRecord &w = openNew(number, false, true);
    chooseCode("RECEIVED");
    QTest::keyClicks(w.dbmmLogNotes, QStringLiteral("Two inmates received from intake."));
    // How many inmates the fixture's linking dialog adds when Link is clicked, so the links tab
    // has two rows to show.
    toLink = 2;
    QTest::mouseClick(w.btnLink, Qt::LeftButton);
    w.grab().save(folder + "/logrecord_details.png");
    // The tab is switched between the two grabs, so each picture shows one page.
    w.pcDetails->setCurrentWidget(w.tsLinkedInmates);
    w.grab().save(folder + "/logrecord_links.png");
}
