// Live spelling of a notes control with the real en_US dictionary: the red
// marks, the context menu, and the spelling dialog's walk over the text.

#include "gui/spelling/livespelling.h"
#include "gui/spelling/spellcheckdialog.h"
#include "gui/spelling/spellcheckrun.h"
#include "gui/spelling/spellhighlighter.h"

#include "core/spelling/spellchecker.h"
#include "core/ui/recordinginteraction.h"
#include "modaldriver.h"
#include "support/printers.h"
#include "support/scopedenvironment.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace {

// Fixture: a temporary config home, the system en_US dictionary chosen through the environment, a
// recording interaction that captures messages instead of showing them, and one checker shared by
// the tests. Members are built in declaration order, so the checker is created only after both
// environment variables are set.
class LiveSpellingTest : public ::testing::Test
{
protected:
    QTemporaryDir home;
    ScopedEnvironment configHome{"XDG_CONFIG_HOME", home.filePath("config").toUtf8()};
    ScopedEnvironment dictionary{"JL_SPELL_DICTIONARY", "/usr/share/hunspell/en_US"};
    ScopedRecordingInteraction interaction;
    std::shared_ptr<TSpellChecker> checker = std::make_shared<TSpellChecker>("JSMITH");
    QTextEdit notes;

    // A fatal assertion in SetUp skips the test body, so no test runs against a missing
    // dictionary.
    void SetUp() override { ASSERT_TRUE(checker->available()); }

    // The texts the highlighter underlines, in document order.
    QStringList marked()
    {
        QApplication::processEvents();  // the first marking is queued
        QStringList words;
        const QString text = notes.toPlainText();
        for (QTextBlock block = notes.document()->begin(); block.isValid();
             block = block.next()) {
            // Format ranges are relative to their block, so the word is cut from the block's own
            // text. Only red spell-check underlines count, so any other formatting is not reported
            // as a mark.
            for (const QTextLayout::FormatRange &range : block.layout()->formats()) {
                if (range.format.underlineStyle() == QTextCharFormat::SpellCheckUnderline
                    && range.format.underlineColor() == QColor(Qt::red)) {
                    words.append(block.text().mid(range.start, range.length));
                }
            }
        }
        return words;
    }

    void type(int position, const QString &text)
    {
        // Inserts through a cursor at an absolute document position, so the change arrives as an
        // edit inside the document rather than as a whole new text.
        QTextCursor cursor(notes.document());
        cursor.setPosition(position);
        cursor.insertText(text);
    }
};

TEST_F(LiveSpellingTest, MarksExactlyTheUnknownWords)
{
    // Each row pairs a text with the words expected to be marked, in order. Times, codes,
    // possessives, contractions, non-Latin script, several blocks with an empty one, and mail and
    // web addresses must stay unmarked.
    const struct
    {
        QString text;
        QStringList marked;
    } table[] = {
        {"The inmate recieved his lunch at 12:30.", {"recieved"}},
        {"Teh officer's report on MC26JBN000123 for DOC; don't worry.", {"Teh"}},
        {"Привет мир, 北京: the inmte said so.", {"inmte"}},
        {"Line one is fine.\nSecnd line\n\nthe thrid", {"Secnd", "thrid"}},
        {"mail jsmith@exampel.org or www.exampel.org, not exampel", {"exampel"}},
        {"All good here.", {}},
        {"", {}},
    };
    TLiveSpelling spelling(&notes, checker);
    spelling.attach();
    // One attached spelling is reused for every row, so each setPlainText must re-mark the text
    // from scratch. The second check proves that marking never changes the text.
    for (const auto &row : table) {
        notes.setPlainText(row.text);
        EXPECT_EQ(marked(), row.marked) << row.text.toStdString();
        EXPECT_EQ(notes.toPlainText(), row.text);
    }
}

