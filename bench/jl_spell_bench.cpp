// Timings of the notes' live spelling with the real en_US dictionary: marking
// a 5,000-word note with a fresh checker and with a warm one, and the work one
// keystroke costs in that note. Run: build/bench/jl_spell_bench

#include "core/spelling/spellchecker.h"
#include "core/spelling/spelltokenizer.h"
#include "gui/spelling/livespelling.h"
#include "gui/spelling/spellhighlighter.h"

#include <QApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <benchmark/benchmark.h>

namespace {

constexpr int kWords = 5000;

const char *const kCommon[] = {
    "the", "inmate", "officer", "was", "observed", "in", "his", "cell", "at", "during",
    "count", "and", "refused", "to", "comply", "with", "orders", "given", "by", "staff",
    "medical", "called", "responded", "escorted", "housing", "unit", "without", "incident",
    "lunch", "served", "dinner", "breakfast", "recreation", "yard", "returned", "property",
    "searched", "contraband", "found", "under", "mattress", "report", "written", "supervisor",
    "notified", "shift", "change", "visitor", "attorney", "phone", "call", "placed", "on",
    "watch", "checks", "completed", "every", "minutes", "no", "issues", "noted", "door",
    "secured", "don't", "officer's", "Sgt.", "Smith", "Johnson", "he", "she", "they",
};
const char *const kMisspelt[] = {
    "recieved", "inmte", "offcer", "seperate", "occured", "sheduled", "teh", "mattres",
};

// A note as an officer writes it: common words, a misspelling every 25
// words, counts, times and booking numbers. distinct: 5,000 different words
// taken from the dictionary instead, so a cold cache misses on every word.
QString note(bool distinct)
{
    QStringList dictionaryWords;
    if (distinct) {
        QFile dic(QStringLiteral("/usr/share/hunspell/en_US.dic"));
        if (dic.open(QIODevice::ReadOnly)) {
            const QStringList lines = QString::fromUtf8(dic.readAll()).split(u'\n');
            for (qsizetype i = 1; i < lines.size() && dictionaryWords.size() < kWords;
                 i += 9) {
                const QString word = lines[i].section(u'/', 0, 0);
                if (!word.isEmpty())
                    dictionaryWords.append(word);
            }
        }
    }
    QRandomGenerator random(11);
    const auto pick = [&random](const auto &list) {
        return QString::fromLatin1(list[random.bounded(int(std::size(list)))]);
    };
    QStringList words;
    for (int i = 0; i < kWords; ++i) {
        if (i % 25 == 24)
            words.append(pick(kMisspelt));
        else if (i % 40 == 39)
            words.append(QStringLiteral("MC26JBN%1").arg(random.bounded(999999), 6, 10, QChar(u'0')));
        else if (i % 33 == 32)
            words.append(QString::number(random.bounded(2400)));
        else if (distinct && i < dictionaryWords.size())
            words.append(dictionaryWords[i]);
        else
            words.append(pick(kCommon));
    }
    return words.join(u' ') + u'.';
}

struct Home
{
    Home() { qputenv("XDG_CONFIG_HOME", dir.filePath("config").toUtf8()); }
    QTemporaryDir dir;
};

std::shared_ptr<TSpellChecker> freshChecker()
{
    static Home home;
    return std::make_shared<TSpellChecker>(QStringLiteral("BENCH"));
}

void BM_LoadDictionary(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(freshChecker());
}
BENCHMARK(BM_LoadDictionary)->Unit(benchmark::kMillisecond);

// The spelling alone: the note's words looked up by a fresh checker, no
// document. range(0): 1 for 5,000 distinct words.
void BM_CheckNoteColdCache(benchmark::State &state)
{
    const QString text = note(state.range(0) != 0);
    std::shared_ptr<TSpellChecker> checker;
    for (auto _ : state) {
        state.PauseTiming();
        checker.reset();  // freeing a dictionary is no part of checking
        checker = freshChecker();
        state.ResumeTiming();
        int unknown = 0;
        for (const TSpellToken &token : spellTokens(text))
            unknown += checker->isCorrect(token.word) ? 0 : 1;
        benchmark::DoNotOptimize(unknown);
    }
}
BENCHMARK(BM_CheckNoteColdCache)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Marks the whole note as one paragraph (the worst case: Qt re-marks per
// paragraph). range(0): 1 for 5,000 distinct words.
void BM_MarkNoteColdCache(benchmark::State &state)
{
    const QString text = note(state.range(0) != 0);
    std::shared_ptr<TSpellChecker> checker;
    std::unique_ptr<QTextDocument> document;
    for (auto _ : state) {
        state.PauseTiming();
        document.reset();
        checker.reset();
        checker = freshChecker();
        document = std::make_unique<QTextDocument>();
        document->setPlainText(text);
        auto *highlighter = new TSpellHighlighter(document.get(), checker);
        state.ResumeTiming();
        highlighter->rehighlight();
    }
    document.reset();
}
BENCHMARK(BM_MarkNoteColdCache)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_MarkNoteWarmCache(benchmark::State &state)
{
    const QString text = note(state.range(0) != 0);
    auto checker = freshChecker();
    QTextDocument document;
    document.setPlainText(text);
    TSpellHighlighter highlighter(&document, checker);
    highlighter.rehighlight();
    for (auto _ : state)
        highlighter.rehighlight();
}
BENCHMARK(BM_MarkNoteWarmCache)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One character typed in the middle of the note in a notes control, with and
// without live spelling (range(0)), so the spelling's share shows; the note
// as one paragraph or as paragraphs of 100 words (range(1)).
void BM_KeystrokeInNote(benchmark::State &state)
{
    QString text = note(false);
    if (state.range(1) > 1) {
        QStringList words = text.split(u' ');
        for (qsizetype i = 100; i < words.size(); i += 100)
            words[i].prepend(u'\n');
        text = words.join(u' ');
    }
    QTextEdit notes;
    notes.resize(900, 500);
    notes.show();
    notes.setPlainText(text);
    std::unique_ptr<TLiveSpelling> spelling;
    if (state.range(0)) {
        spelling = std::make_unique<TLiveSpelling>(&notes, freshChecker());
        spelling->attach();
    }
    QApplication::processEvents();
    const int middle = notes.document()->characterCount() / 2;
    bool typed = false;
    for (auto _ : state) {
        QTextCursor cursor(notes.document());
        if (typed) {
            cursor.setPosition(middle + 1);
            cursor.deletePreviousChar();
        } else {
            cursor.setPosition(middle);
            cursor.insertText(QStringLiteral("x"));
        }
        typed = !typed;
    }
    spelling.reset();
}
BENCHMARK(BM_KeystrokeInNote)
    ->ArgsProduct({{0, 1}, {1, 50}})
    ->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
