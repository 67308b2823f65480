// Writing the log through the program's own windows: the main window's
// commands open the real entry editor, which runs the real linking dialog and
// live spelling; a second workstation is a separate process on the same
// installation. What the officer sees, what the database keeps and what the
// transaction log records are checked together.

#include "mainwindow_fixture.h"
#include "modaldriver.h"

#include "core/errorreport/errorreporter.h"
#include "db/platform.h"
#include "gui/grid/loggridmodel.h"
#include "gui/grid/loggridview.h"
#include "gui/jaillog/editor/jaillogrecord.h"
#include "gui/jaillog/editor/linkinmates.h"
#include "gui/jaillog/editor/logrecordlauncher.h"
#include "support/printers.h"
#include "support/scopedenvironment.h"
#include "support/workstation.h"

#include <QAction>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <csignal>

#include <sys/types.h>

namespace {

using jl::jaillog::TLogPage;
using Button = UserInteraction::Button;
using Kind = UserInteraction::MessageKind;

const QString kSupervisor = QStringLiteral("DMORALES");
const QString kSupervisorPassword = QStringLiteral("SHIFT-LEAD-26");

// Stands in for the report dialog: counts what would have gone to support.
class CountingPresenter : public jl::errorreport::ReportPresenter
{
public:
    Choice present(const jl::errorreport::ErrorReport &report, int) override
    {
        reported << report.errorMessage;
        Choice choice;
        choice.send = false;
        return choice;
    }

    QStringList reported;
};

void typeAtEnd(QTextEdit *notes, const QString &text)
{
    notes->moveCursor(QTextCursor::End);
    QTest::keyClicks(notes, text);
}

// Text an input method commits, as non-Latin text arrives from the keyboard.
void commitText(QTextEdit *notes, const QString &text)
{
    notes->moveCursor(QTextCursor::End);
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(notes, &event);
}

// The words the notes show underlined in red.
QStringList markedWords(QTextEdit *notes)
{
    QApplication::processEvents();  // the first marking is queued
    QStringList words;
    for (QTextBlock block = notes->document()->begin(); block.isValid(); block = block.next()) {
        for (const QTextLayout::FormatRange &range : block.layout()->formats()) {
            if (range.format.underlineStyle() == QTextCharFormat::SpellCheckUnderline
                && range.format.underlineColor() == QColor(Qt::red)) {
                words << block.text().mid(range.start, range.length);
            }
        }
    }
    return words;
}

void chooseCode(TfrmJailLogRecord *editor, const QString &code)
{
    const int index = editor->dblkpLogCode->findData(code);
    ASSERT_GE(index, 0) << code.toStdString();
    editor->dblkpLogCode->setCurrentIndex(index);
    emit editor->dblkpLogCode->activated(index);
}

// Ticks the first `count` inmates of the tree; answers their booking numbers.
QStringList checkInmates(TfrmLinkInmates *dialog, int count)
{
    QStringList books;
    for (QTreeWidgetItemIterator it(dialog->tree()); *it && books.size() < count; ++it) {
        if (const TInmateInfo *inmate = dialog->inmateInfo(*it)) {
            (*it)->setCheckState(0, Qt::Checked);
            books << inmate->BookNo;
        }
    }
    return books;
}

using AuditRows = std::vector<std::string>;

// Texts compared as std::string read plainly in a failure.
std::string str(const QVariant &value)
{
    return value.toString().toStdString();
}

std::string auditLine(TqvTransEventType event, const QString &note, int times)
{
    return QStringLiteral("%1 %2 x%3").arg(int(event)).arg(note).arg(times).toStdString();
}

class LogRecordEndToEnd : public MainWindowDemo
{
protected:
    void SetUp() override
    {
        MainWindowDemo::SetUp();
        jl::errorreport::setErrorReporter(&reporter);
    }

    void TearDown() override
    {
        jl::errorreport::setErrorReporter(nullptr);
        MainWindowDemo::TearDown();
    }

    // The window as the program shows it, with the program's own editor.
    TfrmJailLog &openWithEditor()
    {
        showLogRecord = [this](QWidget *owner, bool newRecord, bool watchRecord) {
            ShowJailLogRecord(owner, *jailLog, *jailCfg, *mastCfg, newRecord, watchRecord, [this] {
                if (window)
                    window->RefreshMainMenuStatusBar();
            });
        };
        TfrmJailLog &w = open(kSupervisor, kSupervisorPassword);
        EXPECT_FALSE(w.Terminated()) << ui.texts().join('\n').toStdString();
        show();
        w.setActivePage(TLogPage::Activity);
        w.UpdateActions();
        ui.clear();
        return w;
    }

