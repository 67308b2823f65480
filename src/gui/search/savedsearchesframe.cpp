#include "savedsearchesframe.h"

#include "core/access/dmaccess.h"
#include "core/ui/userinteraction.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QStyle>
#include <QVBoxLayout>

#include <utility>

namespace {

constexpr int kKeyRole = Qt::UserRole;

} // namespace

TfraSavedSearches::TfraSavedSearches(QWidget *parent, TdtmAccess *access)
    : QFrame(parent)
{
    buildControls();
    FMakeVisibleTimer.setObjectName(QStringLiteral("FMakeVisibleTimer"));
    FMakeVisibleTimer.setInterval(100);
    FMakeVisibleTimer.setSingleShot(true);
    connect(&FMakeVisibleTimer, &QTimer::timeout, this, [this] { MakeVisibleTimerTimer(); });
    setUseWindowsFontsAndColors(false);

    if (!access || access->QvConfigInfo().isMobile())
        return;
    setConnection(&access->dbEmpMast());
    // The access module outlives the window that holds this frame.
    const QPointer<TfraSavedSearches> self(this);
    const auto loggedIn = [self](TdtmAccess &sender) {
        if (self)
            self->setPerNo(sender.GetLoginPERNO(sender.UserName()));
    };
    access->AddAfterLoginEvent(loggedIn);
    if (!access->UserName().isEmpty())
        loggedIn(*access);
}

TfraSavedSearches::~TfraSavedSearches()
{
    // The list's last signals must not reach a frame that is going.
    QObject::disconnect(lvSavedSearches, nullptr, this, nullptr);
    QObject::disconnect(lvSavedSearches->itemDelegate(), nullptr, this, nullptr);
}

void TfraSavedSearches::buildControls()
{
    setObjectName(QStringLiteral("fraSavedSearches"));
    gbSavedSearches = new QGroupBox(tr("Saved Searches"), this);
    gbSavedSearches->setObjectName(QStringLiteral("gbSavedSearches"));
    lvSavedSearches = new QListWidget(gbSavedSearches);
    lvSavedSearches->setObjectName(QStringLiteral("lvSavedSearches"));
    lvSavedSearches->setSelectionMode(QAbstractItemView::SingleSelection);
    // Double click opens; F2 and Rename... edit the name.
    lvSavedSearches->setEditTriggers(QAbstractItemView::EditKeyPressed);
    lvSavedSearches->setContextMenuPolicy(Qt::CustomContextMenu);
    lvSavedSearches->setIconSize(QSize(16, 16));
    lvSavedSearches->installEventFilter(this);

    pmSavedSearches = new QMenu(this);
    pmSavedSearches->setObjectName(QStringLiteral("pmSavedSearches"));
    miSavedSearchOpen = pmSavedSearches->addAction(tr("Open"));
    miSavedSearchDelete = pmSavedSearches->addAction(tr("Delete"));
    miSavedSearchRename = pmSavedSearches->addAction(tr("Rename..."));
    miRefreshSearches = pmSavedSearches->addAction(tr("Refresh"));
    pmSavedSearches->setDefaultAction(miSavedSearchOpen);
    miSavedSearchOpen->setObjectName(QStringLiteral("miSavedSearchOpen"));
    miSavedSearchDelete->setObjectName(QStringLiteral("miSavedSearchDelete"));
    miSavedSearchRename->setObjectName(QStringLiteral("miSavedSearchRename"));
    miRefreshSearches->setObjectName(QStringLiteral("miRefreshSearches"));

    auto *inner = new QVBoxLayout(gbSavedSearches);
    inner->setContentsMargins(2, 2, 2, 2);
    inner->addWidget(lvSavedSearches);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(gbSavedSearches);

    connect(miSavedSearchOpen, &QAction::triggered, this, [this] { OpenSelected(); });
    connect(miSavedSearchDelete, &QAction::triggered, this, [this] { DeleteSelected(); });
    connect(miSavedSearchRename, &QAction::triggered, this, [this] { RenameSelected(); });
    connect(miRefreshSearches, &QAction::triggered, this, [this] { RefreshSavedList(); });
    connect(lvSavedSearches, &QListWidget::customContextMenuRequested, this,
            [this](const QPoint &at) {
                pmSavedSearches->popup(lvSavedSearches->viewport()->mapToGlobal(at));
            });
    connect(lvSavedSearches, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem *) { OpenSelected(); });
    connect(lvSavedSearches, &QListWidget::itemChanged, this,
            [this](QListWidgetItem *item) { itemEdited(item); });
    // After the view's own connection, which closes the editor.
    connect(lvSavedSearches->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
            [this] { editorClosed(); });
}

