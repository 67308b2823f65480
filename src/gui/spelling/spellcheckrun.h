#pragma once

#include <QString>
#include <QStringList>

class QTextDocument;
class TSpellChecker;

// The walk of the spelling dialog over a document: from the start to the
// end, stopping at each unknown word until the officer decides on it.
class TSpellCheckRun
{
public:
    TSpellCheckRun(QTextDocument *document, TSpellChecker &checker);

    // Moves to the next unknown word after the last decision; false when the
    // end of the text is reached.
    bool findNext();

    bool hasWord() const { return m_length > 0; }
    const QString &word() const { return m_word; }
    int wordStart() const { return m_start; }
    int wordLength() const { return m_length; }
    // The paragraph around the word: text before, the word, text after.
    QStringList context(int characters = 60) const;
    QStringList suggestions() const;

    // Decisions on the current word; each moves past it. They return nothing:
    // call findNext() for the next word.
    void replace(const QString &with);
    void ignore();
    void ignoreAll();
    // Throws EConfigurationError when the personal list cannot be written;
    // the word stays current then.
    void add();

    int replacements() const { return m_replacements; }

private:
    void moveOn(int position);

    QTextDocument *m_document;
    TSpellChecker &m_checker;
    int m_position = 0;
    int m_start = 0;
    int m_length = 0;
    QString m_word;
    int m_replacements = 0;
};