    LogGridModel &activityModel(TfrmJailLog &w)
    {
        return *static_cast<LogGridModel *>(w.grdJailLog->model());
    }

    // Makes the entry the grid's current row, as the officer's click does.
    QModelIndex selectEntry(TfrmJailLog &w, const QString &number)
    {
        TQvMSQuery &view = jailLog->qryJailLog();
        EXPECT_TRUE(view.locate(QStringLiteral("JAILLOGNO"), number));
        LogGridModel &model = activityModel(w);
        // The last column: the first holds the links marker, which a press expands.
        const QModelIndex index = model.index(view.recNo() - 1, model.columnCount() - 1);
        w.grdJailLog->setCurrentIndex(index);
        w.grdJailLog->setFocus();
        return index;
    }

    // The entry's transaction-log rows: "EVENT NOTE2 xCOUNT", by event and note.
    AuditRows auditOf(const QString &number)
    {
        auto q = jailLog->dbJail().CreateDataSet();
        q->setSQLText(QStringLiteral("SELECT EVENT, NOTE2, COUNT(*) FROM JAILTRANSLOG "
                                     "WHERE KEY1 = :K GROUP BY EVENT, NOTE2 "
                                     "ORDER BY EVENT, NOTE2"));
        q->paramByName(QStringLiteral("K")).setValue(number);
        q->open();
        AuditRows rows;
        for (q->first(); !q->eof(); q->next()) {
            rows.push_back(auditLine(TqvTransEventType(q->fields(0).asInteger()),
                                     q->fields(1).asString(), q->fields(2).asInteger()));
        }
        return rows;
    }

    QVariant stored(const QString &number, const QString &column)
    {
        auto q = jailLog->dbJail().CreateDataSet();
        q->setSQLText(QStringLiteral("SELECT %1 FROM JBLOG WHERE JAILLOGNO = :N").arg(column));
        q->paramByName(QStringLiteral("N")).setValue(number);
        q->open();
        return q->isEmpty() ? QVariant() : q->fields(0).value();
    }

    QStringList linkedBooks(const QString &number)
    {
        auto q = jailLog->dbJail().CreateDataSet();
        q->setSQLText(QStringLiteral(
            "SELECT BOOKNO FROM JL_JB_XREF WHERE JAILOGNO = :N ORDER BY BOOKNO"));
        q->paramByName(QStringLiteral("N")).setValue(number);
        q->open();
        QStringList books;
        for (q->first(); !q->eof(); q->next())
            books << q->fields(0).asString();
        return books;
    }