bool TfraSavedSearches::eventFilter(QObject *watched, QEvent *event)
{
    // Only the list's own keys: Enter that ends an in-place edit reaches the
    // list too, and must not open the search.
    if (watched == lvSavedSearches && event->type() == QEvent::KeyPress
        && lvSavedSearches->hasFocus()) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            OpenSelected();
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

void TfraSavedSearches::setVisible(bool visible)
{
    QFrame::setVisible(visible);
    if (gbSavedSearches)
        gbSavedSearches->setVisible(visible);
    if (FSavedSearchesSplitter)
        FSavedSearchesSplitter->setVisible(visible);
    if (FShowHideSavedSearchesMenuItem)
        FShowHideSavedSearchesMenuItem->setText(visible ? tr("Hide Saved Sea&rches")
                                                        : tr("Show Saved Sea&rches"));
}

void TfraSavedSearches::setShowHideSavedSearchesMenuItem(QAction *item)
{
    if (FShowHideSavedSearchesMenuItem)
        disconnect(FShowHideSavedSearchesMenuItem, nullptr, this, nullptr);
    FShowHideSavedSearchesMenuItem = item;
    if (item)
        connect(item, &QAction::triggered, this, [this] { setVisible(isHidden()); });
}

void TfraSavedSearches::setProgramName(const QString &value)
{
    m_searches.setProgramName(value);
    LoadSearchList();
}

void TfraSavedSearches::setPerNo(const QString &value)
{
    m_searches.setPerNo(value);
    LoadSearchList();
}

void TfraSavedSearches::setUseWindowsFontsAndColors(bool value)
{
    FUseWindowsFontsAndColors = value;
    if (parentWidget()) {
        setFont(parentWidget()->font());
        lvSavedSearches->setFont(parentWidget()->font());
    }
    applyColours();
}

void TfraSavedSearches::applyColours()
{
    QPalette palette = lvSavedSearches->palette();
    const QPalette standard = QApplication::palette(lvSavedSearches);
    palette.setColor(QPalette::Base, FUseWindowsFontsAndColors
                                         ? standard.color(QPalette::Base)
                                         : QColor(Qt::black));
    palette.setColor(QPalette::Text, FUseWindowsFontsAndColors
                                         ? standard.color(QPalette::Text)
                                         : QColor(Qt::white));
    lvSavedSearches->setPalette(palette);
}

QString TfraSavedSearches::FixedPitchToolTip(const QString &summary)
{
    if (summary.isEmpty())
        return {};
    QString text = summary;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return QStringLiteral("<pre style=\"font-family: 'Courier New', monospace;\">")
           + text.toHtmlEscaped() + QStringLiteral("</pre>");
}

void TfraSavedSearches::showItems(int selectedIndex)
{
    m_showingItems = true;
    const QIcon folder = style()->standardIcon(QStyle::SP_DirIcon);
    lvSavedSearches->clear();
    for (int i = 0; i < m_searches.Count(); ++i) {
        const TSavedSearchItem &entry = m_searches.Item(i);
        auto *item = new QListWidgetItem(folder, entry.caption);
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        item->setData(kKeyRole, entry.search.UniqueKey());
        item->setToolTip(FixedPitchToolTip(entry.search.Summary()));
        lvSavedSearches->addItem(item);
    }
    if (selectedIndex >= 0 && selectedIndex < lvSavedSearches->count()) {
        lvSavedSearches->setCurrentRow(selectedIndex);
        lvSavedSearches->scrollToItem(lvSavedSearches->currentItem());
    } else {
        lvSavedSearches->setCurrentRow(-1);
    }
    m_showingItems = false;
}

QString TfraSavedSearches::selectedKey() const
{
    const QListWidgetItem *item = lvSavedSearches->currentItem();
    return item && item->isSelected() ? item->data(kKeyRole).toString() : QString();
}

void TfraSavedSearches::LoadSearchList()
{
    m_searches.Load();
    showItems(-1);
}

void TfraSavedSearches::RefreshSavedList()
{
    const QListWidgetItem *current = lvSavedSearches->currentItem();
    const int selected = current && current->isSelected() ? lvSavedSearches->row(current) : -1;
    showItems(m_searches.Refresh(selected));
}

void TfraSavedSearches::SaveSearch(const QString &ASearchState, const QString &ASearchSummary)
{
    RefreshSavedList();
    const int index = m_searches.Save(ASearchState, ASearchSummary);
    showItems(index);
    setVisible(true);
    if (OnMakeVisible)
        OnMakeVisible();
    QApplication::processEvents();
    if (QListWidgetItem *item = lvSavedSearches->item(index)) {
        lvSavedSearches->scrollToItem(item);
        lvSavedSearches->setFocus(Qt::OtherFocusReason);
        lvSavedSearches->editItem(item);
    }
}

void TfraSavedSearches::itemEdited(QListWidgetItem *item)
{
    if (m_showingItems || !item)
        return;
    m_pendingRename = {item->data(kKeyRole).toString(), item->text()};
}

void TfraSavedSearches::editorClosed()
{
    // The view has let go of the editor: the list may be rebuilt now.
    if (const auto rename = std::exchange(m_pendingRename, std::nullopt))
        RenameSearch(rename->first, rename->second);
}

void TfraSavedSearches::RenameSearch(const QString &uniqueKey, const QString &newName)
{
    const int index = m_searches.IndexOfKey(uniqueKey);
    if (index < 0)
        return;
    const QString oldName = m_searches.Item(index).caption;
    switch (m_searches.Rename(uniqueKey, newName)) {
    case TSavedSearchList::RenameResult::DuplicateName:
        userInteraction().error(tr("A search with the name you specified already exists.")
                                + QStringLiteral("\r\n")
                                + tr("Specify a different search name."));
        showItems(index);
        return;
    case TSavedSearchList::RenameResult::NameTooLong:
        userInteraction().error(
            tr("A search name can have at most %1 characters; this one has %2.")
                .arg(TSavedSearchList::MaxSearchNameLength)
                .arg(newName.trimmed().size())
            + QStringLiteral("\r\n") + tr("Specify a shorter search name."));
        showItems(index);
        return;
    case TSavedSearchList::RenameResult::Gone:
        reportGone(oldName);
        showItems(-1);
        return;
    case TSavedSearchList::RenameResult::Renamed:
        showItems(m_searches.IndexOfKey(uniqueKey));
        // The list has re-sorted; the item is scrolled to once it is laid out.
        FMakeVisibleTimer.start();
        return;
    }
}

void TfraSavedSearches::MakeVisibleTimerTimer()
{
    FMakeVisibleTimer.stop();
    if (QListWidgetItem *item = lvSavedSearches->currentItem())
        lvSavedSearches->scrollToItem(item);
}

void TfraSavedSearches::reportGone(const QString &name)
{
    userInteraction().warning(tr("The saved search \"%1\" no longer exists: it was deleted "
                                 "at another workstation.")
                                  .arg(name));
}

void TfraSavedSearches::OpenSelected()
{
    const QString key = selectedKey();
    if (key.isEmpty() || !OnOpenSearch)
        return;
    const QString name = lvSavedSearches->currentItem()->text();
    const std::optional<QString> state = m_searches.StoredState(key);
    if (!state) {
        reportGone(name);
        RefreshSavedList();
        return;
    }
    OnOpenSearch(*state);
}

void TfraSavedSearches::DeleteSelected()
{
    const QString key = selectedKey();
    if (key.isEmpty()) {
        RefreshSavedList();
        return;
    }
    // No question asked; a row another workstation deleted is gone already.
    m_searches.Delete(key);
    showItems(-1);
}

void TfraSavedSearches::RenameSelected()
{
    if (QListWidgetItem *item = lvSavedSearches->currentItem())
        lvSavedSearches->editItem(item);
}
