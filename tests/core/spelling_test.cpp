#include "core/spelling/personalwordlist.h"
#include "core/spelling/spellchecker.h"
#include "core/spelling/spelltokenizer.h"
#include "db/errors.h"
#include "support/printers.h"
#include "support/scopedenvironment.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The officer's configuration folder is a fresh one for each test.
class SpellingTest : public ::testing::Test
{
protected:
    QTemporaryDir home;
    ScopedEnvironment configHome{"XDG_CONFIG_HOME", home.filePath("config").toUtf8()};
    ScopedEnvironment dictionary{"JL_SPELL_DICTIONARY", "/usr/share/hunspell/en_US"};

    // Every file below the temporary home, relative to it.
    QStringList filesUnderHome() const
    {
        QStringList files;
        QDirIterator it(home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(QDir(home.path()).relativeFilePath(it.next()));
        return files;
    }
};

QStringList wordsOf(const QString &text)
{
    QStringList words;
    for (const TSpellToken &token : spellTokens(text)) {
        EXPECT_EQ(text.mid(token.start, token.length).replace(u'\u2019', u'\''), token.word)
            << "the token's range in \"" << text.toStdString() << "\"";
        words.append(token.word);
    }
    return words;
}

TEST(SpellTokens, TakeWordsAndLeaveOutWhatIsNoWord)
{
    const struct
    {
        QString text;
        QStringList words;
    } table[] = {
        {"The inmate refused lunch.", {"The", "inmate", "refused", "lunch"}},
        {"don't officer's", {"don't", "officer's"}},
        {"don\u2019t", {"don't"}},
        {"'quoted' officers'", {"quoted", "officers"}},
        {"cell 12 at 14:30, 3rd time", {"cell", "at", "time"}},
        {"booking MC26JBN000123 moved", {"booking", "moved"}},
        {"DOC and SGT Smith; I saw", {"and", "Smith", "I", "saw"}},
        {"mail jsmith@example.org or https://example.org/a or www.example.org now",
         {"mail", "or", "or", "now"}},
        {"(see http://x.y/z). Done", {"see", "Done"}},
        {"Привет мир and 北京 with Müller", {"and", "with", "Müller"}},
        {"some_name x-ray", {"x", "ray"}},
        {"", {}},
        {"\u2019\u2019 ' - ...", {}},
    };
    for (const auto &row : table)
        EXPECT_EQ(wordsOf(row.text), row.words) << row.text.toStdString();
}

TEST(SpellTokens, SurrogatesAndLoneMarksAreNoTrouble)
{
    const QString text = QString::fromUtf8("ok \xF0\x9F\x98\x80 word\xF0\x9F\x98\x80s ")
                         + QChar(0xD800) + QStringLiteral(" end") + QChar(0x0301);
    EXPECT_EQ(wordsOf(text), (QStringList{"ok", "word", "s", "end\u0301"}));
}

TEST_F(SpellingTest, TheRealDictionaryKnowsEnglishWords)
{
    TSpellChecker checker(QStringLiteral("JSMITH"));
    ASSERT_TRUE(checker.available()) << checker.unavailableMessage().toStdString();
    const struct
    {
        const char *word;
        bool correct;
    } table[] = {
        {"officer", true}, {"inmate", true}, {"The", true}, {"don't", true},
        {"officer's", true}, {"naive", true}, {"naïve", false}, {"recieved", false},
        {"inmte", false}, {"Teh", false}, {"xqzv", false}, {"I", true}, {"Müllerx", false},
    };
    for (const auto &row : table) {
        EXPECT_EQ(checker.isCorrect(QString::fromUtf8(row.word)), row.correct) << row.word;
        // Asked again, the cache answers the same.
        EXPECT_EQ(checker.isCorrect(QString::fromUtf8(row.word)), row.correct) << row.word;
    }
    EXPECT_EQ(checker.cachedWords(), qsizetype(std::size(table)));
}

TEST_F(SpellingTest, SuggestionsComeBackAsTheyWereWritten)
{
    TSpellChecker checker(QStringLiteral("JSMITH"));
    EXPECT_TRUE(checker.suggestions(QStringLiteral("recieved")).contains("received"));
    EXPECT_TRUE(checker.suggestions(QStringLiteral("naïve")).contains(QString("naive")));
    EXPECT_TRUE(checker.suggestions(QString()).isEmpty());
    // Non-Latin text asked for directly: no crash, nothing garbled.
    for (const QString &suggestion : checker.suggestions(QStringLiteral("Привет")))
        EXPECT_FALSE(suggestion.contains(QChar::ReplacementCharacter));
}

TEST_F(SpellingTest, IgnoreLastsForTheCheckerOnly)
{
    TSpellChecker checker(QStringLiteral("JSMITH"));
    int accepted = 0;
    QObject::connect(&checker, &TSpellChecker::wordsAccepted, [&] { ++accepted; });
    ASSERT_FALSE(checker.isCorrect(QStringLiteral("Krzyzewski")));
    checker.ignoreForSession(QStringLiteral("Krzyzewski"));
    EXPECT_TRUE(checker.isCorrect(QStringLiteral("Krzyzewski")));
    EXPECT_EQ(accepted, 1);
    EXPECT_TRUE(filesUnderHome().isEmpty());

    TSpellChecker later(QStringLiteral("JSMITH"));
    EXPECT_FALSE(later.isCorrect(QStringLiteral("Krzyzewski")));
}

TEST_F(SpellingTest, AddedWordsAreKeptForTheLoginAndLoadedByTheNextChecker)
{
    {
        TSpellChecker checker(QStringLiteral("jsmith "));
        ASSERT_FALSE(checker.isCorrect(QStringLiteral("Krzyzewski")));
        checker.addToPersonal(QStringLiteral("Krzyzewski"));
        checker.addToPersonal(QStringLiteral("Ōtsuka"));
        checker.addToPersonal(QStringLiteral("Krzyzewski"));
        EXPECT_TRUE(checker.isCorrect(QStringLiteral("Krzyzewski")));
        EXPECT_TRUE(checker.isCorrect(QStringLiteral("KRZYZEWSKI")));
    }
    EXPECT_EQ(filesUnderHome(), QStringList{"config/Tessaryn.CFG/JSMITH.dic"});
    QFile file(home.filePath("config/Tessaryn.CFG/JSMITH.dic"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()), QStringLiteral("Krzyzewski\nŌtsuka\n"));

    TSpellChecker next(QStringLiteral("JSMITH"));
    EXPECT_TRUE(next.isCorrect(QStringLiteral("Krzyzewski")));
    EXPECT_TRUE(next.isCorrect(QStringLiteral("Ōtsuka")));
    TSpellChecker otherOfficer(QStringLiteral("ABROWN"));
    EXPECT_FALSE(otherOfficer.isCorrect(QStringLiteral("Krzyzewski")));
}

TEST_F(SpellingTest, NoLoginNameLeadsOutOfTheConfigurationFolder)
{
    const QString folder = home.filePath("config/Tessaryn.CFG");
    const char *names[] = {
        "../../escaped", "..", ".", "a/b", "/etc/passwd", "..\\..\\x", "%2e%2e%2fx",
        "~root", ".hidden", "Jöns Ünal", "name\nline",
    };
    QSet<QString> files;
    for (const char *name : names) {
        const QString file = TPersonalWordList::fileFor(QString::fromUtf8(name));
        ASSERT_FALSE(file.isEmpty()) << name;
        EXPECT_EQ(QFileInfo(file).absolutePath(), folder) << name;
        EXPECT_FALSE(QFileInfo(file).fileName().startsWith(u'.')) << name;
        files.insert(file);

        TSpellChecker checker(QString::fromUtf8(name));
        checker.addToPersonal(QStringLiteral("Krzyzewski"));
    }
    EXPECT_EQ(files.size(), qsizetype(std::size(names))) << "two names share one list";
    for (const QString &file : filesUnderHome())
        EXPECT_TRUE(file.startsWith("config/Tessaryn.CFG/")) << file.toStdString();
    EXPECT_EQ(filesUnderHome().size(), qsizetype(std::size(names)));
}

TEST_F(SpellingTest, AnEmptyOrHugeLoginNameHasNoList)
{
    for (const QString &name : {QString(), QStringLiteral("   "), QString(300, u'x')}) {
        EXPECT_TRUE(TPersonalWordList::fileFor(name).isEmpty());
        TSpellChecker checker(name);
        EXPECT_TRUE(checker.available());
        EXPECT_THROW(checker.addToPersonal(QStringLiteral("Krzyzewski")), EConfigurationError);
    }
    EXPECT_TRUE(filesUnderHome().isEmpty());
}

TEST_F(SpellingTest, AListThatCannotBeWrittenSaysWhere)
{
    // A file where the folder should be.
    QDir().mkpath(home.filePath("config"));
    QFile blocker(home.filePath("config/Tessaryn.CFG"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    TSpellChecker checker(QStringLiteral("JSMITH"));
    try {
        checker.addToPersonal(QStringLiteral("Krzyzewski"));
        FAIL() << "no error";
    } catch (const EConfigurationError &error) {
        EXPECT_TRUE(error.message().contains("JSMITH.dic")) << error.message().toStdString();
    }
    EXPECT_FALSE(checker.isCorrect(QStringLiteral("Krzyzewski")));
}

TEST_F(SpellingTest, WithoutADictionaryNothingIsMarkedAndTheMessageSaysWhy)
{
    const QString missing = home.filePath("nowhere/en_US");
    for (const QString &dictionary : {missing, QString()}) {
        ScopedEnvironment none("JL_SPELL_DICTIONARY", missing.toUtf8());
        TSpellChecker checker(QStringLiteral("JSMITH"), dictionary);
        EXPECT_FALSE(checker.available());
        EXPECT_EQ(checker.unavailableMessage(),
                  "Spell checking is not available: no dictionary is installed "
                  "(hunspell-en-us).");
        EXPECT_TRUE(checker.isCorrect(QStringLiteral("recieved")));
        EXPECT_TRUE(checker.suggestions(QStringLiteral("recieved")).isEmpty());
    }
}

TEST_F(SpellingTest, ALatin1DictionaryTakesAndGivesBackAccentedWords)
{
    QDir().mkpath(home.filePath("dict"));
    QFile aff(home.filePath("dict/tiny.aff"));
    ASSERT_TRUE(aff.open(QIODevice::WriteOnly));
    aff.write("SET ISO8859-1\nTRY aeiouéèrnst\n");
    aff.close();
    QFile dic(home.filePath("dict/tiny.dic"));
    ASSERT_TRUE(dic.open(QIODevice::WriteOnly));
    dic.write(QString("3\ncafé\nrésumé\nstreet\n").toLatin1());
    dic.close();

    TSpellChecker checker(QStringLiteral("JSMITH"), home.filePath("dict/tiny"));
    ASSERT_TRUE(checker.available()) << checker.unavailableMessage().toStdString();
    EXPECT_TRUE(checker.isCorrect(QStringLiteral("café")));
    EXPECT_TRUE(checker.isCorrect(QStringLiteral("résumé")));
    EXPECT_FALSE(checker.isCorrect(QStringLiteral("cafe")));
    // Not writable in the dictionary's character set: unknown, not garbled.
    EXPECT_FALSE(checker.isCorrect(QStringLiteral("caféő")));
    EXPECT_TRUE(checker.suggestions(QStringLiteral("cafe")).contains(QStringLiteral("café")));
    checker.addToPersonal(QStringLiteral("Łódź"));
    EXPECT_TRUE(checker.isCorrect(QStringLiteral("Łódź")));
    TSpellChecker next(QStringLiteral("JSMITH"), home.filePath("dict/tiny"));
    EXPECT_TRUE(next.isCorrect(QStringLiteral("Łódź")));
}

} // namespace
