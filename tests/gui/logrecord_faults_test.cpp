#include "logrecord_fixture.h"

#include <QPushButton>
#include <QTest>

namespace {

// The jail file may not grow: every write that needs a new page fails as on
// a full disk.
void fillDisk(DatabaseBackend &db, bool full)
{
    ASSERT_NO_THROW(db.execute(full ? QStringLiteral("PRAGMA max_page_count = 1")
                                    : QStringLiteral("PRAGMA max_page_count = 1073741823")));
}

QString longNote(int length)
{
    QString text;
    text.reserve(length);
    const QString line = QStringLiteral("Rounds at 0300: all inmates accounted for, cell A-1%1. ");
    for (int i = 0; text.size() < length; ++i)
        text += line.arg(i % 10);
    text.truncate(length);
    return text;
}

} // namespace

// A save the database refuses keeps the typed text in the window, says why,
// stores nothing, and succeeds once the disk has room again.
TEST_F(LogRecordDemo, FailedSaveKeepsTheText)
{
    const QString number = QStringLiteral("2026JLG0960001");
    const QString text = longNote(200000);
    TfrmJailLogRecord &w = openNew(number);
    chooseCode("INCIDENT");
    w.dbmmLogNotes->insertPlainText(text);

    fillDisk(engine(), true);
    ui.clear();
    QTest::mouseClick(w.btnSave, Qt::LeftButton);
    ASSERT_EQ(ui.texts().size(), 1);
    EXPECT_TRUE(ui.texts()[0].endsWith(" Procedure: TfrmJailLogRecord.actSaveSoFarClick"))
        << ui.texts()[0].toStdString();
    EXPECT_TRUE(ui.texts()[0].contains("full", Qt::CaseInsensitive))
        << ui.texts()[0].toStdString();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(notesShown(), text);
    EXPECT_EQ(entry().state(), DataSetState::Insert);
    EXPECT_TRUE(w.actSaveSoFar->isEnabled());
    EXPECT_FALSE(stored(number, "JAILLOGNO").isValid());

    // Cancel, Yes: the same refusal, and the window stays.
    ui.clear();
    ui.answerButton(UserInteraction::Button::Yes);
    QTest::mouseClick(w.btnExit, Qt::LeftButton);
    ASSERT_EQ(ui.texts().size(), 2);
    EXPECT_TRUE(ui.texts()[1].endsWith(" Procedure: TfrmJailLogRecord.BitBtn1Click"));
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(notesShown(), text);

    fillDisk(engine(), false);
    QTest::mouseClick(w.btnSaveAndExit, Qt::LeftButton);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(stored(number, "LOGENTRY").toString(), text);
    EXPECT_EQ(audits(number, etUpdate), 1);
}

// Notes are stored and shown exactly as typed, whatever they hold.
TEST_F(LogRecordDemo, NotesRoundTripExactly)
{
    const QStringList notes = {
        longNote(100000),
        QStringLiteral("Заключённый Иванов отказался от ужина. 受刑者は夕食を拒否した。"
                       " السجين رفض العشاء. 🙂 e\u0301"),
        QStringLiteral("O'Brien said \"it's fine\"; '); DROP TABLE JBLOG; -- ' OR '1'='1 "
                       "%1 :JAILLOGNO &UserFilter \\n"),
        QStringLiteral("line one\nline two\n\n\tindented\u00a0non-breaking  trailing  "),
    };
    int n = 0;
    for (const QString &text : notes) {
        SCOPED_TRACE(text.left(40).toStdString());
        const QString number = QStringLiteral("2026JLG09700%1").arg(++n);
        TfrmJailLogRecord &w = openNew(number);
        chooseCode("MEAL");
        w.dbmmLogNotes->insertPlainText(text);
        QTest::mouseClick(w.btnSaveAndExit, Qt::LeftButton);
        ASSERT_FALSE(w.isVisible());
        closeEditor();
        EXPECT_EQ(stored(number, "LOGENTRY").toString(), text);
        openExisting(number);
        EXPECT_EQ(notesShown(), text);
        closeEditor();
    }
}