TEST_F(LiveSpellingTest, TypingMarksAndUnmarksTheWordBeingWritten)
{
    TLiveSpelling spelling(&notes, checker);
    spelling.attach();
    notes.setPlainText(QStringLiteral("The inmate ate."));
    EXPECT_EQ(marked(), QStringList());
    // Position 4 is just after "The ", so each insertion goes before the last one: "The quiet
    // inmate ate." then "The vrey quiet inmate ate.".
    type(4, QStringLiteral("quiet "));
    type(4, QStringLiteral("vrey "));
    EXPECT_EQ(notes.toPlainText(), QStringLiteral("The vrey quiet inmate ate."));
    EXPECT_EQ(marked(), QStringList{"vrey"});

    // In "The vrey" the v is at 4, so the range 5 to 7 selects "re". Replacing it with "er" gives
    // "very", and that edit alone must remove the mark.
    QTextCursor fix(notes.document());
    fix.setPosition(5);
    fix.setPosition(7, QTextCursor::KeepAnchor);
    fix.insertText(QStringLiteral("er"));
    EXPECT_EQ(marked(), QStringList());
}

TEST_F(LiveSpellingTest, IgnoringOrAddingAWordTakesItsMarksAway)
{
    TLiveSpelling spelling(&notes, checker);
    spelling.attach();
    notes.setPlainText(QStringLiteral("Krzyzewski met Oyelaran.\nKrzyzewski left."));
    EXPECT_EQ(marked(), (QStringList{"Krzyzewski", "Oyelaran", "Krzyzewski"}));
    // Neither call touches the text, yet the marks must update. Both occurrences of the ignored
    // name go at once.
    checker->ignoreForSession(QStringLiteral("Krzyzewski"));
    EXPECT_EQ(marked(), QStringList{"Oyelaran"});
    checker->addToPersonal(QStringLiteral("Oyelaran"));
    EXPECT_EQ(marked(), QStringList());
}

TEST_F(LiveSpellingTest, TheDialogWalksEveryUnknownWordAndActsOnEachDecision)
{
    // There are two "inmte", a capitalised "Teh" and a lower-case "teh", and one name, so the walk
    // meets five unknown words in document order.
    notes.setPlainText(QStringLiteral("Teh inmte said teh word.\nThe Oyelaran inmte ate."));
    TSpellCheckRun run(notes.document(), *checker);
    ASSERT_TRUE(run.findNext());
    TfrmSpellCheck dialog(run, false);
    const auto current = [&] { return run.word(); };

    EXPECT_EQ(current(), "Teh");
    EXPECT_TRUE(dialog.lblContext->text().contains("<font color=\"red\">Teh</font>"));
    // The change-to field starts as the first suggestion.
    EXPECT_EQ(dialog.edtChangeTo->text(), dialog.lstSuggestions->item(0)->text());
    dialog.edtChangeTo->setText(QStringLiteral("The"));
    dialog.btnReplace->click();

    EXPECT_EQ(current(), "inmte");
    // The context now shows the replacement "The" before the bolded current word.
    EXPECT_TRUE(dialog.lblContext->text().startsWith("The <b>"));
    dialog.btnIgnore->click();  // this once: the second one stops again

    EXPECT_EQ(current(), "teh");
    const QList<QListWidgetItem *> the = dialog.lstSuggestions->findItems("the", Qt::MatchExactly);
    ASSERT_EQ(the.size(), 1);
    // Choosing a suggestion copies it into the change-to field.
    dialog.lstSuggestions->setCurrentItem(the.first());
    EXPECT_EQ(dialog.edtChangeTo->text(), "the");
    dialog.btnReplace->click();

    EXPECT_EQ(current(), "Oyelaran");
    // Adding to the dictionary moves on to the second "inmte", which was skipped only once
    // earlier.
    dialog.btnAdd->click();

    EXPECT_EQ(current(), "inmte");
    dialog.btnIgnoreAll->click();

    EXPECT_FALSE(run.hasWord());
    // Ignore All on the last word ends the walk and accepts the dialog. Only the two Replace
    // clicks are counted as replacements.
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(run.replacements(), 2);
    EXPECT_EQ(notes.toPlainText(),
              QStringLiteral("The inmte said the word.\nThe Oyelaran inmte ate."));
    EXPECT_TRUE(checker->isCorrect(QStringLiteral("inmte")));
    // A fresh checker for the same user reads the personal dictionary from the temporary config
    // home. It knows the added word but not the session-ignored one.
    EXPECT_TRUE(TSpellChecker("JSMITH").isCorrect(QStringLiteral("Oyelaran")));
    EXPECT_FALSE(TSpellChecker("JSMITH").isCorrect(QStringLiteral("inmte")));
}

