#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QMenu;
class QPoint;
class QTextEdit;
class TSpellChecker;
class TSpellHighlighter;

// Spelling for a notes editor: red underlining of unknown words while the
// officer types, suggestions on the context menu of a marked word, and the
// spelling dialog over the whole text. The officer's added words go to the
// personal word list of the login name. Without a dictionary the editor works
// as before and the dialog's command shows unavailableMessage().
class TLiveSpelling : public QObject
{
    Q_OBJECT

public:
    // Shares the program's checker for the login name (its cache and session
    // ignores outlive the window). Owned by the notes control.
    TLiveSpelling(QTextEdit *notes, const QString &loginName);
    TLiveSpelling(QTextEdit *notes, std::shared_ptr<TSpellChecker> checker);
    ~TLiveSpelling() override;

    // The spelling of a notes control, made and attached on first use.
    static TLiveSpelling *of(QTextEdit *notes, const QString &loginName);

    // Starts the underlining; again does nothing.
    void attach();
    bool attached() const;

    bool available() const;
    QString unavailableMessage() const;

    // The spelling dialog over the whole text, then "The spelling check is
    // complete." When nothing is unknown only that message shows; without a
    // dictionary the unavailable message does.
    void checkDialog(QWidget *owner);

    // The notes' context menu at a viewport position, with the suggestions,
    // Ignore All and Add to Dictionary first when the word there is unknown.
    QMenu *createContextMenu(const QPoint &viewportPosition);

    TSpellChecker &checker() const { return *m_checker; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QTextEdit> m_notes;
    std::shared_ptr<TSpellChecker> m_checker;
    QPointer<TSpellHighlighter> m_highlighter;
};
