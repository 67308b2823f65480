// The editor's audio note: recorded through a tone device, played before and
// after saving, kept or dropped with the entry, and plain messages where the
// workstation has no sound or the stored note is not a wave file.

#include "audio_fakedevice.h"
#include "logrecord_fixture.h"

#include "core/audio/wavenote.h"
#include "gui/startup/jaillogapplication.h"

#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

namespace {

const QString kOverwrite = QStringLiteral(
    "Current recording will be over written.  Are you sure you want to overwrite the current "
    "recording?");

struct PanelState
{
    bool play;
    bool pause;
    bool stop;
    bool record;
};

::testing::AssertionResult panelIs(const TfrmJailLogRecord &w, PanelState expected)
{
    const PanelState actual{w.btnPlay->isEnabled(), w.btnPause->isEnabled(),
                            w.btnStop->isEnabled(), w.btnRecord->isEnabled()};
    if (actual.play == expected.play && actual.pause == expected.pause
        && actual.stop == expected.stop && actual.record == expected.record)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "play/pause/stop/record are " << actual.play << actual.pause << actual.stop
           << actual.record << ", expected " << expected.play << expected.pause
           << expected.stop << expected.record;
}

const PanelState kRunning{false, true, true, false};

class AudioPanel : public LogRecordDemo
{
protected:
    // A new entry with a code and a note of `ms` recorded, not yet saved.
    TfrmJailLogRecord &newEntryWithRecording(const QString &number, qint64 ms)
    {
        TfrmJailLogRecord &w = openNew(number);
        chooseCode("MEAL");
        record(w, ms);
        return w;
    }

    void record(TfrmJailLogRecord &w, qint64 ms, qint64 step = 1000)
    {
        QTest::mouseClick(w.btnRecord, Qt::LeftButton);
        for (qint64 done = 0; done < ms; done += step)
            devices.device().advance(qMin(step, ms - done));
        QTest::mouseClick(w.btnStop, Qt::LeftButton);
    }

    QByteArray storedNote(const QString &number)
    {
        return stored(number, QStringLiteral("LogAudioEntry")).toByteArray();
    }

    ScopedToneDevices devices;
};

} // namespace

// Recorded, heard before saving, paused, saved as a wave file of the right
// length, heard again from the stored bytes.
TEST_F(AudioPanel, RecordedNotePlaysBeforeSavingAndIsStoredAsAWave)
{
    const QString number = QStringLiteral("2026JLG0900101");
    TfrmJailLogRecord &w = openNew(number);
    EXPECT_TRUE(panelIs(w, {false, false, false, true})) << "a new entry may record";
    chooseCode("MEAL");

    ui.clear();
    QTest::mouseClick(w.btnRecord, Qt::LeftButton);
    EXPECT_TRUE(ui.texts().isEmpty()) << "nothing to overwrite, nothing asked";
    EXPECT_TRUE(panelIs(w, kRunning));
    EXPECT_EQ(w.focusWidget(), w.btnStop);
    devices.device().advance(1000);
    EXPECT_EQ(w.lblPosition->text(), "1.00");
    EXPECT_GT(w.pbLevel->value(), 0) << "the bar shows the tone coming in";
    devices.device().advance(1000);
    EXPECT_EQ(w.lblPosition->text(), "2.00");

    // Paused: time passes, nothing is recorded.
    QTest::mouseClick(w.btnPause, Qt::LeftButton);
    EXPECT_TRUE(w.btnPause->isChecked());
    devices.device().advance(5000);
    EXPECT_EQ(w.lblPosition->text(), "2.00");
    QTest::mouseClick(w.btnPause, Qt::LeftButton);
    EXPECT_FALSE(w.btnPause->isChecked());
    devices.device().advance(500);
    EXPECT_EQ(w.lblPosition->text(), "2.50");

    QTest::mouseClick(w.btnStop, Qt::LeftButton);
    EXPECT_TRUE(panelIs(w, {true, false, false, true}));
    EXPECT_EQ(w.focusWidget(), w.btnPlay);
    EXPECT_EQ(w.lblPosition->text(), "0.00");
    EXPECT_TRUE(w.actSaveSoFar->isEnabled()) << "the recording is a change of the entry";
    EXPECT_FALSE(stored(number, "JAILLOGNO").isValid()) << "not saved by recording";

    // Heard before it is saved.
    QTest::mouseClick(w.btnPlay, Qt::LeftButton);
    EXPECT_TRUE(panelIs(w, kRunning));
    EXPECT_EQ(w.AudioLength(), "2.50 s");
    EXPECT_EQ(w.pbLevel->maximum(), 2500);
    EXPECT_EQ(w.lblPosition->text(), "0.00/2.50 s");
    devices.device().advance(1000);
    EXPECT_EQ(w.lblPosition->text(), "1.00/2.50 s");
    EXPECT_EQ(w.pbLevel->value(), 1000);
    QTest::mouseClick(w.btnPause, Qt::LeftButton);
    devices.device().advance(1000);
    EXPECT_EQ(w.lblPosition->text(), "1.00/2.50 s");
    QTest::mouseClick(w.btnPause, Qt::LeftButton);
    devices.device().advance(2000);
    EXPECT_EQ(w.lblPosition->text(), "2.50/2.50 s");
    EXPECT_TRUE(panelIs(w, {true, false, false, true})) << "played to the end";

    QTest::mouseClick(w.btnSave, Qt::LeftButton);
    const QByteArray saved = storedNote(number);
    ASSERT_FALSE(saved.isEmpty());
    const TWaveNote note(saved);
    EXPECT_EQ(note.format(), kNoteFormat);
    EXPECT_EQ(note.lengthMs(), 2500);
    EXPECT_EQ(note.pcm(), TonePcm(0, 2500, 440.0)) << "the tone, without the paused time";
    closeEditor();

    // Reopened: the stored note plays; recording waits for Edit Notes.
    TfrmJailLogRecord &view = openExisting(number);
    EXPECT_TRUE(panelIs(view, {true, false, false, false}));
    QTest::mouseClick(view.btnPlay, Qt::LeftButton);
    EXPECT_EQ(view.AudioLength(), "2.50 s");
    QTest::mouseClick(view.btnStop, Qt::LeftButton);
    EXPECT_TRUE(panelIs(view, {true, false, false, false}))
        << "after playing, Record only while editing";
    QTest::mouseClick(view.btnEdit, Qt::LeftButton);
    EXPECT_TRUE(panelIs(view, {true, false, false, true}));
}