TEST_F(LiveSpellingTest, AReplacementLongerOrShorterKeepsTheWalkInStep)
{
    // Replacements change the length by +4 ("bigg" to "very big"), +1, +1 and −2. The walk must
    // still find each next word at its shifted position.
    notes.setPlainText(QStringLiteral("a bigg cel and a smal cel."));
    TSpellCheckRun run(notes.document(), *checker);
    const QStringList replacements{"very big", "cell", "small", "c"};
    QStringList seen;
    for (const QString &with : replacements) {
        ASSERT_TRUE(run.findNext());
        seen.append(run.word());
        run.replace(with);
    }
    // "c" is a word of its own letter, so the walk ends.
    EXPECT_FALSE(run.findNext());
    EXPECT_EQ(seen, (QStringList{"bigg", "cel", "smal", "cel"}));
    EXPECT_EQ(notes.toPlainText(), QStringLiteral("a very big cell and a small c."));
}

TEST_F(LiveSpellingTest, CheckDialogEndsWithTheCompletionMessageOnlyWhenWalkedThrough)
{
    TLiveSpelling spelling(&notes, checker);
    spelling.attach();
    const QString complete = QStringLiteral("The spelling check is complete.");

    notes.setPlainText(QStringLiteral("All good here."));
    // With nothing to correct, the dialog is never driven, and only the completion message is
    // recorded.
    spelling.checkDialog(nullptr);
    EXPECT_EQ(interaction.texts(), QStringList{complete});
    interaction.clear();

    notes.setPlainText(QStringLiteral("Teh end."));
    ModalDriver driver;
    // Closing before the walk ends records no message and leaves the text as it was.
    driver.whenModal<TfrmSpellCheck>([](TfrmSpellCheck *dialog) { dialog->btnClose->click(); });
    spelling.checkDialog(nullptr);
    EXPECT_EQ(interaction.texts(), QStringList());
    EXPECT_EQ(notes.toPlainText(), QStringLiteral("Teh end."));

    driver.whenModal<TfrmSpellCheck>([](TfrmSpellCheck *dialog) {
        dialog->edtChangeTo->setText(QStringLiteral("The"));
        dialog->btnReplace->click();
    });
    spelling.checkDialog(nullptr);
    EXPECT_EQ(interaction.texts(), QStringList{complete});
    EXPECT_EQ(notes.toPlainText(), QStringLiteral("The end."));
}

TEST_F(LiveSpellingTest, ReadOnlyNotesCannotBeChangedByTheDialog)
{
    // This test never attaches live spelling; only the dialog run is used.
    notes.setPlainText(QStringLiteral("Teh end."));
    notes.setReadOnly(true);
    TLiveSpelling spelling(&notes, checker);
    ModalDriver driver;
    driver.whenModal<TfrmSpellCheck>([](TfrmSpellCheck *dialog) {
        EXPECT_FALSE(dialog->btnReplace->isEnabled());
        // The replace slot is called directly, past the disabled button, and the text must still
        // stay unchanged.
        dialog->replaceWord();
        dialog->btnIgnore->click();
    });
    spelling.checkDialog(nullptr);
    EXPECT_EQ(notes.toPlainText(), QStringLiteral("Teh end."));
}

