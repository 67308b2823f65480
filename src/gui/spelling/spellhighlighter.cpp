#include "spellhighlighter.h"

#include "core/spelling/spellchecker.h"
#include "core/spelling/spelltokenizer.h"

TSpellHighlighter::TSpellHighlighter(QTextDocument *document,
                                     std::shared_ptr<TSpellChecker> checker)
    : QSyntaxHighlighter(document)
    , m_checker(std::move(checker))
    , m_misspelt(misspeltFormat())
{
    connect(m_checker.get(), &TSpellChecker::wordsAccepted, this,
            &TSpellHighlighter::rehighlight);
}

QTextCharFormat TSpellHighlighter::misspeltFormat()
{
    QTextCharFormat format;
    format.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
    format.setUnderlineColor(Qt::red);
    return format;
}

void TSpellHighlighter::highlightBlock(const QString &text)
{
    if (!m_checker->available())
        return;
    for (const TSpellToken &token : spellTokens(text)) {
        if (!m_checker->isCorrect(token.word))
            setFormat(int(token.start), int(token.length), m_misspelt);
    }
}