    QTemporaryDir home;
    ScopedEnvironment configHome{"XDG_CONFIG_HOME", home.filePath("config").toUtf8()};
    ScopedEnvironment dictionary{"JL_SPELL_DICTIONARY", "/usr/share/hunspell/en_US"};
    CountingPresenter presenter;
    jl::errorreport::ErrorReporter reporter{{}, &presenter, nullptr};
};

// --- a new entry, linked and saved --------------------------------------------

struct CodeCase
{
    const char *name;
    QString code;
    int change;  // of the head count, per inmate linked
};

void PrintTo(const CodeCase &c, std::ostream *os)
{
    *os << c.name;
}

class NewEntryThroughTheWindows : public LogRecordEndToEnd,
                                  public ::testing::WithParamInterface<CodeCase>
{};

// Ins, a code, notes with a quote, SQL, non-Latin text and a misspelling, two
// inmates linked in the dialog, more notes, Save And Exit: the view shows the
// entry first with its notes and links; the database and the audit agree.
TEST_P(NewEntryThroughTheWindows, IsStoredLinkedCountedAndAuditedOnce)
{
    const CodeCase &c = GetParam();
    TfrmJailLog &w = openWithEditor();
    ASSERT_TRUE(w.actNew->isEnabled());
    const QString before =
        QStringLiteral("Inmate O'Brien recieved; said \"'; DROP TABLE JBLOG; --\"");
    const QString nonLatin = QStringLiteral(" Привет, 北京 — ok.");
    QString number;
    int shownCount = -1;
    QStringList marked;
    QStringList checked;
    QString counter;
    bool savedAfterLinking = false;
    int linkRowsShown = -1;

    ModalDriver driver;
    driver.whenModal<TfrmJailLogRecord>([&](TfrmJailLogRecord *editor) {
        number = editor->lblJailLogNo->text();
        shownCount = editor->edDBRunningCount->value();
        chooseCode(editor, c.code);
        QTest::keyClicks(editor->dbmmLogNotes, before);
        marked = markedWords(editor->dbmmLogNotes);
        driver.whenModal<TfrmLinkInmates>([&](TfrmLinkInmates *dialog) {
            checked = checkInmates(dialog, 2);
            counter = dialog->counterLabel()->text();
            QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
        });
        QTest::mouseClick(editor->btnLink, Qt::LeftButton);
        savedAfterLinking = !editor->actSaveAndExit->isEnabled();
        linkRowsShown = editor->grdJailLogRef->model()->rowCount();
        commitText(editor->dbmmLogNotes, nonLatin);
        QTest::mouseClick(editor->btnSaveAndExit, Qt::LeftButton);
    });
    QTest::keyClick(w.grdJailLog->window(), Qt::Key_Insert);
    ASSERT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(ui.texts().isEmpty()) << ui.texts().join('\n').toStdString();
    EXPECT_TRUE(presenter.reported.isEmpty()) << presenter.reported.join('\n').toStdString();

    ASSERT_FALSE(number.isEmpty());
    EXPECT_TRUE(marked.contains("recieved")) << marked.join(',').toStdString();
    EXPECT_FALSE(marked.contains("Inmate"));
    ASSERT_EQ(checked.size(), 2);
    EXPECT_EQ(str(counter), "Selected Inmate(s): 2");
    EXPECT_TRUE(savedAfterLinking) << "the link command saved the entry with its links";
    EXPECT_EQ(linkRowsShown, 2);

    // The activity view: the new entry first, its notes exactly, the links marker.
    const QString notes = before + nonLatin;
    TQvMSQuery &view = jailLog->qryJailLog();
    EXPECT_EQ(view.recNo(), 1);
    LogGridModel &model = activityModel(w);
    EXPECT_EQ(str(model.rowValue(0, "JAILLOGNO")), str(number));
    EXPECT_EQ(str(model.rowValue(0, "LOGENTRY")), str(notes));
    EXPECT_EQ(model.rowValue(0, "hasInmates").toInt(), 1);
    EXPECT_TRUE(model.data(model.index(0, model.columnOf("hasInmates")),
                           LogGridModel::ExpandableRole)
                    .toBool());

    // The database.
    EXPECT_EQ(str(stored(number, "LOGENTRY")), str(notes));
    EXPECT_EQ(str(stored(number, "LOGCODE")), str(c.code));
    checked.sort();
    EXPECT_EQ(str(linkedBooks(number).join(' ')), str(checked.join(' ')));
    EXPECT_EQ(stored(number, "RUNNINGCOUNT").toInt(), shownCount + 2 * c.change);

    // Saved before linking, and by Save And Exit: one row each, nothing else.
    EXPECT_EQ(auditOf(number),
              AuditRows{auditLine(etUpdate, "Save So Far Jail Log Record", 2)});
    // Each link once, keyed by its booking, under the entry.
    auto links = jailLog->dbJail().CreateDataSet();
    links->setSQLText(QStringLiteral("SELECT KEY1 FROM JAILTRANSLOG WHERE KEY2 = :N AND "
                                     "EVENT_TABLE = 'JL_JB_XREF' AND EVENT = :E AND "
                                     "NOTE2 = 'Link Jail Log Record' ORDER BY KEY1"));
    links->paramByName(QStringLiteral("N")).setValue(number);
    links->paramByName(QStringLiteral("E")).setValue(int(etAdd));
    links->open();
    QStringList audited;
    for (links->first(); !links->eof(); links->next())
        audited << links->fields(0).asString();
    EXPECT_EQ(str(audited.join(' ')), str(checked.join(' ')));
}

INSTANTIATE_TEST_SUITE_P(
    Each, NewEntryThroughTheWindows,
    ::testing::Values(CodeCase{"Increment", "RECEIVED", 1},
                      CodeCase{"Decrement", "RELEASED", -1},
                      CodeCase{"NoAdjustment", "MEAL", 0}),
    [](const auto &info) { return std::string(info.param.name); });

// --- an existing entry: view, edit, abandon --------------------------------------

// Each opening leaves one view row; an edit its edit and save rows; an
// abandoned change its cancel row and nothing in the entry.
TEST_F(LogRecordEndToEnd, ViewEditAndAbandonLeaveExactlyTheirAuditRows)
{
    const QString number = QStringLiteral("JLEND2E000001");
    addEntry(number, 1);
    TfrmJailLog &w = openWithEditor();
    const QString original = stored(number, "LOGENTRY").toString();
    const QString kept = original + QStringLiteral(" Rounds done at 14:00.");

    using Act = std::function<void(TfrmJailLogRecord *)>;
    const auto openAnd = [&](const char *how, const Act &act) {
        SCOPED_TRACE(how);
        QString shown;
        ModalDriver driver;
        driver.whenModal<TfrmJailLogRecord>([&](TfrmJailLogRecord *editor) {
            shown = editor->lblJailLogNo->text();
            act(editor);
        });
        const QModelIndex index = selectEntry(w, number);
        if (QLatin1String(how) == QLatin1String("double-click")) {
            // The press picks the row the double-click then opens.
            const QPoint at = w.grdJailLog->visualRect(index).center();
            QTest::mouseClick(w.grdJailLog->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(w.grdJailLog->viewport(), Qt::LeftButton, {}, at);
        } else {
            QTest::keyClick(w.grdJailLog, Qt::Key_Return);
        }
        // A window that did not open fails here, not in the next opening.
        QApplication::processEvents();
        EXPECT_EQ(str(shown), str(number));
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    };

    openAnd("enter", [](TfrmJailLogRecord *editor) {
        EXPECT_TRUE(editor->dbmmLogNotes->isReadOnly());
        EXPECT_EQ(editor->btnExit->text(), "&Close");
        QTest::mouseClick(editor->btnExit, Qt::LeftButton);
    });
    EXPECT_EQ(auditOf(number), AuditRows{auditLine(etView, "View Jail Log Record", 1)});

    openAnd("double-click", [](TfrmJailLogRecord *editor) {
        QTest::mouseClick(editor->btnEdit, Qt::LeftButton);
        typeAtEnd(editor->dbmmLogNotes, QStringLiteral(" Rounds done at 14:00."));
        QTest::mouseClick(editor->btnSaveAndExit, Qt::LeftButton);
    });
    EXPECT_EQ(str(stored(number, "LOGENTRY")), str(kept));
    EXPECT_EQ(auditOf(number), (AuditRows{auditLine(etUpdate, "Edit Jail Log Record", 1),
                                            auditLine(etUpdate, "Save So Far Jail Log Record", 1),
                                            auditLine(etView, "View Jail Log Record", 2)}));

    ui.answerButton(Button::No);
    openAnd("enter", [](TfrmJailLogRecord *editor) {
        QTest::mouseClick(editor->btnEdit, Qt::LeftButton);
        typeAtEnd(editor->dbmmLogNotes, QStringLiteral(" Not to be kept."));
        QTest::mouseClick(editor->btnExit, Qt::LeftButton);
    });
    EXPECT_EQ(str(ui.texts().join('\n')), "Do you want to save your changes?");
    EXPECT_EQ(str(stored(number, "LOGENTRY")), str(kept));
    EXPECT_EQ(auditOf(number), (AuditRows{auditLine(etUpdate, "Edit Jail Log Record", 2),
                                            auditLine(etUpdate, "Save So Far Jail Log Record", 1),
                                            auditLine(etView, "View Jail Log Record", 3),
                                            auditLine(etCancel,
                                                      "Exit without saving Jail Log Record",
                                                      1)}));
    EXPECT_TRUE(presenter.reported.isEmpty()) << presenter.reported.join('\n').toStdString();
    // The view shows what is kept.
    const int row = jailLog->qryJailLog().recNo() - 1;
    EXPECT_EQ(str(activityModel(w).rowValue(row, "LOGENTRY")), str(kept));
}

// --- the entry's lock between workstations ----------------------------------------

// Another workstation holds the entry: Edit Notes names the holder in a plain
// message and leaves the notes read-only; once that process is killed the
// same window edits and saves.
TEST_F(LogRecordEndToEnd, EditNotesIsRefusedWhileAnotherProcessHoldsTheEntry)
{
    const QString number = QStringLiteral("JLEND2E000002");
    addEntry(number, 1);
    TfrmJailLog &w = openWithEditor();
    Workstation other(paths.settingsFile, QStringLiteral("JDOE"));
    ASSERT_TRUE(other.ready());
    ASSERT_EQ(str(other.step("open " + number).left(2)), "OK");
    ASSERT_EQ(str(other.step("edit")), "OK");

    QStringList refused;
    bool readOnlyAfterRefusal = false;
    bool editableAfterKill = false;
    ModalDriver driver;
    driver.whenModal<TfrmJailLogRecord>([&](TfrmJailLogRecord *editor) {
        QTest::mouseClick(editor->btnEdit, Qt::LeftButton);
        refused = ui.texts();
        readOnlyAfterRefusal = editor->dbmmLogNotes->isReadOnly()
                               && !editor->actSaveAndExit->isEnabled()
                               && editor->actEditNotes->isEnabled();
        other.killHard();
        QTest::mouseClick(editor->btnEdit, Qt::LeftButton);
        editableAfterKill = !editor->dbmmLogNotes->isReadOnly();
        typeAtEnd(editor->dbmmLogNotes, QStringLiteral(" Checked after the lock."));
        QTest::mouseClick(editor->btnSaveAndExit, Qt::LeftButton);
    });
    selectEntry(w, number);
    QTest::keyClick(w.grdJailLog, Qt::Key_Return);
    ASSERT_EQ(QApplication::activeModalWidget(), nullptr);

    ASSERT_EQ(refused.size(), 1) << refused.join('\n').toStdString();
    const QString message = refused.first();
    EXPECT_TRUE(message.startsWith("The requested lock could not be granted."));
    for (const QString &line : {"User Name: " + jl::platform::osUserName(),
                                "Computer Name: " + jl::platform::computerName(),
                                QStringLiteral("Program Name: jaillogwriter"),
                                QStringLiteral("Table Name: JBLOG")}) {
        EXPECT_TRUE(message.contains(line)) << line.toStdString();
    }
    EXPECT_FALSE(message.contains("Procedure")) << message.toStdString();
    EXPECT_EQ(ui.prompts().first().messageKind, Kind::Error);
    EXPECT_TRUE(presenter.reported.isEmpty()) << presenter.reported.join('\n').toStdString();
    EXPECT_TRUE(readOnlyAfterRefusal);
    EXPECT_TRUE(editableAfterKill);
    EXPECT_TRUE(stored(number, "LOGENTRY").toString().endsWith(" Checked after the lock."));
    EXPECT_EQ(ui.texts().size(), 1) << ui.texts().join('\n').toStdString();
}

// --- the linking dialog and another workstation -----------------------------------

// While the officer chooses inmates, the editor's transaction is open; another
// workstation still saves an entry at once, and the officer's links follow.
TEST_F(LogRecordEndToEnd, AnotherWorkstationSavesWhileTheLinkingDialogIsOpen)
{
    const QString number = QStringLiteral("JLEND2E000003");
    const QString theirs = QStringLiteral("JLEND2E000004");
    addEntry(number, 1);
    TfrmJailLog &w = openWithEditor();

    QStringList answers;
    QStringList checked;
    ModalDriver driver;
    driver.whenModal<TfrmJailLogRecord>([&](TfrmJailLogRecord *editor) {
        driver.whenModal<TfrmLinkInmates>([&](TfrmLinkInmates *dialog) {
            // No busy wait: any lock held here fails the writer's step at once.
            Workstation other(paths.settingsFile, QStringLiteral("JDOE"), 0);
            answers << (other.ready() ? "READY" : "NOT READY");
            for (const QString &step : {QStringLiteral("begin"), "new " + theirs,
                                        QStringLiteral("post"), QStringLiteral("commit")})
                answers << other.step(step);
            checked = checkInmates(dialog, 1);
            QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
        });
        QTest::mouseClick(editor->btnLink, Qt::LeftButton);
        QTest::mouseClick(editor->btnExit, Qt::LeftButton);
    });
    selectEntry(w, number);
    QTest::keyClick(w.grdJailLog, Qt::Key_Return);
    ASSERT_EQ(QApplication::activeModalWidget(), nullptr);

    EXPECT_EQ(str(answers.join(' ')), "READY OK OK OK OK");
    EXPECT_EQ(str(stored(theirs, "OFFICER")), "WRITER");
    EXPECT_EQ(str(linkedBooks(number).join(' ')), str(checked.join(' ')));
    EXPECT_TRUE(ui.texts().isEmpty()) << ui.texts().join('\n').toStdString();
    EXPECT_TRUE(presenter.reported.isEmpty()) << presenter.reported.join('\n').toStdString();
}

} // namespace