// Recording over a note asks first. No keeps the old note; Yes records a new
// one, and cancelling the editor then leaves the stored note as it was.
TEST_F(AudioPanel, OverwriteAsksAndCancelKeepsTheStoredNote)
{
    const QString number = QStringLiteral("2026JLG0900102");
    TfrmJailLogRecord &first = newEntryWithRecording(number, 1500);
    QTest::mouseClick(first.btnSaveAndExit, Qt::LeftButton);
    closeEditor();
    const QByteArray original = storedNote(number);
    ASSERT_EQ(TWaveNote(original).lengthMs(), 1500);

    TfrmJailLogRecord &w = openExisting(number);
    QTest::mouseClick(w.btnEdit, Qt::LeftButton);
    ui.clear();
    ui.answerButton(UserInteraction::Button::No);
    QTest::mouseClick(w.btnRecord, Qt::LeftButton);
    ASSERT_EQ(ui.prompts().size(), 1);
    EXPECT_EQ(ui.prompts().first().text, kOverwrite);
    EXPECT_EQ(ui.prompts().first().messageKind, UserInteraction::MessageKind::Warning);
    EXPECT_TRUE(panelIs(w, {true, false, false, true})) << "No: nothing records";
    EXPECT_EQ(entry().fieldByName("LogAudioEntry").asBytes(), original);

    ui.clear();
    ui.answerButton(UserInteraction::Button::Yes);
    record(w, 4000);
    EXPECT_EQ(ui.texts(), QStringList{kOverwrite});
    EXPECT_EQ(TWaveNote(entry().fieldByName("LogAudioEntry").asBytes()).lengthMs(), 4000);

    ui.answerButton(UserInteraction::Button::No);
    QTest::mouseClick(w.btnExit, Qt::LeftButton);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(storedNote(number), original);
}

// Cancel while recording: the recording ends first and goes with the entry's
// other changes.
TEST_F(AudioPanel, CancellingWhileRecordingDropsTheNote)
{
    const QString number = QStringLiteral("2026JLG0900103");
    TfrmJailLogRecord &w = openNew(number);
    chooseCode("MEAL");
    QTest::keyClicks(w.dbmmLogNotes, QStringLiteral("Count cleared."));
    QTest::mouseClick(w.btnSave, Qt::LeftButton);
    QTest::mouseClick(w.btnRecord, Qt::LeftButton);
    devices.device().advance(1000);
    ui.answerButton(UserInteraction::Button::No);
    QTest::mouseClick(w.btnExit, Qt::LeftButton);
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(devices.running()) << "nothing records behind a closed window";
    EXPECT_EQ(stored(number, "LOGENTRY").toString(), "Count cleared.");
    EXPECT_TRUE(stored(number, "LogAudioEntry").isNull());
}

