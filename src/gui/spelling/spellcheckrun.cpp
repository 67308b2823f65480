#include "spellcheckrun.h"

#include "core/spelling/spellchecker.h"
#include "core/spelling/spelltokenizer.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

TSpellCheckRun::TSpellCheckRun(QTextDocument *document, TSpellChecker &checker)
    : m_document(document)
    , m_checker(checker)
{}

bool TSpellCheckRun::findNext()
{
    m_length = 0;
    m_word.clear();
    for (QTextBlock block = m_document->findBlock(m_position); block.isValid();
         block = block.next()) {
        const int blockStart = block.position();
        for (const TSpellToken &token : spellTokens(block.text())) {
            const int start = blockStart + int(token.start);
            if (start < m_position || m_checker.isCorrect(token.word))
                continue;
            m_start = start;
            m_length = int(token.length);
            m_word = token.word;
            return true;
        }
    }
    m_position = m_document->characterCount();
    return false;
}

QStringList TSpellCheckRun::context(int characters) const
{
    if (!hasWord())
        return {};
    const QTextBlock block = m_document->findBlock(m_start);
    const QString text = block.text();
    const int start = m_start - block.position();
    const int before = qMax(0, start - characters);
    const int after = start + m_length;
    return {text.mid(before, start - before), text.mid(start, m_length),
            text.mid(after, characters)};
}

QStringList TSpellCheckRun::suggestions() const
{
    return hasWord() ? m_checker.suggestions(m_word) : QStringList();
}

void TSpellCheckRun::replace(const QString &with)
{
    if (!hasWord())
        return;
    QTextCursor cursor(m_document);
    cursor.setPosition(m_start);
    cursor.setPosition(m_start + m_length, QTextCursor::KeepAnchor);
    cursor.insertText(with);
    ++m_replacements;
    moveOn(m_start + int(with.size()));
}

void TSpellCheckRun::ignore()
{
    if (hasWord())
        moveOn(m_start + m_length);
}

void TSpellCheckRun::ignoreAll()
{
    if (!hasWord())
        return;
    m_checker.ignoreForSession(m_word);
    moveOn(m_start + m_length);
}

void TSpellCheckRun::add()
{
    if (!hasWord())
        return;
    m_checker.addToPersonal(m_word);
    moveOn(m_start + m_length);
}

void TSpellCheckRun::moveOn(int position)
{
    m_position = position;
    m_length = 0;
    m_word.clear();
}