TEST_F(LiveSpellingTest, AFailedAddSaysWhyAndStaysOnTheWord)
{
    // An empty file is put in the config directory first. The test expects the add to fail with an
    // error naming the user's .dic file, and the run to stay on the word.
    QDir().mkpath(home.filePath("config"));
    QFile blocker(home.filePath("config/Tessaryn.CFG"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    notes.setPlainText(QStringLiteral("Oyelaran came."));
    TSpellCheckRun run(notes.document(), *checker);
    ASSERT_TRUE(run.findNext());
    TfrmSpellCheck dialog(run, false);
    dialog.btnAdd->click();
    ASSERT_EQ(interaction.prompts().size(), 1);
    EXPECT_EQ(interaction.prompts().first().messageKind, UserInteraction::MessageKind::Error);
    EXPECT_TRUE(interaction.texts().first().contains("JSMITH.dic"));
    EXPECT_EQ(run.word(), "Oyelaran");
}

TEST_F(LiveSpellingTest, TheContextMenuOffersSuggestionsForAMarkedWord)
{
    TLiveSpelling spelling(&notes, checker);
    spelling.attach();
    // The editor is shown at a real size so cursorRect maps document positions to points on the
    // widget.
    notes.resize(400, 200);
    notes.show();
    notes.setPlainText(QStringLiteral("The inmate recieved lunch."));
    QTextCursor onWord(notes.document());
    // Position 14 falls inside "recieved", which spans positions 11 to 18.
    onWord.setPosition(14);
    const QPoint position = notes.cursorRect(onWord).center();

    std::unique_ptr<QMenu> menu(spelling.createContextMenu(position));
    QStringList captions;
    for (QAction *action : menu->actions())
        captions.append(action->text());
    ASSERT_TRUE(captions.contains("received")) << captions.join(", ").toStdString();
    // Suggestions and Ignore All must come before Add to Dictionary.
    EXPECT_LT(captions.indexOf("received"), captions.indexOf("Add to Dictionary"));
    EXPECT_LT(captions.indexOf("Ignore All"), captions.indexOf("Add to Dictionary"));
    menu->actions().at(captions.indexOf("received"))->trigger();
    EXPECT_EQ(notes.toPlainText(), QStringLiteral("The inmate received lunch."));

    // Position 6 is inside "inmate", a known word, so its menu must offer no Add.
    onWord.setPosition(6);
    std::unique_ptr<QMenu> plain(spelling.createContextMenu(notes.cursorRect(onWord).center()));
    for (QAction *action : plain->actions())
        EXPECT_NE(action->text(), "Add to Dictionary");
}

TEST_F(LiveSpellingTest, WithoutADictionaryTheEditorWorksAndTheDialogSaysWhy)
{
    // Overrides the fixture's dictionary with a path that does not exist, for this test only.
    ScopedEnvironment none("JL_SPELL_DICTIONARY", home.filePath("none/en_US").toUtf8());
    QTextEdit plain;
    TLiveSpelling *spelling = TLiveSpelling::of(&plain, QStringLiteral("JSMITH"));
    // of() returns the same instance for the same editor.
    EXPECT_EQ(TLiveSpelling::of(&plain, QStringLiteral("JSMITH")), spelling);
    EXPECT_FALSE(spelling->available());
    plain.setPlainText(QStringLiteral("Teh recieved text."));
    QApplication::processEvents();
    // Even after queued events run, the first block has no formats, so nothing is marked.
    EXPECT_TRUE(plain.document()->begin().layout()->formats().isEmpty());

    spelling->checkDialog(nullptr);
    EXPECT_EQ(interaction.texts(),
              QStringList{"Spell checking is not available: no dictionary is installed "
                          "(hunspell-en-us)."});
    EXPECT_EQ(plain.toPlainText(), QStringLiteral("Teh recieved text."));
    std::unique_ptr<QMenu> menu(spelling->createContextMenu(QPoint(1, 1)));
    // The menu is still built and not empty when spelling is unavailable.
    EXPECT_FALSE(menu->actions().isEmpty());
}

} // namespace
