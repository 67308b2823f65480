#include "rmssearchframe.h"

#include "core/search/filterformat.h"
#include "core/search/filterliteral.h"
#include "core/search/filterlist.h"
#include "core/search/resultslimit.h"
#include "core/ui/userinteraction.h"
#include "db/dataset/qvmsquery.h"
#include "db/errors.h"
#include "db/waitcursor.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

QAction *makeAction(QWidget *owner, const QString &text, const QList<QKeySequence> &keys,
                    Qt::ShortcutContext context)
{
    auto *action = new QAction(text, owner);
    action->setShortcuts(keys);
    action->setShortcutContext(context);
    owner->addAction(action);
    return action;
}

} // namespace

TfraRMSSearch::TfraRMSSearch(QWidget *parent)
    : QFrame(parent)
    , FFilterList(std::make_unique<TFilterList>())
{
    buildControls();
}

TfraRMSSearch::~TfraRMSSearch()
{
    disconnectChildren();
}

void TfraRMSSearch::disconnectChildren()
{
    const auto children = findChildren<QObject *>();
    for (QObject *child : children)
        QObject::disconnect(child, nullptr, this, nullptr);
}

void TfraRMSSearch::buildControls()
{
    pcSearch = new QTabWidget(this);
    tsAdvancedSearch = new QWidget;
    mmSummary = new QPlainTextEdit(tsAdvancedSearch);
    mmSummary->setReadOnly(true);
    QFont courier(QStringLiteral("Courier New"), 8);
    courier.setStyleHint(QFont::Monospace);
    mmSummary->setFont(courier);
    mmSummary->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mmSummary->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto *advancedLayout = new QVBoxLayout(tsAdvancedSearch);
    advancedLayout->setContentsMargins(2, 2, 2, 2);
    advancedLayout->addWidget(mmSummary);
    pcSearch->addTab(tsAdvancedSearch, tr("Advanced (&9)"));
    showAdvancedPage(false);

    Panel2 = new QWidget(this);
    ckAdvancedSearchEnabled = new QCheckBox(tr("Adv Search"), Panel2);
    ckAdvancedSearchEnabled->setToolTip(tr("Advanced Search"));
    lblCount = new QLabel(tr("Count:"), Panel2);
    lblResultCount = new QLabel(QStringLiteral("0"), Panel2);
    lblResultCount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblResultCount->setMinimumWidth(40);
    btnApply = new QPushButton(tr("Search (F8)"), Panel2);
    btnSave = new QPushButton(tr("Save Search (F9)"), Panel2);
    btnClearAll = new QPushButton(tr("Clear (F10)"), Panel2);
    // The function keys work anywhere in the window while the frame is
    // shown and enabled; Enter only inside the frame, as a default button would.
    actApply = makeAction(this, tr("&Search"), {QKeySequence(Qt::Key_F8)}, Qt::WindowShortcut);
    auto *enter
        = makeAction(this, QString(), {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)},
                     Qt::WidgetWithChildrenShortcut);
    connect(enter, &QAction::triggered, actApply, &QAction::trigger);
    actSave = makeAction(this, tr("Save Sea&rch"), {QKeySequence(Qt::Key_F9)}, Qt::WindowShortcut);
    actClearAll = makeAction(this, tr("&Clear"), {QKeySequence(Qt::Key_F10)}, Qt::WindowShortcut);
    btnApply->setAutoDefault(false);
    btnApply->setDefault(true);

    auto *countRow = new QHBoxLayout;
    countRow->addWidget(lblCount);
    countRow->addWidget(lblResultCount, 1);
    auto *panelLayout = new QVBoxLayout(Panel2);
    panelLayout->setContentsMargins(4, 0, 0, 0);
    panelLayout->addWidget(ckAdvancedSearchEnabled);
    panelLayout->addLayout(countRow);
    panelLayout->addWidget(btnApply);
    panelLayout->addWidget(btnSave);
    panelLayout->addWidget(btnClearAll);
    panelLayout->addStretch();

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pcSearch, 1);
    layout->addWidget(Panel2);

    pcSearch->setObjectName(QStringLiteral("pcSearch"));
    tsAdvancedSearch->setObjectName(QStringLiteral("tsAdvancedSearch"));
    mmSummary->setObjectName(QStringLiteral("mmSummary"));
    Panel2->setObjectName(QStringLiteral("Panel2"));
    ckAdvancedSearchEnabled->setObjectName(QStringLiteral("ckAdvancedSearchEnabled"));
    lblCount->setObjectName(QStringLiteral("lblCount"));
    lblResultCount->setObjectName(QStringLiteral("lblResultCount"));
    btnApply->setObjectName(QStringLiteral("btnApply"));
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnClearAll->setObjectName(QStringLiteral("btnClearAll"));
    actApply->setObjectName(QStringLiteral("actApply"));
    actSave->setObjectName(QStringLiteral("actSave"));
    actClearAll->setObjectName(QStringLiteral("actClearAll"));

    connect(actApply, &QAction::triggered, this, &TfraRMSSearch::Search);
    connect(actSave, &QAction::triggered, this, &TfraRMSSearch::SaveSearch);
    connect(actClearAll, &QAction::triggered, this, &TfraRMSSearch::ClearAll);
    connect(btnApply, &QPushButton::clicked, actApply, &QAction::trigger);
    connect(btnSave, &QPushButton::clicked, actSave, &QAction::trigger);
    connect(actSave, &QAction::changed, btnSave,
            [this] { btnSave->setEnabled(actSave->isEnabled()); });
    connect(btnClearAll, &QPushButton::clicked, actClearAll, &QAction::trigger);
    connect(ckAdvancedSearchEnabled, &QCheckBox::clicked, this,
            [this](bool checked) { setAdvancedSearchEnabled(checked); });
    connect(pcSearch, &QTabWidget::currentChanged, this, [this] { pcSearchChange(); });
}