// After Save So Far, Record takes the entry's lock again: held elsewhere, it
// is the plain lock message, nothing records, and the editor goes on.
TEST_F(AudioPanel, RecordWhileAnotherHolderHasTheEntryShowsTheLockMessage)
{
    const QString number = QStringLiteral("2026JLG0900107");
    TfrmJailLogRecord &w = openNew(number);
    chooseCode("MEAL");
    QTest::keyClicks(w.dbmmLogNotes, QStringLiteral("Count cleared."));
    QTest::mouseClick(w.btnSave, Qt::LeftButton);
    ASSERT_EQ(entry().state(), DataSetState::Browse);
    auto other = jailLog->dbJail().CreateDataSet();
    other->setSQL(entry().sql());
    other->paramByName("JAILLOGNO").setValue(number);
    other->open();
    other->edit();

    const auto *app = qobject_cast<TJailLogApplication *>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    const int escapedBefore = app->handlerErrorCount();
    ui.clear();
    QTest::mouseClick(w.btnRecord, Qt::LeftButton);
    EXPECT_EQ(app->handlerErrorCount(), escapedBefore) << "not left to the error report";
    ASSERT_EQ(ui.texts().size(), 1);
    EXPECT_TRUE(ui.texts()[0].startsWith("The requested lock could not be granted."))
        << ui.texts()[0].toStdString();
    EXPECT_TRUE(ui.texts()[0].contains("The record is already being edited."));
    EXPECT_FALSE(ui.texts()[0].contains("Procedure:"));
    EXPECT_FALSE(devices.running()) << "no recording without the lock";
    EXPECT_TRUE(panelIs(w, {false, false, false, true}));
    EXPECT_EQ(entry().state(), DataSetState::Browse);

    other->cancel();
    record(w, 1000);
    QTest::mouseClick(w.btnSave, Qt::LeftButton);
    EXPECT_EQ(TWaveNote(storedNote(number)).lengthMs(), 1000);
    EXPECT_EQ(stored(number, "LOGENTRY").toString(), "Count cleared.");
}

// A headless workstation: both buttons say so, the entry is still written.
TEST_F(AudioPanel, WithoutSoundTheEditorSaysSoAndKeepsWorking)
{
    const QString number = QStringLiteral("2026JLG0900104");
    {
        TfrmJailLogRecord &w = newEntryWithRecording(number, 1000);
        QTest::mouseClick(w.btnSaveAndExit, Qt::LeftButton);
        closeEditor();
    }
    devices.hasInput = false;
    devices.hasOutput = false;

    TfrmJailLogRecord &w = openExisting(number);
    QTest::mouseClick(w.btnEdit, Qt::LeftButton);
    ui.clear();
    QTest::mouseClick(w.btnPlay, Qt::LeftButton);
    EXPECT_EQ(ui.texts(), QStringList{kNoAudioOutput});
    EXPECT_TRUE(panelIs(w, {true, false, false, true}));

    ui.clear();
    QTest::mouseClick(w.btnRecord, Qt::LeftButton);  // the overwrite question: Yes
    EXPECT_EQ(ui.texts(), (QStringList{kOverwrite, kNoAudioInput}));
    EXPECT_TRUE(panelIs(w, {true, false, false, true}));

    QTest::keyClicks(w.dbmmLogNotes, QStringLiteral(" Written without sound."));
    QTest::mouseClick(w.btnSaveAndExit, Qt::LeftButton);
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(stored(number, "LOGENTRY").toString().endsWith("Written without sound."));
    EXPECT_EQ(TWaveNote(storedNote(number)).lengthMs(), 1000) << "the note is untouched";
}

// A stored note another program damaged: a message, and the window goes on.
TEST_F(AudioPanel, ANoteThatIsNotAWaveIsReportedNotPlayed)
{
    const QString number = scalar("SELECT JAILLOGNO FROM JBLOG ORDER BY JAILLOGNO").toString();
    ASSERT_FALSE(number.isEmpty());
    {
        const auto update = engine().prepare(
            QStringLiteral("UPDATE JBLOG SET LogAudioEntry = ?1 WHERE JAILLOGNO = ?2"));
        update->bindBlob(1, QByteArray("RIFF\x10\0\0\0WAVEjunkjunkjunk", 20));
        update->bindText(2, number);
        ASSERT_NO_THROW(update->run());
    }

    TfrmJailLogRecord &w = openExisting(number);
    ui.clear();
    QTest::mouseClick(w.btnPlay, Qt::LeftButton);
    ASSERT_EQ(ui.prompts().size(), 1);
    EXPECT_EQ(ui.prompts().first().messageKind, UserInteraction::MessageKind::Error);
    EXPECT_TRUE(ui.texts().first().startsWith("The audio note of this entry is not a wave file"));
    EXPECT_TRUE(panelIs(w, {true, false, false, false}));
    QTest::mouseClick(w.btnExit, Qt::LeftButton);
    EXPECT_FALSE(w.isVisible());
}

