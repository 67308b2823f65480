#pragma once

#include <QSyntaxHighlighter>
#include <QTextCharFormat>

#include <memory>

class TSpellChecker;

// Underlines the unknown words of a document in red. Qt calls it for the
// paragraphs a change touches, so a keystroke re-marks one paragraph; the
// checker's cache makes that a hash look-up per word.
class TSpellHighlighter : public QSyntaxHighlighter
{
    Q_OBJECT

public:
    TSpellHighlighter(QTextDocument *document, std::shared_ptr<TSpellChecker> checker);

    static QTextCharFormat misspeltFormat();

protected:
    void highlightBlock(const QString &text) override;

private:
    std::shared_ptr<TSpellChecker> m_checker;
    QTextCharFormat m_misspelt;
};