TQvCustomMSQuery *TfraRMSSearch::DataSet() const
{
    return FFilterList->DataSet();
}

void TfraRMSSearch::setDataSet(TQvCustomMSQuery *value)
{
    FFilterList->setDataSet(value);
}

void TfraRMSSearch::addSearchPage(QWidget *page, const QString &caption)
{
    const QSignalBlocker blocker(pcSearch);
    pcSearch->insertTab(pcSearch->indexOf(tsAdvancedSearch), page, caption);
}

void TfraRMSSearch::setActivePage(int index)
{
    const QSignalBlocker blocker(pcSearch);
    pcSearch->setCurrentIndex(index);
}

void TfraRMSSearch::showAdvancedPage(bool visible)
{
    const QSignalBlocker blocker(pcSearch);
    pcSearch->setTabVisible(pcSearch->indexOf(tsAdvancedSearch), visible);
}

QString TfraRMSSearch::SearchString()
{
    BeforeSearch();
    FFilterList->UpdateAllFromControls();
    const int page = pcSearch->currentIndex();
    const QString state = QString::number(page)
                          + (FAdvancedSearchEnabled ? QStringLiteral("1") : QStringLiteral("0"))
                          + FFilterList->StateStr();

    // The caption without its mnemonic and without " (n)".
    QString title = pcSearch->tabText(page).remove(QLatin1Char('&'));
    title.chop(4);
    title = title.toUpper() + QStringLiteral(" SEARCH");
    const QString summary = FFilterList->Summary();
    qsizetype width = title.size();
    for (const QString &line : summary.split(QStringLiteral("\r\n")))
        width = qMax(width, line.size());
    sSearchSummary = title + QStringLiteral("\r\n") + QString(width, QLatin1Char('='))
                     + QStringLiteral("\r\n") + summary;
    return state;
}

namespace {

// A character of a damaged string as a message can show it.
QString shownCharacter(QChar c)
{
    return c.isPrint() ? QString(c)
                       : QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
}

} // namespace