// Half an hour of speech: stored whole, played, the texts right throughout.
TEST_F(AudioPanel, AHalfHourNoteIsStoredAndPlayedWithItsTimes)
{
    const QString number = QStringLiteral("2026JLG0900105");
    TfrmJailLogRecord &w = openNew(number);
    chooseCode("MEAL");
    QTest::mouseClick(w.btnRecord, Qt::LeftButton);
    for (int minute = 0; minute < 30; ++minute)
        devices.device().advance(60000);
    EXPECT_EQ(w.lblPosition->text(), "30:00.00");
    QTest::mouseClick(w.btnStop, Qt::LeftButton);
    QTest::mouseClick(w.btnSave, Qt::LeftButton);
    const QByteArray saved = storedNote(number);
    EXPECT_EQ(TWaveNote(saved).lengthMs(), 30 * 60 * 1000);

    QTest::mouseClick(w.btnPlay, Qt::LeftButton);
    EXPECT_EQ(w.AudioLength(), "1800.00 s");
    const struct
    {
        qint64 step;
        const char *text;
    } steps[] = {
        {75500, "1:15.50/1800.00 s"},
        {3600000 / 2 - 75500 - 10, "29:59.99/1800.00 s"},
    };
    for (const auto &s : steps) {
        devices.device().advance(s.step);
        EXPECT_EQ(w.lblPosition->text(), s.text);
        EXPECT_TRUE(w.btnStop->isEnabled());
    }
    devices.device().advance(10);
    EXPECT_EQ(w.lblPosition->text(), "30:00.00/1800.00 s");
    EXPECT_TRUE(panelIs(w, {true, false, false, true}));
}

// The note of 75.5 seconds near its end.
TEST_F(AudioPanel, SeventyFiveAndAHalfSecondsReadsAsTheyShould)
{
    TfrmJailLogRecord &w = newEntryWithRecording(QStringLiteral("2026JLG0900106"), 75500);
    QTest::mouseClick(w.btnPlay, Qt::LeftButton);
    EXPECT_EQ(w.AudioLength(), "75.50 s");
    devices.device().advance(75490);
    EXPECT_EQ(w.lblPosition->text(), "1:15.49/75.50 s");
    devices.device().advance(10);
    EXPECT_EQ(w.lblPosition->text(), "1:15.50/75.50 s");
}

// The demo's notes: each dorm's newest activity entry plays at once.
TEST_F(AudioPanel, TheDemoHasNotesToPlay)
{
    const QVariant dorms = scalar("SELECT COUNT(DISTINCT DOORMSCODE) FROM JBLOG "
                                  "WHERE LogAudioEntry IS NOT NULL");
    EXPECT_GE(dorms.toInt(), 3);
    const QString number =
        scalar("SELECT JAILLOGNO FROM JBLOG WHERE LogAudioEntry IS NOT NULL "
               "AND DOORMSCODE = 'A-POD'").toString();
    ASSERT_FALSE(number.isEmpty());
    TfrmJailLogRecord &w = openExisting(number);
    ASSERT_TRUE(w.btnPlay->isEnabled());
    ui.clear();
    QTest::mouseClick(w.btnPlay, Qt::LeftButton);
    EXPECT_TRUE(ui.texts().isEmpty());
    const double seconds = w.AudioLength().chopped(2).toDouble();
    EXPECT_GE(seconds, 4.0);
    EXPECT_LE(seconds, 9.0);
    devices.device().advance(1000);
    EXPECT_EQ(w.lblPosition->text(), "1.00/" + w.AudioLength());
}

// For the eye: the panel while a demo note plays (JL_SCREENSHOT_DIR).
TEST_F(AudioPanel, Screenshot)
{
    const QString folder = qEnvironmentVariable("JL_SCREENSHOT_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "JL_SCREENSHOT_DIR not set";
    QDir().mkpath(folder);
    const QString number =
        scalar("SELECT JAILLOGNO FROM JBLOG WHERE LogAudioEntry IS NOT NULL "
               "AND DOORMSCODE = 'A-POD'").toString();
    TfrmJailLogRecord &w = openExisting(number);
    QTest::mouseClick(w.btnPlay, Qt::LeftButton);
    devices.device().advance(2370);
    QApplication::processEvents();
    w.grab().save(folder + "/audio-playing.png");
}
