#include "livespelling.h"

#include "spellcheckdialog.h"
#include "spellcheckrun.h"
#include "spellhighlighter.h"

#include "core/spelling/spellchecker.h"
#include "core/spelling/spelltokenizer.h"
#include "core/ui/userinteraction.h"
#include "db/errors.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QTextBlock>
#include <QTextEdit>

namespace {

constexpr int kMenuSuggestions = 8;

} // namespace

TLiveSpelling::TLiveSpelling(QTextEdit *notes, const QString &loginName)
    : TLiveSpelling(notes, TSpellChecker::shared(loginName))
{}

TLiveSpelling::TLiveSpelling(QTextEdit *notes, std::shared_ptr<TSpellChecker> checker)
    : QObject(notes)
    , m_notes(notes)
    , m_checker(std::move(checker))
{}

TLiveSpelling::~TLiveSpelling() = default;

TLiveSpelling *TLiveSpelling::of(QTextEdit *notes, const QString &loginName)
{
    auto *spelling = notes->findChild<TLiveSpelling *>(QString(), Qt::FindDirectChildrenOnly);
    if (!spelling)
        spelling = new TLiveSpelling(notes, loginName);
    spelling->attach();
    return spelling;
}

void TLiveSpelling::attach()
{
    if (m_highlighter || !m_notes || !m_checker->available())
        return;
    m_highlighter = new TSpellHighlighter(m_notes->document(), m_checker);
    m_notes->viewport()->installEventFilter(this);
}

bool TLiveSpelling::attached() const
{
    return !m_highlighter.isNull();
}

bool TLiveSpelling::available() const
{
    return m_checker->available();
}

QString TLiveSpelling::unavailableMessage() const
{
    return m_checker->unavailableMessage();
}

void TLiveSpelling::checkDialog(QWidget *owner)
{
    if (!m_notes)
        return;
    if (!available()) {
        userInteraction().information(unavailableMessage());
        return;
    }
    TSpellCheckRun run(m_notes->document(), *m_checker);
    if (run.findNext()) {
        TfrmSpellCheck dialog(run, m_notes->isReadOnly(), owner);
        if (dialog.exec() != QDialog::Accepted)
            return;
    }
    userInteraction().information(QStringLiteral("The spelling check is complete."));
}

QMenu *TLiveSpelling::createContextMenu(const QPoint &viewportPosition)
{
    QMenu *menu = m_notes->createStandardContextMenu(
        m_notes->viewport()->mapTo(m_notes, viewportPosition));
    if (!available())
        return menu;
    const QTextCursor cursor = m_notes->cursorForPosition(viewportPosition);
    const QTextBlock block = cursor.block();
    const int offset = cursor.position() - block.position();
    for (const TSpellToken &token : spellTokens(block.text())) {
        if (offset < token.start || offset > token.start + token.length)
            continue;
        if (m_checker->isCorrect(token.word))
            break;
        const int start = block.position() + int(token.start);
        const int length = int(token.length);
        const QString word = token.word;
        QAction *first = menu->actions().value(0);
        auto insert = [&](QAction *action) { menu->insertAction(first, action); };
        const QStringList suggestions = m_checker->suggestions(word).mid(0, kMenuSuggestions);
        for (const QString &suggestion : suggestions) {
            auto *action = new QAction(suggestion, menu);
            action->setEnabled(!m_notes->isReadOnly());
            connect(action, &QAction::triggered, this, [this, start, length, suggestion] {
                QTextCursor replace(m_notes->document());
                replace.setPosition(start);
                replace.setPosition(start + length, QTextCursor::KeepAnchor);
                replace.insertText(suggestion);
            });
            insert(action);
        }
        if (suggestions.isEmpty()) {
            auto *none = new QAction(QStringLiteral("(no suggestions)"), menu);
            none->setEnabled(false);
            insert(none);
        }
        auto *ignoreAll = new QAction(QStringLiteral("Ignore All"), menu);
        connect(ignoreAll, &QAction::triggered, this,
                [this, word] { m_checker->ignoreForSession(word); });
        insert(ignoreAll);
        auto *add = new QAction(QStringLiteral("Add to Dictionary"), menu);
        connect(add, &QAction::triggered, this, [this, word] {
            try {
                m_checker->addToPersonal(word);
            } catch (const EQvError &error) {
                userInteraction().error(error.message());
            }
        });
        insert(add);
        menu->insertSeparator(first);
        break;
    }
    return menu;
}

bool TLiveSpelling::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ContextMenu && m_notes && watched == m_notes->viewport()) {
        auto *contextEvent = static_cast<QContextMenuEvent *>(event);
        std::unique_ptr<QMenu> menu(createContextMenu(contextEvent->pos()));
        menu->exec(contextEvent->globalPos());
        return true;
    }
    return QObject::eventFilter(watched, event);
}