void TfraRMSSearch::setSearchString(const QString &value)
{
    m_restoreNotes.clear();
    ClearAll();
    if (value.size() < 2)
        throw EConvertError(tr("'%1' is not a search string").arg(value));

    bool advanced = false;
    try {
        advanced = jl::search::format::readBoolean(value.mid(1, 1));
    } catch (const EConvertError &) {
        m_restoreNotes << tr("the search mode \"%1\" (a simple search is shown)")
                              .arg(shownCharacter(value.at(1)));
    }
    int page = value.at(0).digitValue();
    const int advancedPage = pcSearch->indexOf(tsAdvancedSearch);
    if (page < 0 || page >= pcSearch->count() || (page == advancedPage && !advanced)) {
        m_restoreNotes << tr("the search tab \"%1\" (the first tab is shown)")
                              .arg(shownCharacter(value.at(0)));
        page = 0;
    }
    // The advanced page can only become active once it is shown.
    setAdvancedSearchEnabled(advanced);
    setActivePage(page);
    pcSearchChange();
    FFilterList->SetAllEnabledCheckBoxToDefault(false);
    try {
        // The page digit and the mode lie outside every entry.
        FFilterList->setStateStr(value.mid(2));
    } catch (const EConvertError &) {
        // What could be read shows; the search does not run.
        m_restoreNotes << FFilterList->SkippedEntries();
        FFilterList->UpdateAllControls();
        RefreshSummary();
        throw;
    }
    m_restoreNotes << FFilterList->SkippedEntries();
    FFilterList->UpdateAllControls();
    RefreshSummary();
    QApplication::processEvents();
    ExecuteSearch();
}

void TfraRMSSearch::OpenSearchString(const QString &value)
{
    const auto listed = [this] {
        QString lines;
        for (const QString &note : std::as_const(m_restoreNotes))
            lines += QStringLiteral("\r\n    ") + note;
        return lines;
    };
    try {
        setSearchString(value);
    } catch (const EConvertError &e) {
        if (m_restoreNotes.isEmpty())
            userInteraction().error(tr("The saved search was not run: %1.").arg(e.message()));
        else
            userInteraction().error(tr("The saved search was not run: it holds what cannot be "
                                       "read. Skipped:")
                                    + listed());
        return;
    }
    if (!m_restoreNotes.isEmpty())
        userInteraction().warning(tr("The saved search was run without what could not be "
                                     "read. Skipped:")
                                  + listed());
}

void TfraRMSSearch::setAdvancedSearchEnabled(bool value)
{
    FAdvancedSearchEnabled = value;
    {
        const QSignalBlocker blocker(ckAdvancedSearchEnabled);
        ckAdvancedSearchEnabled->setChecked(value);
    }
    if (!value) {
        FFilterList->ResetAllValues({ftFilter});
        FFilterList->UpdateAllControls();
    }
    const bool leavingAdvancedPage = !value && pcSearch->currentWidget() == tsAdvancedSearch;
    showAdvancedPage(value);
    if (leavingAdvancedPage) {
        setActivePage(0);
        pcSearchChange();
    }
    RefreshSummary();
}

void TfraRMSSearch::pcSearchChange()
{
    TFilterList &list = *FFilterList;
    list.UpdateAllFromControls();
    if (!FAdvancedSearchEnabled) {
        // A simple search uses only the fields of the tab it starts on.
        list.setEnabled(false);
        list.SetAllEnabledCheckBoxToDefault(true);
        list.ResetAllValues({ftFilter});
    }
    const int page = pcSearch->currentIndex();
    if (!list.GetGroupsEnabled({page}))
        list.SetGroupsEnabledToDefault({page});
    list.UpdateAllControls();
    if (pcSearch->currentWidget() == tsAdvancedSearch)
        RefreshSummary();
    FocusFirstSearchField();
}

void TfraRMSSearch::RefreshSummary()
{
    const QString summary = FFilterList->Summary();
    mmSummary->setPlainText(summary);
    mmSummary->setToolTip(summary);
}

void TfraRMSSearch::ClearAll()
{
    TFilterList &list = *FFilterList;
    list.ResetAllValues({ftFilter});
    list.SetAllEnabledCheckBoxToDefault(true);
    for (int page = 0; page < pcSearch->count(); ++page)
        list.SetGroupsEnabledToDefault({page});
    list.UpdateAllControls();
    RefreshSummary();
    FocusFirstSearchField();
}

void TfraRMSSearch::ClearSearchResults()
{
    FFilterList->OpenEmptyDataSet();
    UpdateResultCountDisplay(false);
}

void TfraRMSSearch::FocusFirstSearchField()
{
    QWidget *page = pcSearch->currentWidget();
    if (!page)
        return;
    QWidget *widget = page->nextInFocusChain();
    for (int guard = 0; widget && widget != page && guard < 1000; ++guard) {
        if (page->isAncestorOf(widget) && widget->focusPolicy() != Qt::NoFocus
            && widget->isEnabled() && widget->isVisibleTo(page) && !widget->focusProxy()) {
            widget->setFocus(Qt::OtherFocusReason);
            return;
        }
        widget = widget->nextInFocusChain();
    }
}

void TfraRMSSearch::UpdateResultCountDisplay(bool showWarning)
{
    TQvCustomMSQuery *dataSet = DataSet();
    const int count = dataSet && dataSet->active() ? dataSet->recordCount() : 0;
    lblResultCount->setText(QString::number(count));
    QPalette palette = lblResultCount->palette();
    palette.setColor(QPalette::WindowText, QApplication::palette(lblResultCount)
                                               .color(QPalette::WindowText));
    const int limit = FFilterList->ResultsLimit();
    const bool limited = limit > 0 && count >= limit;
    if (limited)
        palette.setColor(QPalette::WindowText, Qt::red);
    lblResultCount->setPalette(palette);
    if (limited && showWarning) {
        userInteraction().warning(ResultsLimitedWarning(limit));
    }
}

void TfraRMSSearch::Search()
{
    // The field being edited commits its value when it loses focus.
    btnApply->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
    BeforeSearch();
    ExecuteSearch();
}

void TfraRMSSearch::ExecuteSearch()
{
    TFilterList &list = *FFilterList;
    list.UpdateAllFromControls();
    if (FAdvancedSearchEnabled) {
        setActivePage(pcSearch->indexOf(tsAdvancedSearch));
        RefreshSummary();
        QApplication::processEvents();
    }
    {
        WaitCursor hourglass;
        try {
            list.ApplyFilter();
        } catch (const jl::search::ESearchValueError &e) {
            userInteraction().error(e.message());
            return;
        } catch (const EDatabaseError &e) {
            if (!IsFullTextSearchError(e.message()))
                throw;
            userInteraction().error(e.message() + QStringLiteral("\r\n\r\n")
                                    + QStringLiteral("See the application help for "
                                                     "information about using complex "
                                                     "full-text searches."));
            return;
        }
        list.UpdateAllControls();
        list.setModified(false);
        lblResultCount->clear();
        UpdateResultCountDisplay(true);
    }
    DoSearchComplete();
}

void TfraRMSSearch::SaveSearch()
{
    if (FAdvancedSearchEnabled) {
        setActivePage(pcSearch->indexOf(tsAdvancedSearch));
        RefreshSummary();
    }
    const QString state = SearchString();
    if (OnSaveSearch)
        OnSaveSearch(state, sSearchSummary);
}

void TfraRMSSearch::DoSearchComplete()
{
    if (OnSearchComplete)
        OnSearchComplete(this);
}

bool TfraRMSSearch::IsFullTextSearchError(const QString &message)
{
    // The connection layer passes the server's text on; its native number
    // appears there as "Msg 7630" or "error 7630".
    static const QRegularExpression number(QStringLiteral("\\b(7630|7632|7645)\\b"));
    return number.match(message).hasMatch();
}
