/*
 * Main window of the jail log: tabbed activity, watch and supervisor pages of expandable grids
 * over the data module's queries, a search bar and saved-searches pane in hot-spot splitters, a
 * time-window strip, a toolbar and a status bar. The constructor builds the window, then
 * FormCreate logs the officer in, picks the facility and dorm and loads settings. FormShow fills
 * the views on the first showing. Timers refresh the views and raise watch alerts. The
 * m_refreshing flag, set through RefreshScope by every command and refresh, keeps timer ticks from
 * running inside one another.
 */
#include "jaillogwindow.h"

#include "alertform.h"
#include "gridcursor.h"
#include "hotspotsplitter.h"
#include "idlelock.h"
#include "lookupdialog.h"
#include "progresswindow.h"
#include "radiogroup.h"
#include "warningsound.h"

#include "core/access/dmaccess.h"
#include "core/jaillog/data/dmjaillog.h"
#include "core/jaillog/data/jailcfg.h"
#include "core/jaillog/data/jaillogstatements.h"
#include "core/search/resultslimit.h"
#include "core/suite/jblib.h"
#include "core/suite/mastcfg.h"
#include "core/suite/sharedini.h"
#include "core/ui/userinteraction.h"
#include "db/connection/transactionscope.h"
#include "db/dataset/qvmsquery.h"
#include "db/dataset/qvmstable.h"
#include "db/errors.h"
#include "db/connection/qvsqldatabase.h"
#include "db/dataset/field.h"
#include "db/waitcursor.h"
#include "db/routines/datasetroutines.h"
#include "db/routines/stringroutines.h"
#include "gui/access/accesspasswordchecks.h"
#include "gui/reports/reportpreview.h"
#include "gui/access/dialogloginprompts.h"
#include "gui/grid/gridpresentation.h"
#include "gui/grid/gridsorter.h"
#include "gui/grid/linkedinmates.h"
#include "gui/grid/loggridmodel.h"
#include "gui/grid/loggridview.h"
#include "gui/grid/sortmenu.h"
#include "gui/reports/logdormprntrange.h"
#include "gui/reports/watchlogrpt.h"
#include "gui/search/jlsearchframe.h"
#include "gui/search/savedsearchesframe.h"
#include "gui/shell/aboutform.h"
#include "gui/shell/legendform.h"
#include "gui/startup/applicationinfo.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCursor>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QThread>
#include <QToolButton>
#include <QScopeGuard>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>
#include <utility>

TfrmJailLog *frmJailLog = nullptr;

using jl::jaillog::TLogPage;

// The program's own login dialogs, living as long as the window.
class LoginDialogsHolder
{
public:
    // prompts is built from checks, which is declared first and so constructed first; the member
    // order must stay.
    explicit LoginDialogsHolder(TdtmAccess *access)
        : checks(access)
        , prompts(checks)
    {}
    AccessPasswordChecks checks;
    DialogLoginPrompts prompts;
};

namespace {

const QString kCaption = QStringLiteral("Jail Log");
const QString kRun = QStringLiteral("RUN");
const QString kJail = QStringLiteral("JAIL");
const QString kJailLogModule = QStringLiteral("JAILLOG");
// An empty text that is stored as '' rather than null.
const QString kEmptyText = QStringLiteral("");

// The position in each list is the item index the radio groups report and the time-window
// condition receives.
const QStringList kEntryWindows = {
    QStringLiteral("24 Hrs ( Defaul&t )"), QStringLiteral("48 Hrs"), QStringLiteral("7 days"),
    QStringLiteral("14 days"), QStringLiteral("or &All ( Limited to 1000 )")};
const QStringList kWatchWindows = {QStringLiteral("12 Hrs ( Defaul&t )"),
                                   QStringLiteral("24 Hrs"), QStringLiteral("48 Hrs"),
                                   QStringLiteral("7 days"), QStringLiteral("or &All")};

// Shortcuts Qt's menus show for an action; the first is the main one.
QAction *makeAction(QWidget *owner, const QString &caption, const QList<QKeySequence> &keys = {})
{
    // Window shortcuts work whenever the main window is active; the action is added to the window
    // so its keys work without a menu.
    auto *action = new QAction(caption, owner);
    action->setShortcuts(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    owner->addAction(action);
    return action;
}

// A toolbar button that carries its own caption but follows its action.
QPushButton *actionButton(const QString &caption, QAction *action, QWidget *parent)
{
    auto *button = new QPushButton(action->icon(), caption, parent);
    // The action owns the key; a mnemonic of its own would make it ambiguous.
    button->setShortcut(QKeySequence());
    button->setFocusPolicy(Qt::NoFocus);
    // The button copies the action's enabled state now and on every change, and a click triggers
    // the action, so a disabled action also blocks its button.
    button->setEnabled(action->isEnabled());
    QObject::connect(button, &QPushButton::clicked, action, &QAction::trigger);
    QObject::connect(action, &QAction::changed, button,
                     [button, action] { button->setEnabled(action->isEnabled()); });
    return button;
}

// Marks a refresh or a command as running for its scope; nested scopes keep
// the mark until the outermost ends.
class RefreshScope
{
public:
    // std::exchange sets the flag and keeps the old value; the destructor puts it back, so an
    // inner scope leaves it true and only the outermost resets it to false.
    explicit RefreshScope(bool &running)
        : m_running(running)
        , m_was(std::exchange(running, true))
    {}
    ~RefreshScope() { m_running = m_was; }
    RefreshScope(const RefreshScope &) = delete;
    RefreshScope &operator=(const RefreshScope &) = delete;

private:
    bool &m_running;
    bool m_was;
};

} // namespace

TfrmJailLog::TfrmJailLog(TJailLogModules modules, TfrmJailLogServices services,
                         QWidget *parent)
    : TVekMainThemeForm(parent)
    , m_modules(modules)
    , m_services(std::move(services))
{
    setWindowTitle(kCaption);
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    // Without a report output service, reports go to the preview window.
    if (!m_services.reportOutput)
        m_services.reportOutput = [this] {
            return std::make_unique<PreviewReportOutput>(this);
        };
    // The report context reads dates through clockNow, so an injected clock also drives report
    // dates.
    m_reports = std::make_unique<TJailLogReportContext>(
        m_modules.jailLog, m_modules.mastCfg, m_services.reportOutput,
        [this] { return clockNow(); });
    // The order matters: the actions exist before the toolbar buttons and grids connect to them,
    // the layout makes the tabs and sort button the grids use, and FormCreate runs last on the
    // finished window.
    buildActions();
    buildLayout();
    buildGrids();
    buildMenus();
    connectHandlers();
    FormCreate();
}

TfrmJailLog::~TfrmJailLog()
{
    // Focus moves while the window goes; its handlers must not see it.
    disconnect(qApp, nullptr, this, nullptr);
    qApp->removeEventFilter(this);
    // The idle lock's parent is the window, but it is deleted here first, which removes its
    // application event filter while the window is still whole.
    delete m_idleLock;
    // The access module holds the prompts, which the services or m_loginDialogs own; the pointer
    // is cleared so no later login reaches them.
    if (m_loginPromptsSet)
        m_modules.access.setLoginPrompts(nullptr);
    // The views outlive the window; nothing may call back into it.
    m_watchExpander.reset();
    m_activityExpander.reset();
    m_supervisorExpander.reset();
    // The grids go while the models they show still exist.
    delete takeCentralWidget();
}

// --- layout --------------------------------------------------------------------

void TfrmJailLog::buildActions()
{
    actOpen = makeAction(this, QStringLiteral("&Open"), {QKeySequence(Qt::ALT | Qt::Key_V)});
    // The menu shows the first key of each: Ins, Del and Space.
    actNew = makeAction(this, QStringLiteral("&New"),
                        {QKeySequence(Qt::Key_Insert), QKeySequence(Qt::ALT | Qt::Key_A)});
    actDelete = makeAction(this, QStringLiteral("&Delete Inmate Link"),
                           {QKeySequence(Qt::Key_Delete), QKeySequence(Qt::ALT | Qt::Key_D)});
    actFind = makeAction(this, QStringLiteral("&Find"),
                         {QKeySequence(Qt::Key_Space), QKeySequence(Qt::ALT | Qt::Key_F)});
    // Esc exits too; actExitExecute still asks first.
    actExit = makeAction(this, QStringLiteral("E&xit"),
                         {QKeySequence(Qt::ALT | Qt::Key_X), QKeySequence(Qt::Key_Escape)});
    actFacility = makeAction(this, QStringLiteral("Change Facility"));
    actDorm = makeAction(this, QStringLiteral("Change Dorm"));
    actReports = makeAction(this, QStringLiteral("&Reports"));
    actPrintWatch = makeAction(this, QStringLiteral("Print Selected Watch Log"));
    actPrintAllWatches = makeAction(this, QStringLiteral("Print Dorm Watch Logs"));
    actViewActivityLog = makeAction(this, QStringLiteral("View Activity Log"),
                                    {QKeySequence(Qt::Key_F2)});
    actViewWatchLog = makeAction(this, QStringLiteral("View Watch Log"),
                                 {QKeySequence(Qt::Key_F3)});
    actViewSupervisorLog = makeAction(this, QStringLiteral("View Supervisor Log"),
                                      {QKeySequence(Qt::Key_F5)});
    miHideSearchBar = makeAction(this, QStringLiteral("Hide &Search Bar"));
    miHideSavedSearches = makeAction(this, QStringLiteral("Hide Saved Sea&rches"));
    miHideToolbar = makeAction(this, QStringLiteral("Hide &Toolbar"));
    miChangeSortOrder = makeAction(this, QStringLiteral("Change Sort Order"),
                                   {QKeySequence(Qt::Key_F4)});
    miHelp = makeAction(this, QStringLiteral("&Help"), {QKeySequence(Qt::Key_F1)});
    miLegend = makeAction(this, QStringLiteral("&Legend"));
    miAbout = makeAction(this, QStringLiteral("&About"));

    // The menu shows the actions' images; the platform's standard ones serve.
    const std::pair<QAction *, QStyle::StandardPixmap> images[] = {
        {actOpen, QStyle::SP_FileDialogContentsView}, {actNew, QStyle::SP_FileIcon},
        {actDelete, QStyle::SP_TrashIcon},           {actFind, QStyle::SP_FileDialogDetailedView},
        {actExit, QStyle::SP_DialogCloseButton},     {miHelp, QStyle::SP_DialogHelpButton},
    };
    for (const auto &[action, image] : images)
        action->setIcon(style()->standardIcon(image));

    // The entry and watch commands wait for their update rules.
    for (QAction *later : {actOpen, actNew, actDelete, actPrintWatch, actPrintAllWatches})
        later->setEnabled(false);
}

void TfrmJailLog::buildLayout()
{
    auto *central = new QWidget(this);
    auto *column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The search group box is the hot pane 0; dragging is off, so the bar only toggles it.
    SplitSearchBar = new THotSpotSplitter(Qt::Vertical, 0, central);
    SplitSearchBar->setDraggable(false);
    gbSearch = new QGroupBox(QStringLiteral("Search"), SplitSearchBar);
    gbSearch->setObjectName(QStringLiteral("gbSearch"));
    auto *searchLayout = new QVBoxLayout(gbSearch);
    searchLayout->setContentsMargins(4, 2, 4, 2);
    auto *searchTop = new QHBoxLayout;
    searchTop->addStretch();
    chkSupervisorSearch = new QCheckBox(QStringLiteral("Supervisor Log Search"), gbSearch);
    chkSupervisorSearch->setToolTip(QStringLiteral("Supervisor Search"));
    searchTop->addWidget(chkSupervisorSearch);
    searchLayout->addLayout(searchTop);
    fraJLSearch = new TfraJLSearch(gbSearch, &m_modules.jailLog.qryJailLog());
    searchLayout->addWidget(fraJLSearch, 1);

    // The inner splitter has the log tabs in pane 0 and the saved searches as the hot pane 1; it
    // is pane 1 of the outer splitter.
    SplitSavedSearches = new THotSpotSplitter(Qt::Horizontal, 1, SplitSearchBar);
    pcLogTypes = new QTabWidget(SplitSavedSearches);
    tsActivityLog = new QWidget;
    tsWatchLog = new QWidget;
    tsSupervisorLog = new QWidget;
    pcLogTypes->addTab(tsActivityLog, QStringLiteral("Activity Log (F2)"));
    pcLogTypes->addTab(tsWatchLog, QStringLiteral("Watch Log (F3)"));
    pcLogTypes->addTab(tsSupervisorLog, QStringLiteral("Supervisor Log (F5)"));
    fraSavedSearches = new TfraSavedSearches(SplitSavedSearches, &m_modules.access);
    // The stretch factors give extra room to the tabs and, in the outer splitter, to the lower
    // pane.
    SplitSavedSearches->setStretchFactor(0, 1);
    SplitSavedSearches->setStretchFactor(1, 0);
    SplitSavedSearches->setSizes({850, 150});
    SplitSearchBar->setStretchFactor(0, 0);
    SplitSearchBar->setStretchFactor(1, 1);
    SplitSearchBar->setSizes({131, 524});
    column->addWidget(SplitSearchBar, 1);

    pnlLeyendAndSearch = new QWidget(central);
    pnlLeyendAndSearch->setFixedHeight(43);
    auto *strip = new QHBoxLayout(pnlLeyendAndSearch);
    strip->setContentsMargins(4, 0, 4, 2);
    rgLastActivityXTime = new TRadioGroup(QStringLiteral("Activity Log - Display the last:"),
                                          kEntryWindows, 5, pnlLeyendAndSearch);
    rgLastWatchXTime = new TRadioGroup(QStringLiteral("Watch Log - Display the last:"),
                                       kWatchWindows, 5, pnlLeyendAndSearch);
    rgLastSupervisorXTime = new TRadioGroup(
        QStringLiteral("Supervisor Log - Display the last:"), kEntryWindows, 5,
        pnlLeyendAndSearch);
    // Every group starts on item 0, the default window.
    for (TRadioGroup *group : {rgLastActivityXTime, rgLastWatchXTime, rgLastSupervisorXTime}) {
        group->setItemIndex(0);
        strip->addWidget(group, 1);
    }
    // Only the active page's time window shows; the activity page comes first.
    for (TRadioGroup *group : {rgLastWatchXTime, rgLastSupervisorXTime}) {
        group->setEnabled(false);
        group->hide();
    }
    pldButton = new QToolButton(pnlLeyendAndSearch);
    pldButton->setText(QStringLiteral("&Sort"));
    pldButton->setToolTip(
        QStringLiteral("Sort Options (Tip: Click Column Headings For Quicker Sorting)"));
    pldButton->setPopupMode(QToolButton::InstantPopup);
    pldButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    pldButton->setMinimumWidth(75);
    strip->addWidget(pldButton);
    column->addWidget(pnlLeyendAndSearch);

    pnlToolbar = new QWidget(central);
    pnlToolbar->setFixedHeight(32);
    auto *tools = new QHBoxLayout(pnlToolbar);
    tools->setContentsMargins(4, 2, 4, 2);
    tools->addWidget(actionButton(QStringLiteral("&View Record"), actOpen, pnlToolbar));
    tools->addWidget(actionButton(QStringLiteral("&Add Record"), actNew, pnlToolbar));
    tools->addWidget(actionButton(QStringLiteral("&Delete Inmate Link"), actDelete, pnlToolbar));
    tools->addWidget(actionButton(QStringLiteral("&Find"), actFind, pnlToolbar));
    tools->addWidget(actionButton(QStringLiteral("E&xit"), actExit, pnlToolbar));
    tools->addStretch();
    column->addWidget(pnlToolbar);
    setCentralWidget(central);

    auto *bar = new QStatusBar(this);
    // The panels ask for more than the window's 1024 pixels: the agency name
    // gives up what the dorm's counts need, so the head count is never cut.
    for (int width : {150, 100, 400, 100, 500}) {
        auto *panel = new QLabel(bar);
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Sunken);
        int stretch = 0;
        // Panel 2 ignores its size hint and takes the stretch, so it shrinks first; panel 4 never
        // goes below its text's size; the others are fixed.
        if (width == 400) {
            panel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            stretch = 1;
        } else if (width == 500) {
            panel->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
        } else {
            panel->setFixedWidth(width);
        }
        barPanels << panel;
        bar->addWidget(panel, stretch);
    }
    barPanels.at(0)->setAlignment(Qt::AlignCenter);
    barPanels.at(1)->setAlignment(Qt::AlignCenter);
    bar->setSizeGripEnabled(false);
    setStatusBar(bar);
}

void TfrmJailLog::buildGrids()
{
    TdtmJailLog &data = m_modules.jailLog;
    TdtmJAILCFG &cfg = m_modules.jailCfg;
    // The resolver opens the log-code table if needed and gives the code's trimmed COLOR, or an
    // empty string for an unknown code.
    m_codeColors = std::make_unique<CodeColorResolver>([&cfg](const QString &logCode) {
        if (!cfg.tblCFGLOGCODE().active())
            cfg.tblCFGLOGCODE().open();
        if (!cfg.LocateLogCode(logCode))
            return QString();
        return cfg.tblCFGLOGCODE().fieldByName(QStringLiteral("COLOR")).asString().trimmed();
    });

    auto page = [](QWidget *tab, LogGridView *grid) {
        auto *layout = new QVBoxLayout(tab);
        layout->setContentsMargins(2, 2, 2, 2);
        layout->addWidget(grid);
    };
    // The models live in the window's unique_ptr members; each view is a child of its tab, or of
    // its main grid for the detail grids.
    auto grid = [this](QWidget *tab, std::unique_ptr<LogGridModel> &model, TQvDataSet &data,
                       QList<GridColumn> columns) {
        model = std::make_unique<LogGridModel>(data, std::move(columns));
        model->setCodeColors(m_codeColors.get());
        auto *view = new LogGridView(tab);
        view->setGridModel(model.get());
        return view;
    };

    grdJailLog = grid(tsActivityLog, m_jailLogModel, data.qryJailLog(), JailLogGridColumns());
    // The detail grid is parented to the entry grid; ExpandActivityLinks ties the two to the link
    // query.
    grdJailLogRef = grid(grdJailLog, m_jailLogRefModel, data.qryJailLogRef(),
                         LinkedInmateGridColumns());
    page(tsActivityLog, grdJailLog);
    m_activityExpander = ExpandActivityLinks(*grdJailLog, *grdJailLogRef, data.qryJailLogRef());

    grdSupervisorLog = grid(tsSupervisorLog, m_supervisorModel, data.qrySupervisorLog(),
                            JailLogGridColumns());
    grdSupervisorLogInmates = grid(grdSupervisorLog, m_supervisorInmatesModel,
                                   data.qrySupervisorLinkedInmates(),
                                   LinkedInmateGridColumns());
    page(tsSupervisorLog, grdSupervisorLog);
    m_supervisorExpander = ExpandSupervisorLinks(*grdSupervisorLog, *grdSupervisorLogInmates,
                                                 data.qrySupervisorLinkedInmates());

    grdWatchLog = grid(tsWatchLog, m_watchModel, data.qryJBWatchLog(), WatchLogGridColumns());
    grdJailWatchRef = grid(grdWatchLog, m_watchRefModel, data.qryJailWatchRef(),
                           JailWatchRefGridColumns());
    m_watchRefModel->setCodeColors(m_codeColors.get(), TCodeColorGrid::JailWatchRef);
    // The watch model asks for the blink phase on each paint; the blink timer flips it every
    // second.
    m_watchModel->setWatchDueBlink([this] { return FBlinkWatchDue; });
    page(tsWatchLog, grdWatchLog);
    m_watchExpander = ExpandWatchEntries(*grdWatchLog, *grdJailWatchRef,
                                         data.qryJailWatchRef());
    grdWatchLog->setDetailRightInset(60);
    // An expanded watch closes by itself after a minute.
    m_watchExpander->setAfterExpand([this] { tmrCloseWatchDetails.start(); });
    m_watchExpander->setAfterCollapse([this] { tmrCloseWatchDetails.stop(); });

    // Open and Exit requests from the grids go through the actions, and a disabled action ignores
    // trigger.
    for (LogGridView *view : {grdJailLog, grdSupervisorLog, grdWatchLog, grdJailWatchRef}) {
        connect(view, &LogGridView::openRequested, actOpen, &QAction::trigger);
        connect(view, &LogGridView::exitRequested, actExit, &QAction::trigger);
    }
    // A double click on the watch list itself opens nothing; only its entries' grid opens records.
    for (LogGridView *view : {grdJailLog, grdSupervisorLog, grdJailWatchRef})
        connect(view, &QAbstractItemView::doubleClicked, actOpen, &QAction::trigger);
    // The commands act on the dataset's row: it follows the selected one.
    const std::pair<LogGridView *, TQvDataSet *> cursors[] = {
        {grdJailLog, &data.qryJailLog()},
        {grdJailLogRef, &data.qryJailLogRef()},
        {grdSupervisorLog, &data.qrySupervisorLog()},
        {grdSupervisorLogInmates, &data.qrySupervisorLinkedInmates()},
        {grdWatchLog, &data.qryJBWatchLog()},
        {grdJailWatchRef, &data.qryJailWatchRef()},
    };
    // Each link is parented to its view and goes with it.
    for (const auto &[view, rows] : cursors)
        new GridCursorLink(*view, *rows, view);

    pmLinkedInmates = new QMenu(this);
    pmLinkedInmates->addAction(actDelete);
    grdJailLogRef->setContextMenuPolicy(Qt::CustomContextMenu);
    // Actions are updated before the menu pops up, so Delete matches the clicked row rather than
    // waiting for the next 250 ms tick.
    connect(grdJailLogRef, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        UpdateActions();
        pmLinkedInmates->popup(grdJailLogRef->mapToGlobal(at));
    });
    pmWatchLog = new QMenu(this);
    pmWatchLog->addAction(actPrintWatch);
    pmWatchLog->addAction(actPrintAllWatches);
    grdWatchLog->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grdWatchLog, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { pmWatchLog->popup(grdWatchLog->mapToGlobal(at)); });

    // The sort menu asks for the active page's sorter each time; the watch page has none and gets
    // null.
    pmSort = new TSortMenu(
        [this]() -> TQvGridSorter * {
            switch (ActivePage()) {
            case TLogPage::Activity:
                return GridSorter;
            case TLogPage::Supervisor:
                return SupervisorSorter;
            case TLogPage::Watch:
                break;
            }
            return nullptr;
        },
        this);
    connect(pmSort, &QMenu::aboutToShow, this, [this] { pmSort->prepareChecks(GridSorter); });
    pldButton->setMenu(pmSort);
    for (LogGridView *view : {grdJailLog, grdSupervisorLog}) {
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(view, &QWidget::customContextMenuRequested, this,
                [this, view](const QPoint &at) { pmSort->popup(view->mapToGlobal(at)); });
    }
}

void TfrmJailLog::buildMenus()
{
    QMenuBar *bar = menuBar();
    QMenu *file = bar->addMenu(QStringLiteral("File"));
    file->addAction(actNew);
    file->addAction(actOpen);
    file->addAction(actDelete);
    file->addSeparator();
    file->addAction(actExit);

    QMenu *view = bar->addMenu(QStringLiteral("View"));
    view->addAction(actViewActivityLog);
    view->addAction(actViewWatchLog);
    view->addAction(actViewSupervisorLog);
    view->addSeparator();
    view->addAction(miHideSearchBar);
    view->addAction(miHideSavedSearches);
    view->addAction(miHideToolbar);

    QMenu *options = bar->addMenu(QStringLiteral("&Options"));
    options->addAction(actFacility);
    options->addAction(actDorm);
    options->addSeparator();
    options->addAction(miChangeSortOrder);
    options->addAction(actFind);

    // The report tree.
    mnuReports = bar->addMenu(QStringLiteral("&Reports"));
    // The Reports menu follows actReports' enabled state, which UpdateActions sets.
    mnuReports->menuAction()->setEnabled(actReports->isEnabled());
    connect(actReports, &QAction::changed, this,
            [this] { mnuReports->menuAction()->setEnabled(actReports->isEnabled()); });
    addReportLeaves(mnuReports->addMenu(QStringLiteral("Activity Logs")), false);
    QMenu *watches = mnuReports->addMenu(QStringLiteral("Watch Logs"));
    watches->addAction(actPrintWatch);
    // An item of its own: the dorm's name goes into this caption only, not
    // into the watch list's pop-up.
    miDormWatchLogs = watches->addAction(actPrintAllWatches->text());
    miDormWatchLogs->setEnabled(actPrintAllWatches->isEnabled());
    connect(miDormWatchLogs, &QAction::triggered, actPrintAllWatches, &QAction::trigger);
    connect(actPrintAllWatches, &QAction::changed, miDormWatchLogs,
            [this] { miDormWatchLogs->setEnabled(actPrintAllWatches->isEnabled()); });
    mnuSupervisorReports = mnuReports->addMenu(QStringLiteral("Supervisor Logs"));
    addReportLeaves(mnuSupervisorReports, true);

    QMenu *help = bar->addMenu(QStringLiteral("&Help"));
    help->addAction(miHelp);
    help->addAction(miLegend);
    help->addAction(miAbout);
}

void TfrmJailLog::addReportLeaves(QMenu *branch, bool supervisor)
{
    using Sort = TLogReportSort;
    using Basis = TLogReportPrimarySort;
    // For each basis the tree has two branches: "For [dorm] > Specify Date/Time > Order By" and
    // "Specify Dorm and Date/Time > Order By". Each Order By holds Date, Log Code, Officer and an
    // Inmate submenu.
    for (Basis basis : {Basis::psEntryDate, Basis::psOccurrenceDate}) {
        QMenu *based = branch->addMenu(basis == Basis::psEntryDate
                                           ? QStringLiteral("Based on Entry Date")
                                           : QStringLiteral("Based on Occurrence Date"));
        QMenu *forDorm = based->addMenu(QStringLiteral("For [XX] Dorm"));
        // These titles are kept so ShowFacilityAndDorm can put the dorm code in them.
        mnuForDorm << forDorm;
        QMenu *specifyDate = forDorm->addMenu(QStringLiteral("Specify Date/Time"));
        QMenu *specifyDorm = based->addMenu(QStringLiteral("Specify Dorm and Date/Time"));
        for (QMenu *range : {specifyDate, specifyDorm}) {
            const bool dorms = range == specifyDorm;
            QMenu *orderBy = range->addMenu(QStringLiteral("Order By"));
            auto leaf = [this](QMenu *menu, const QString &caption,
                               std::function<void()> print) {
                connect(menu->addAction(caption), &QAction::triggered, this, std::move(print));
            };
            const std::pair<QString, std::pair<Sort, Sort>> sorts[] = {
                {QStringLiteral("Date"), {Sort::sortLogDate, Sort::sortLogDateChooseDorm}},
                {QStringLiteral("Log Code"), {Sort::sortLogCode, Sort::sortLogCodeChooseDorm}},
                {QStringLiteral("Officer"), {Sort::sortOfficer, Sort::sortOfficerChooseDorm}},
            };
            for (const auto &[caption, choice] : sorts) {
                // Under the dorm-choice branch the ChooseDorm sorts are used; PrintLogReport turns
                // them into a dorm selection in its range dialog.
                const Sort sort = dorms ? choice.second : choice.first;
                leaf(orderBy, caption,
                     [this, sort, supervisor, basis] { PrintLogReport(sort, supervisor, basis); });
            }
            QMenu *inmate = orderBy->addMenu(QStringLiteral("Inmate"));
            // Inmate by JailLog No is an inmate report when a dorm is chosen and otherwise the log
            // report sorted by inmate log number. Booking No prints inmate entries when a dorm is
            // chosen and links by book number otherwise.
            if (dorms) {
                leaf(inmate, QStringLiteral("JailLog No"), [this, supervisor, basis] {
                    PrintInmateReport(TInmateReportKind::InmateEntriesByLogNo, supervisor, basis);
                });
            } else {
                leaf(inmate, QStringLiteral("JailLog No"), [this, supervisor, basis] {
                    PrintLogReport(Sort::sortInmateLogNumber, supervisor, basis);
                });
            }
            const TInmateReportKind byBook = dorms ? TInmateReportKind::InmateEntriesByBookNo
                                                   : TInmateReportKind::LinksByBookNo;
            leaf(inmate, QStringLiteral("Booking No"), [this, byBook, supervisor, basis] {
                PrintInmateReport(byBook, supervisor, basis);
            });
        }
    }
}

void TfrmJailLog::connectHandlers()
{
    connect(pcLogTypes, &QTabWidget::currentChanged, this, [this] { pcLogTypesChange(); });
    // Pages are chosen by tab index, so TLogPage values must equal the tab positions set in
    // buildLayout.
    auto view = [this](QAction *action, TLogPage page) {
        connect(action, &QAction::triggered, this, [this, page] {
            // A hidden page cannot be chosen.
            if (!pcLogTypes->isTabVisible(int(page)))
                return;
            setActivePage(page);
        });
    };
    view(actViewActivityLog, TLogPage::Activity);
    view(actViewWatchLog, TLogPage::Watch);
    view(actViewSupervisorLog, TLogPage::Supervisor);

    connect(miHideSearchBar, &QAction::triggered, this,
            [this] { SetSearchBarVisible(!FSearchBarVisible); });
    connect(miHideSavedSearches, &QAction::triggered, this,
            [this] { SetSavedSearchesVisible(!FSavedSearchesVisible); });
    connect(miHideToolbar, &QAction::triggered, this,
            [this] { SetToolbarVisible(!FToolbarVisible); });
    // A bar click reaches the Set…Visible methods through hotPaneChanged; a menu toggle sets the
    // splitter, whose signal then finds the state already equal.
    connect(SplitSearchBar, &THotSpotSplitter::hotPaneChanged, this,
            [this] { SetSearchBarVisible(!SplitSearchBar->hotPaneCollapsed()); });
    connect(SplitSavedSearches, &THotSpotSplitter::hotPaneChanged, this,
            [this] { SetSavedSearchesVisible(!SplitSavedSearches->hotPaneCollapsed()); });
    connect(miChangeSortOrder, &QAction::triggered, this, [this] { popUpSortMenu(); });
    connect(actNew, &QAction::triggered, this, [this] { actNewExecute(); });
    connect(actOpen, &QAction::triggered, this, [this] { actOpenExecute(); });
    connect(actDelete, &QAction::triggered, this, [this] { actDeleteExecute(); });
    connect(actFind, &QAction::triggered, this, [this] { actFindExecute(); });
    connect(actExit, &QAction::triggered, this, [this] { actExitExecute(); });
    connect(actDorm, &QAction::triggered, this, [this] { actChangeDormExecute(); });
    connect(actPrintWatch, &QAction::triggered, this, [this] { actPrintWatchExecute(); });
    connect(actPrintAllWatches, &QAction::triggered, this,
            [this] { actPrintAllWatchesExecute(); });
    connect(actFacility, &QAction::triggered, this, [this] { actFacilityExecute(); });
    connect(miHelp, &QAction::triggered, this, [this] { Help1Click(); });
    connect(miLegend, &QAction::triggered, this, [this] { miLegendClick(); });
    connect(miAbout, &QAction::triggered, this, [this] { miAboutClick(); });
    connect(chkSupervisorSearch, &QCheckBox::clicked, this, [this] { chkSupervisorSearchClick(); });

    // A new time window refreshes only after the first showing; before that FormShow does the
    // first fill.
    for (TRadioGroup *group : {rgLastActivityXTime, rgLastWatchXTime, rgLastSupervisorXTime})
        connect(group, &TRadioGroup::clicked, this, [this] {
            if (m_shown)
                ShowLast24hrOrAll(false);
        });

    // The entry refresh and the watch-detail close run every 60 s, and the editor's alert count
    // every second; the blink interval is set in FormCreate.
    tmrActivityLog.setInterval(60000);
    tmrCloseWatchDetails.setInterval(60000);
    tmrWatchAlertInEditor.setInterval(1000);
    connect(&tmrWatchAlertInEditor, &QTimer::timeout, this,
            [this] { tmrWatchAlertInEditorTimer(); });
    connect(&tmrBlinkWatchDue, &QTimer::timeout, this, [this] { tmrBlinkWatchDueTimer(); });
    connect(&tmrActivityLog, &QTimer::timeout, this, [this] { tmrActivityLogTimer(); });
    connect(&tmrCloseWatchDetails, &QTimer::timeout, this,
            [this] { tmrCloseWatchDetailsTimer(); });
    // The commands' enabled states follow the window as it idles.
    m_actionUpdates.setInterval(250);
    connect(&m_actionUpdates, &QTimer::timeout, this, [this] { UpdateActions(); });

    // Focus moving into or out of the search area swaps the Del and Space shortcuts through
    // SetInSearchArea.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        SetInSearchArea(isInSearchArea(now));
    });
    // The window sees key presses for all its widgets through eventFilter.
    qApp->installEventFilter(this);
}

// --- creation ------------------------------------------------------------------

void TfrmJailLog::FormCreate()
{
    TdtmJailLog &data = m_modules.jailLog;
    TdtmJAILCFG &cfg = m_modules.jailCfg;
    try {
        // A single fixed border: the window keeps its size.
        setFixedSize(1024, 768);
        // Centred on the primary screen's available area; with no screen the window stays where it
        // is.
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
        FRecordWasAdded = false;

        TQvMSTable &employees = m_modules.mastCfg.tblEmpMast();
        employees.setFiltered(false);
        // Employees marked HIDE are filtered out; the filter is set while filtering is off and
        // then turned on.
        employees.setFilter([](TQvDataSet &row) {
            return !row.fieldByName(QStringLiteral("HIDE")).asBoolean();
        });
        employees.setFiltered(true);
        employees.open();
        cfg.tblCFGFACI().open();
        cfg.tblCFGLOGCODE().open();
        cfg.qryCfgConditionAttitude().open();

        // The splash goes before any login dialog appears.
        if (m_services.freeSplash)
            m_services.freeSplash();

        // Each failing step has already called Terminate; returning leaves the rest undone, and
        // m_terminated keeps showEvent and UpdateActions from acting.
        if (!identifyOfficer())
            return;

        // The log-in row is written once the officer is identified; m_loggedIn then lets
        // writeLogOut record the matching log-out.
        data.WriteJailLogTransLog({}, {}, {}, QStringLiteral("Log In Jail Log"),
                                  QStringLiteral("JBLOG"), etLogIn);
        m_loggedIn = true;

        // chooseDorm(true) insists on a dorm and ends the program with code 0 when its dialog is
        // cancelled.
        if (!chooseFacility() || !chooseDorm(true))
            return;

        TfrmJail_Progress progress(this);
        progress.start(QStringLiteral("Please wait while Dorm settings are loading."), 0, 50, 10);
        progress.StepIt();
        ShowFacilityAndDorm();
        data.UpdateTabsInmatesCountCaption();
        RefreshMainMenuStatusBar();
        progress.StepIt();

        {
            WaitCursor hourglass;
            // The search frame's callbacks lead to the saved-searches pane and back to this
            // window.
            fraJLSearch->OnSaveSearch = [this](const QString &state, const QString &summary) {
                fraSavedSearches->SaveSearch(state, summary);
            };
            fraJLSearch->OnSearchComplete = [this](TfraRMSSearch *sender) {
                fraJLSearchSearchComplete(sender);
            };
            fraSavedSearches->OnOpenSearch = [this](const QString &state) {
                OpenSavedSearch(state);
            };
            // A new search is named in place: its pane must be open.
            fraSavedSearches->OnMakeVisible = [this] { SetSavedSearchesVisible(true); };
            fraSavedSearches->setUseWindowsFontsAndColors(true);
            QList<QPair<QString, QString>> codes;
            TQvDataSet &logCodes = cfg.tblCFGLOGCODE();
            // Every log code, in the table's order, goes to the search as a (code, description)
            // pair.
            for (logCodes.first(); !logCodes.eof(); logCodes.next()) {
                codes.append({logCodes.fieldByName(QStringLiteral("LOGCODE")).asString(),
                              logCodes.fieldByName(QStringLiteral("CODEDESC")).asString()});
            }
            fraJLSearch->setLogCodes(codes);
            TdtmMastCfg *mastCfg = &m_modules.mastCfg;
            fraJLSearch->setNumberPrefixProvider(
                [mastCfg](const QString &type) { return mastCfg->NumberPrefix(type); });
            // Both flags are forced false first so the calls below see a change and open both
            // panes.
            FSearchBarVisible = false;
            FSavedSearchesVisible = false;
            SetSearchBarVisible(true);
            SetSavedSearchesVisible(true);
            SetToolbarVisible(true);
        }
        progress.StepIt();

        TJailLogSession &session = data.Session();
        session.ReadRights(m_modules.access);
        // Juvenile masking in the two linked-inmate grids is turned on with the session's right to
        // view juveniles.
        for (LogGridModel *inmates : {m_jailLogRefModel.get(), m_supervisorInmatesModel.get()})
            inmates->setJuvenileMasking(true, session.mayViewJuveniles());

        TdtmSharedINI &shared = m_modules.sharedINI;
        const QString group = QStringLiteral("JailLog");
        // These come from the shared INI's JailLog group; the defaults are both sounds on, no
        // sound file and a warning 1 minute before expiry.
        FUseWatchExpiredSound =
            shared.GetBooleanValue(group, QStringLiteral("UseWatchExpiredSound"), true);
        FUseWatchBeforeExpireSound =
            shared.GetBooleanValue(group, QStringLiteral("UseWatchBeforeExpireSound"), true);
        FWatchExpireWarningSound =
            shared.GetStringValue(group, QStringLiteral("WatchExpireWarningSound"), QString());
        FWatchBeforeExpireMinutes =
            shared.GetIntegerValue(group, QStringLiteral("WatchBeforeExpireMinutes"), 1);

        // Without the right, the supervisor page, search, reports and view command are withdrawn.
        SetSupervisorLogAvailable(session.mayAccessSupervisorLog());

        progress.close();
        {
            // The page is made active before the window works; no refresh yet.
            const QSignalBlocker blocker(pcLogTypes);
            pcLogTypes->setCurrentIndex(int(TLogPage::Activity));
        }
        // One-second ticks drive the blink and, by counting, the watch refresh and the alert
        // checks.
        tmrBlinkWatchDue.setInterval(1000);

        // Each sorter gets a second definition, DATE + TIME, for the Entry column, starts on
        // JAILLOGNO, and updates the sort menu's checks after each sort.
        auto sorter = [this](LogGridView *grid, TQvCustomMSQuery &view) {
            auto *s = new TQvGridSorter(this, grid, view);
            s->setAfterSort([this](TQvGridSorter &sorted) { pmSort->ShowSortMenuChecks(sorted); });
            s->AltSortDefs().insert(QStringLiteral("Entry"), QStringLiteral("DATE + TIME"));
            s->SetSortOrder(QStringLiteral("JAILLOGNO"), true);
            return s;
        };
        GridSorter = sorter(grdJailLog, data.qryJailLog());
        SupervisorSorter = sorter(grdSupervisorLog, data.qrySupervisorLog());
        // Actions are set once now and then every 250 ms.
        UpdateActions();
        m_actionUpdates.start();
        // The idle lock is made after the login; its limit comes from the access module.
        m_idleLock = new TIdleLock(*this, m_modules.access, [this] { LogOutFromLock(); });
        connect(m_idleLock, &TIdleLock::lockedChanged, this, [this](bool locked) {
            // Only an unlock that finds an alert held by the lock checks again; std::exchange
            // clears the flag in the same step, and the list is scanned afresh.
            if (locked || !std::exchange(m_alertHeldByLock, false))
                return;
            // The sound was heard; the window goes by the list as it is now.
            const auto [expired, dueSoon] = scanWatchList();
            raiseWatchAlertWindow(expired, dueSoon);
        });
    } catch (const std::exception &e) {
        // Any failure during creation closes the configuration tables, reports the error with the
        // procedure name and ends the program with code 1.
        closeConfigurationTables();
        userInteraction().error(errorMessage(e)
                                + QStringLiteral(" / Procedure: TfrmJailLog.FormCreate"));
        Terminate(1);
    }
}

bool TfrmJailLog::identifyOfficer()
{
    TdtmAccess &access = m_modules.access;
    TdtmJailLog &data = m_modules.jailLog;
    // Login prompts come from the services when given; otherwise from dialogs built once and kept
    // for the window's life.
    if (!m_services.loginPrompts && !m_loginDialogs)
        m_loginDialogs = std::make_unique<LoginDialogsHolder>(&access);
    access.setLoginPrompts(m_services.loginPrompts ? m_services.loginPrompts
                                                   : &m_loginDialogs->prompts);
    m_loginPromptsSet = true;

    // Arguments from the services win; otherwise the command line without the program name is
    // used.
    const QStringList args = m_services.arguments ? *m_services.arguments
                                                  : QCoreApplication::arguments().mid(1);
    QString login;
    // With no argument the login dialog runs; otherwise the first argument is the user name.
    if (args.isEmpty()) {
        login = access.Login(kCaption, true);
    } else {
        // The access level given after the name is read from the access
        // tables below like any other.
        login = access.SetUserName(args.at(0).trimmed(), true);
    }
    // An empty login ends the program with code 0; a login that matches no employee ends it with
    // code 1.
    if (login.isEmpty()) {
        Terminate(0);
        return false;
    }
    TJailLogSession &session = data.Session();
    session.beginLogin(login);
    if (session.Identify(access, m_modules.mastCfg.tblEmpMast())
        != TJailLogSession::Identification::Identified) {
        Terminate(1);
        return false;
    }
    return true;
}

bool TfrmJailLog::pickFacility()
{
    TQvMSTable &facilities = m_modules.jailCfg.tblCFGFACI();
    // An injected chooser replaces the dialog; either way the caller reads the table's current row
    // afterwards.
    return m_services.chooseFacility ? m_services.chooseFacility(this, facilities)
                                     : SelectFacilityDialog(facilities, this)->Execute();
}

bool TfrmJailLog::pickDorm()
{
    TQvMSQuery &dorms = m_modules.jailCfg.qryDorm();
    return m_services.chooseDorm ? m_services.chooseDorm(this, dorms)
                                 : SelectDormDialog(dorms, this)->Execute();
}

bool TfrmJailLog::chooseFacility()
{
    TdtmJailLog &data = m_modules.jailLog;
    TQvMSTable &facilities = m_modules.jailCfg.tblCFGFACI();
    const int count = facilities.recordCount();
    // No facilities at all ends the program with code 1 after a warning.
    if (count == 0) {
        userInteraction().warning(QStringLiteral("No Facilities had been configure. Please "
                                                 "Contact Your \r\nAdministrator."));
        Terminate(1);
        return false;
    }
    auto take = [&] {
        data.Session().setFacility(
            facilities.fieldByName(QStringLiteral("FACILITYID")).asString(),
            facilities.fieldByName(QStringLiteral("FACILITYDESC")).asString());
    };
    // A single facility is taken without a dialog.
    if (count == 1) {
        facilities.first();
        take();
        return true;
    }
    // The dialog repeats until a row has both a code and a description; a cancel ends the program
    // with code 0.
    while (true) {
        if (!pickFacility()) {
            Terminate(0);
            return false;
        }
        take();
        if (!data.Session().xsFACILITYCODE().isEmpty()
            && !data.Session().xsFACILITYDESC().isEmpty())
            return true;
        userInteraction().information(QStringLiteral("A facility needs to be selected."));
    }
}

bool TfrmJailLog::chooseDorm(bool required)
{
    TdtmJailLog &data = m_modules.jailLog;
    TdtmJAILCFG &cfg = m_modules.jailCfg;
    // The dorm query is opened for the session's facility before the choice.
    cfg.OpenDorms(data.Session().xsFACILITYCODE());
    TQvMSQuery &dorms = cfg.qryDorm();
    while (true) {
        if (!pickDorm()) {
            if (required)
                Terminate(0);
            return false;
        }
        const QString code = dorms.fieldByName(QStringLiteral("DORMCODE")).asString();
        const QString desc = dorms.fieldByName(QStringLiteral("DORMDESC")).asString();
        // When a dorm is not required, even an empty choice is taken.
        if (!required || (!code.isEmpty() && !desc.isEmpty())) {
            data.Session().setDorm(code, desc);
            return true;
        }
        userInteraction().information(QStringLiteral("A dorm needs to be selected."));
    }
}

void TfrmJailLog::closeConfigurationTables()
{
    try {
        m_modules.mastCfg.tblEmpMast().close();
        m_modules.jailCfg.tblCFGFACI().close();
        m_modules.jailCfg.qryDorm().close();
        m_modules.jailCfg.tblCFGLOGCODE().close();
        m_modules.jailCfg.qryCfgConditionAttitude().close();
    } catch (...) {
        // The program ends; the message already shown is the one that counts.
    }
}

void TfrmJailLog::Terminate(int exitCode)
{
    // The loop is ended only when one runs; during construction nothing exits, so callers return
    // as well.
    m_terminated = true;
    m_actionUpdates.stop();
    if (m_idleLock)
        m_idleLock->stop();
    if (m_services.terminate)
        m_services.terminate(exitCode);
    else if (QThread::currentThread()->loopLevel() > 0)
        QCoreApplication::exit(exitCode);
}

// --- showing and pages -----------------------------------------------------------

void TfrmJailLog::showEvent(QShowEvent *event)
{
    TVekMainThemeForm::showEvent(event);
    // FormShow runs once, on the first showing, and never after Terminate.
    if (!m_shown && !m_terminated) {
        m_shown = true;
        FormShow();
    }
}

void TfrmJailLog::FormShow()
{
    SetSearchesEnabled(true);
    SetSavedSearchesEnabled(true);
    // The first fill covers every page, whichever page is active.
    ShowLast24hrOrAll(true);
    TdtmJailLog &data = m_modules.jailLog;
    // Both entry views start on their first row.
    if (data.qryJailLog().active())
        data.qryJailLog().first();
    if (data.qrySupervisorLog().active())
        data.qrySupervisorLog().first();
    // The timers start only now, once the views hold data.
    tmrBlinkWatchDue.start();
    tmrActivityLog.start();
    if (m_idleLock)
        m_idleLock->start();
}

TLogPage TfrmJailLog::ActivePage() const
{
    return TLogPage(pcLogTypes->currentIndex());
}

void TfrmJailLog::setActivePage(TLogPage page)
{
    if (ActivePage() == page)
        return;
    pcLogTypes->setCurrentIndex(int(page));
}

void TfrmJailLog::pcLogTypesChange()
{
    // Everything page-specific is turned off first, then the active page's set is turned back on.
    for (TRadioGroup *group : {rgLastActivityXTime, rgLastWatchXTime, rgLastSupervisorXTime}) {
        group->setEnabled(false);
        group->hide();
    }
    SetSearchesEnabled(false);
    SetSavedSearchesEnabled(false);
    miChangeSortOrder->setEnabled(false);
    pldButton->setEnabled(false);
    tmrActivityLog.stop();

    switch (ActivePage()) {
    case TLogPage::Activity:
    case TLogPage::Supervisor: {
        SetSearchesEnabled(true);
        SetSavedSearchesEnabled(true);
        miChangeSortOrder->setEnabled(true);
        pldButton->setEnabled(true);
        TRadioGroup *group = ActivePage() == TLogPage::Activity ? rgLastActivityXTime
                                                                 : rgLastSupervisorXTime;
        group->setEnabled(true);
        group->show();
        break;
    }
    // The watch page runs the 60-second timer too, and its ticks refresh the entry views.
    case TLogPage::Watch:
        tmrActivityLog.start();
        rgLastWatchXTime->setEnabled(true);
        rgLastWatchXTime->show();
        break;
    }
    // Only the active page is refreshed, and only after the first showing.
    if (m_shown)
        ShowLast24hrOrAll(false);
    UpdateActions();
}

TRadioGroup &TfrmJailLog::timeWindowOfActivePage() const
{
    switch (ActivePage()) {
    case TLogPage::Activity:
        return *rgLastActivityXTime;
    case TLogPage::Supervisor:
        return *rgLastSupervisorXTime;
    case TLogPage::Watch:
        break;
    }
    return *rgLastWatchXTime;
}

// --- the views -------------------------------------------------------------------

QString TfrmJailLog::SetTimeWindowFilter(TQvCustomMSQuery &view, TRadioGroup &group)
{
    TdtmJailLog &data = m_modules.jailLog;
    // The current order is read before the filter changes, so the same sort is set again.
    xsCurrentOrder = GetDataSetOrder(view);
    const QString window = jl::jaillog::TimeWindowCondition(TLogPage::Activity,
                                                            group.ItemIndex());
    QString key;
    // The current row's UNIQUEKEY is returned so the caller can move back to it; a closed or empty
    // view gives an empty key.
    if (view.active() && !view.isEmpty()) {
        if (TField *field = view.findField(QStringLiteral("UNIQUEKEY")))
            key = field->asString();
    }
    data.SetSort(view, xsCurrentOrder);
    // The supervisor log covers the whole facility whichever page is active
    // (the first showing refreshes it from the activity page).
    if (&view == &data.qrySupervisorLog())
        view.setMacro(QStringLiteral("UserFilter"),
                      jl::jaillog::SupervisorUserFilter(data.Session().xsFACILITYCODE(), window));
    else
        view.setMacro(QStringLiteral("UserFilter"),
                      jl::jaillog::ActivityUserFilter(data.Session().xsFACILITYCODE(),
                                                      data.Session().xsDOORMSCODE(), window));
    return key;
}

void TfrmJailLog::ShowLast24hrOrAll(bool AllPages)
{
    TdtmJailLog &data = m_modules.jailLog;
    const TLogPage page = ActivePage();
    // The search pumps events; no timer refresh may run in between.
    const RefreshScope refreshing(m_refreshing);
    try {
        ensureConnected();
        // The search works on one view; the other is refreshed in its window.
        const bool supervisorSearch = chkSupervisorSearch->isChecked();
        // The view the search is bound to reruns its search under the new filter; the other is
        // refreshed keeping its row, or opened the first time.
        const auto show = [&](TQvMSQuery &view, TRadioGroup &group, bool searched) {
            const QString key = SetTimeWindowFilter(view, group);
            if (searched) {
                fraJLSearch->Search();
            } else {
                if (view.active())
                    RefreshKeepingRow(view);
                else
                    view.open();
                // Reaching LogViewRowLimit rows warns that the results were cut.
                if (view.recordCount() >= jl::jaillog::LogViewRowLimit)
                    userInteraction().warning(ResultsLimitedWarning(jl::jaillog::LogViewRowLimit));
            }
            if (view.active() && !view.isEmpty() && !key.isEmpty())
                view.locate(QStringLiteral("UNIQUEKEY"), key);
        };
        if (page == TLogPage::Activity || AllPages)
            show(data.qryJailLog(), *rgLastActivityXTime, !supervisorSearch);
        if (page == TLogPage::Supervisor || AllPages)
            show(data.qrySupervisorLog(), *rgLastSupervisorXTime, supervisorSearch);
        // The watch list's filter depends only on facility and dorm; the time window applies to
        // the watch entries' query.
        if (page == TLogPage::Watch || AllPages) {
            data.qryJBWatchLog().setMacro(
                QStringLiteral("UserFilter"),
                jl::jaillog::WatchListUserFilter(data.Session().xsFACILITYCODE(),
                                                 data.Session().xsDOORMSCODE()));
            data.qryJailWatchRef().setMacro(
                QStringLiteral("UserFilter"),
                jl::jaillog::TimeWindowCondition(TLogPage::Watch, rgLastWatchXTime->ItemIndex()));
            if (data.qryJBWatchLog().active())
                RefreshKeepingRow(data.qryJBWatchLog());
            else
                data.qryJBWatchLog().open();
            // The read time lets scanWatchList age the minute counts the server gave.
            m_watchListReadAt = clockNow();
        }
        // Success clears both failure flags and any error sets both, so the timer refreshes reopen
        // closed views.
        m_entryViewsFailed = false;
        m_watchListFailed = false;
    } catch (const std::exception &e) {
        m_entryViewsFailed = true;
        m_watchListFailed = true;
        userInteraction().warning(errorMessage(e)
                                  + QStringLiteral(" / procedure: TfrmJailLog.ShowLast24hrOrAll"));
    }
}

void TfrmJailLog::fraJLSearchSearchComplete(TfraRMSSearch *)
{
    // No timer refresh runs while the question is open.
    const RefreshScope refreshing(m_refreshing);
    try {
        TdtmJailLog &data = m_modules.jailLog;
        const bool supervisor = chkSupervisorSearch->isChecked();
        TQvMSQuery &view = supervisor ? data.qrySupervisorLog() : data.qryJailLog();
        TRadioGroup &group = supervisor ? *rgLastSupervisorXTime : *rgLastActivityXTime;
        LogGridView *grid = supervisor ? grdSupervisorLog : grdJailLog;
        const TLogPage page = supervisor ? TLogPage::Supervisor : TLogPage::Activity;

        // An empty result in a limited window asks whether to widen it: Yes moves to the next
        // item, All to the all-time item, and No keeps the window.
        if (view.active() && view.isEmpty() && group.ItemIndex() != jl::jaillog::AllTimeItem) {
            const auto answer = userInteraction().message(
                UserInteraction::MessageKind::Information,
                jl::jaillog::WideningQuestion(group.itemCaption(group.ItemIndex())),
                int(UserInteraction::Button::Yes) | int(UserInteraction::Button::No)
                    | int(UserInteraction::Button::All));
            if (answer == UserInteraction::Button::Yes)
                group.setItemIndex(group.ItemIndex() + 1);
            else if (answer == UserInteraction::Button::All)
                group.setItemIndex(jl::jaillog::AllTimeItem);
        }
        if (ActivePage() == page && grid->isVisible())
            grid->setFocus();
    } catch (const std::exception &e) {
        userInteraction().warning(
            errorMessage(e) + QStringLiteral(" / procedure: TfrmJailLog.fraJLSearchSearchComplete"));
    }
}

void TfrmJailLog::ensureConnected()
{
    // A connection that went away comes back with the next refresh.
    TQvSQLDatabase &db = m_modules.jailLog.dbJail();
    if (!db.connected())
        db.open();
}

void TfrmJailLog::refreshEntryViews()
{
    TdtmJailLog &data = m_modules.jailLog;
    // After a failure, closed views that already have a filter are opened again; otherwise a
    // closed view stays closed.
    const bool reopen = m_entryViewsFailed;
    try {
        ensureConnected();
        for (TQvMSQuery *view : {&data.qryJailLog(), &data.qrySupervisorLog()}) {
            if (view->active())
                RefreshKeepingRow(*view);
            else if (reopen && !view->macroByName(QStringLiteral("UserFilter")).isEmpty())
                view->open();
        }
        m_entryViewsFailed = false;
    } catch (const std::exception &e) {
        m_entryViewsFailed = true;
        // Behind the lock the next refresh after the unlock tells it.
        const QString where = QStringLiteral(" / procedure: TfrmJailLog.tmrActivityLogTimer");
        if (!Locked())
            userInteraction().warning(errorMessage(e) + where);
    }
}

void TfrmJailLog::refreshWatchList()
{
    TdtmJailLog &data = m_modules.jailLog;
    try {
        ensureConnected();
        TQvMSQuery &watches = data.qryJBWatchLog();
        if (watches.active())
            RefreshKeepingRow(watches);
        else if (m_watchListFailed)
            watches.open();
        // The read time moves only when the list actually holds data from the server.
        if (watches.active())
            m_watchListReadAt = clockNow();
        m_watchListFailed = false;
    } catch (const std::exception &e) {
        m_watchListFailed = true;
        const QString where = QStringLiteral(" / procedure: TfrmJailLog.tmrBlinkWatchDueTimer");
        if (!Locked())
            userInteraction().warning(errorMessage(e) + where);
    }
}

// --- timers ----------------------------------------------------------------------

void TfrmJailLog::tmrBlinkWatchDueTimer()
{
    // A message or the editor is open: the refreshes wait for it, the alert
    // does not; its check reads only the list in memory.
    if (m_refreshing) {
        // While busy only the alert count advances, so alerts still come about once a minute from
        // the list in memory.
        SetRefreshWatchAlertCounter(FRefreshWatchAlertCounter + 1);
        return;
    }
    const RefreshScope refreshing(m_refreshing);
    releaseAlertHeldByModal();
    // The phase flips every second; the watch grid repaints only when no watch is expanded.
    FBlinkWatchDue = !FBlinkWatchDue;
    SetRefreshWatchDueCounter(FRefreshWatchDueCounter + 1);
    SetRefreshWatchAlertCounter(FRefreshWatchAlertCounter + 1);
    if (ActivePage() == TLogPage::Watch && grdWatchLog->expandedRow() < 0)
        grdWatchLog->viewport()->update();
}

void TfrmJailLog::SetRefreshWatchDueCounter(int count)
{
    FRefreshWatchDueCounter = count;
    // At one tick a second, 30 counts refresh the watch list every 30 s; with a watch expanded the
    // count resets but the refresh is skipped.
    if (count < 30)
        return;
    FRefreshWatchDueCounter = 0;
    if (grdWatchLog->expandedRow() < 0)
        refreshWatchList();
}

void TfrmJailLog::SetRefreshWatchAlertCounter(int count)
{
    FRefreshWatchAlertCounter = count;
    // 59 counts from the blink timer or the editor's timer check alerts about once a minute.
    if (count < 59)
        return;
    FRefreshWatchAlertCounter = 0;
    CheckWatchAlerts();
}

// --- watch alerts ----------------------------------------------------------------

void TfrmJailLog::tmrWatchAlertInEditorTimer()
{
    // The blink timer is stopped while the editor is open; this one-second timer keeps the alert
    // count going.
    SetRefreshWatchAlertCounter(FRefreshWatchAlertCounter + 1);
}

void TfrmJailLog::CheckWatchAlerts()
{
    const auto [Expired, DueSoon] = scanWatchList();
    // The sound plays whatever the page or lock; the window then follows raiseWatchAlertWindow's
    // rules.
    if ((Expired && FUseWatchExpiredSound) || (DueSoon && FUseWatchBeforeExpireSound))
        playWarningSound();
    raiseWatchAlertWindow(Expired, DueSoon);
}

std::pair<bool, bool> TfrmJailLog::scanWatchList()
{
    // A list that could not be read may hide an overdue watch.
    if (m_watchListFailed)
        return {true, false};
    TQvMSQuery &watches = m_modules.jailLog.qryJBWatchLog();
    if (!watches.active() || watches.isEmpty())
        return {false, false};
    const TField *nextEntry = watches.findField(QStringLiteral("NextEntry"));
    if (!nextEntry)
        return {false, false};
    // The server counted the minutes when it read the list; while the list
    // is not read again (an open editor, a watch expanded) they run on.
    const qint64 elapsed = m_watchListReadAt.isValid()
                               ? std::max<qint64>(0, m_watchListReadAt.secsTo(clockNow()) / 60)
                               : 0;
    // The rows are read where they lie: the current watch stays current, the
    // grid sees no movement and the server is not asked again.
    watches.fetchAll();
    bool expired = false;
    bool dueSoon = false;
    for (int row = 0; row < watches.fetchedCount(); ++row) {
        // Example: NextEntry 10 on a list read 7 minutes ago leaves 3 minutes; 0 or less is
        // expired, and due soon needs an exact match with the setting, so it holds for one minute.
        const qint64 minutes = watches.valueAt(row, nextEntry->index()).toInt() - elapsed;
        if (minutes < 1)
            expired = true;
        if (minutes == FWatchBeforeExpireMinutes)
            dueSoon = true;
    }
    return {expired, dueSoon};
}

void TfrmJailLog::raiseWatchAlertWindow(bool expired, bool dueSoon)
{
    if (!expired && !dueSoon)
        return;
    // The list in view blinks already.
    if (ActivePage() != TLogPage::Activity && !isMinimized())
        return;
    // Nothing shows over the lock screen; the officer sees it on unlocking.
    if (Locked()) {
        // The lockedChanged handler set up in FormCreate picks this flag up on unlock.
        m_alertHeldByLock = true;
        return;
    }
    // Over a modal dialog the window could not be answered; the sound told.
    if (modalOpen()) {
        // releaseAlertHeldByModal picks this up on a later blink tick or when the editor closes.
        m_alertHeldByModal = true;
        return;
    }
    ShowWatchAlert(expired);
}

void TfrmJailLog::releaseAlertHeldByModal()
{
    if (!m_alertHeldByModal || modalOpen())
        return;
    m_alertHeldByModal = false;
    const auto [expired, dueSoon] = scanWatchList();
    raiseWatchAlertWindow(expired, dueSoon);
}

bool TfrmJailLog::modalOpen() const
{
    // The editor's own alert timer runs exactly while the editor is open.
    return tmrWatchAlertInEditor.isActive() || QApplication::activeModalWidget() != nullptr;
}

QDateTime TfrmJailLog::clockNow() const
{
    // An injected clock replaces the system time.
    return m_services.now ? m_services.now() : QDateTime::currentDateTime();
}

void TfrmJailLog::playWarningSound()
{
    const QString file =
        WatchWarningSoundFile(FWatchExpireWarningSound, QCoreApplication::applicationDirPath());
    // A missing sound file plays nothing; the player is made once, from the services or the
    // platform.
    if (!QFileInfo(file).isFile())
        return;
    if (!m_warningSound)
        m_warningSound = m_services.warningSound ? m_services.warningSound
                                                 : std::shared_ptr(makeSystemWarningSound());
    m_warningSound->play(file);
}

void TfrmJailLog::ShowWatchAlert(bool Expired)
{
    // One alert window, made on first need and reused; only its text changes.
    if (!frmAlert)
        frmAlert = new TfrmAlert(this);
    if (!frmAlert->isVisible()) {
        frmAlert->show();
        // Centred by its frame, which is known once it shows.
        frmAlert->move(frmAlert->pos() + frameGeometry().center()
                       - frmAlert->frameGeometry().center());
    }
    frmAlert->lblWarningText->setText(
        Expired ? QStringLiteral("Watch log check intervals have expired.")
                : QStringLiteral("Watch log entry needed soon."));
    // A minimized main window is restored and brought forward with the alert.
    if (isMinimized()) {
        setWindowState(windowState() & ~Qt::WindowMinimized);
        show();
        activateWindow();
    }
}

void TfrmJailLog::tmrActivityLogTimer()
{
    // A tick during a command, a question or another refresh is dropped; the next comes 60 s
    // later.
    if (m_refreshing)
        return;
    const RefreshScope refreshing(m_refreshing);
    refreshEntryViews();
}

void TfrmJailLog::tmrCloseWatchDetailsTimer()
{
    grdWatchLog->collapse();
}

// --- window state ----------------------------------------------------------------

void TfrmJailLog::RefreshMainMenuStatusBar()
{
    try {
        TdtmJailLog &data = m_modules.jailLog;
        // The panels hold the user, access code, agency name, file version and dorm counts.
        barPanels.at(0)->setText(QStringLiteral("Username: ") + data.Session().xsJLUser());
        barPanels.at(1)->setText(QStringLiteral("Access: ")
                                 + data.Session().xsJLAccessLevel().code());
        barPanels.at(2)->setText(m_modules.mastCfg.GetAgencyInfo(QStringLiteral("NAME")).trimmed());
        TQvVersionInfo version;
        version.setFilePath(QCoreApplication::applicationFilePath());
        barPanels.at(3)->setText(QStringLiteral("Version: ")
                                 + version.StringValue(TQvVersionInfo::FileVersionIndex));
        if (data.Session().hasDorm()) {
            // Example: dorm A with 12 assigned and 15 counted reads "Dorm A Assigned  [ 12 ] /
            // Head Count [ 15 ] ".
            barPanels.at(4)->setText(QStringLiteral("Dorm ") + data.Session().xsDOORMSCODE()
                                     + QStringLiteral(" Assigned ") + QStringLiteral(" [ ")
                                     + QString::number(data.xiAssignedInmatesInDorm)
                                     + QStringLiteral(" ] / Head Count [ ")
                                     + QString::number(data.xiInmatesInDorm)
                                     + QStringLiteral(" ] "));
        } else {
            barPanels.at(4)->setText(QStringLiteral("No Dorm Selected"));
        }
        // Repainted at once so the text shows during long steps.
        statusBar()->repaint();
    } catch (const std::exception &e) {
        userInteraction().warning(
            errorMessage(e) + QStringLiteral(" / procedure: TfrmJailLog.RefreshMainMenuStatusBar"));
    }
}

void TfrmJailLog::setStatusPanelText(int panel, const QString &text)
{
    // An index outside the panels is ignored; the repaint shows the text before the caller's work
    // goes on.
    if (QLabel *label = barPanels.value(panel)) {
        label->setText(text);
        label->repaint();
    }
}

void TfrmJailLog::ShowFacilityAndDorm()
{
    const TdtmJailLog &data = m_modules.jailLog;
    setWindowTitle(QStringLiteral("Jail Log For Facility [ ")
                   + QuotedText(data.Session().xsFACILITYCODE()) + QStringLiteral(" - ")
                   + QuotedText(data.Session().xsFACILITYDESC()) + QStringLiteral(" ]   Dorm [ ")
                   + QuotedText(data.Session().xsDOORMSCODE()) + QStringLiteral(" - ")
                   + QuotedText(data.Session().xsDOORMSDESC()) + QStringLiteral(" ]"));
    const QString dorm = QuotedText(data.Session().xsDOORMSCODE());
    for (QMenu *item : std::as_const(mnuForDorm))
        item->setTitle(QStringLiteral("For [ ") + dorm + QStringLiteral(" ] Dorm"));
    miDormWatchLogs->setText(QStringLiteral("Dorm [ ") + dorm + QStringLiteral(" ] Watch Logs"));
}

void TfrmJailLog::SetSupervisorLogAvailable(bool available)
{
    // The checkbox, tab, report branch and view command all follow the same right.
    chkSupervisorSearch->setVisible(available);
    chkSupervisorSearch->setEnabled(available);
    pcLogTypes->setTabVisible(int(TLogPage::Supervisor), available);
    mnuSupervisorReports->menuAction()->setVisible(available);
    actViewSupervisorLog->setEnabled(available);
}

void TfrmJailLog::SetSearchBarVisible(bool visible)
{
    // An equal state returns at once, which also ends the round trip through the splitter's
    // hotPaneChanged.
    if (visible == FSearchBarVisible)
        return;
    FSearchBarVisible = visible;
    miHideSearchBar->setText(visible ? QStringLiteral("Hide &Search Bar")
                                     : QStringLiteral("Show &Search Bar"));
    SplitSearchBar->setHotPaneCollapsed(!visible);
}

void TfrmJailLog::SetSavedSearchesVisible(bool visible)
{
    if (visible == FSavedSearchesVisible)
        return;
    FSavedSearchesVisible = visible;
    miHideSavedSearches->setText(visible ? QStringLiteral("Hide Saved Sea&rches")
                                         : QStringLiteral("Show Saved Sea&rches"));
    SplitSavedSearches->setHotPaneCollapsed(!visible);
}

void TfrmJailLog::OpenSavedSearch(const QString &searchState)
{
    SetSearchBarVisible(true);
    fraJLSearch->OpenSearchString(searchState);
}

void TfrmJailLog::SetToolbarVisible(bool visible)
{
    // Unlike the other setters, this one applies the state even when it is unchanged.
    FToolbarVisible = visible;
    pnlToolbar->setVisible(visible);
    miHideToolbar->setText(visible ? QStringLiteral("Hide &Toolbar")
                                   : QStringLiteral("Show &Toolbar"));
}

void TfrmJailLog::SetSearchesEnabled(bool enabled)
{
    if (enabled == FSearchesEnabled)
        return;
    FSearchesEnabled = enabled;
    fraJLSearch->setEnabled(enabled);
    gbSearch->setTitle(enabled ? QStringLiteral("Search") : QStringLiteral("Search Disabled"));
    // Only the caption turns red; a palette would colour every field below it.
    gbSearch->setStyleSheet(enabled ? QString()
                                    : QStringLiteral("QGroupBox#gbSearch::title { color: red; }"));
}

void TfrmJailLog::SetSavedSearchesEnabled(bool enabled)
{
    if (enabled == FSavedSearchesEnabled)
        return;
    FSavedSearchesEnabled = enabled;
    // Disabled saved searches are hidden as well, and so is their menu toggle.
    fraSavedSearches->setVisible(enabled);
    fraSavedSearches->setEnabled(enabled);
    miHideSavedSearches->setEnabled(enabled);
}

void TfrmJailLog::SetInSearchArea(bool inside)
{
    if (inside == FInSearchArea)
        return;
    FInSearchArea = inside;
    // Inside the search fields Del and Space edit text.
    if (inside) {
        // The lists are saved on entry and put back on leaving; the equality check above keeps a
        // second entry from saving the reduced lists.
        OldDeleteShortCut = actDelete->shortcuts();
        OldSearchShortCut = actFind->shortcuts();
        actDelete->setShortcuts({QKeySequence(Qt::ALT | Qt::Key_D)});
        actFind->setShortcuts({QKeySequence(Qt::ALT | Qt::Key_F)});
    } else {
        actDelete->setShortcuts(OldDeleteShortCut);
        actFind->setShortcuts(OldSearchShortCut);
    }
}

void TfrmJailLog::UpdateActions()
{
    // After Terminate the 250 ms updates stop here.
    if (m_terminated)
        return;
    const TLogPage page = ActivePage();
    const TdtmJailLog &data = m_modules.jailLog;
    // Find works only on the activity page.
    actFind->setEnabled(page == TLogPage::Activity);
    updateEntryActions();
    const TQvDataSet &watches = data.qryJBWatchLog();
    const bool watchRow = page == TLogPage::Watch && watches.active() && !watches.isEmpty();
    actPrintWatch->setEnabled(watchRow);
    actPrintAllWatches->setEnabled(watchRow);
    try {
        // Reports follow the right to view juveniles.
        actReports->setEnabled(data.Session().mayViewJuveniles());
    } catch (const std::exception &e) {
        userInteraction().error(errorMessage(e)
                                + QStringLiteral(" Procedure: TfrmJailLog.actReportsUpdate"));
    }
    try {
        TQvDataSet &facilities = m_modules.jailCfg.tblCFGFACI();
        // Change Facility and Change Dorm need at least two rows to choose from.
        actFacility->setEnabled(facilities.active() && facilities.recordCount() >= 2);
    } catch (const std::exception &e) {
        actFacility->setEnabled(false);
        userInteraction().error(
            errorMessage(e) + QStringLiteral(" Procedure: TfrmJailLog.actChangeFacilityUpdate"));
    }
    try {
        TQvDataSet &dorms = m_modules.jailCfg.qryDorm();
        actDorm->setEnabled(dorms.active() && dorms.recordCount() >= 2);
    } catch (const std::exception &e) {
        actDorm->setEnabled(false);
        userInteraction().error(errorMessage(e)
                                + QStringLiteral(" Procedure: TfrmJailLog.actChangeDormUpdate"));
    }
}

void TfrmJailLog::updateEntryActions()
{
    TdtmJailLog &data = m_modules.jailLog;
    const TLogPage page = ActivePage();
    const auto hasRows = [](const TQvDataSet &rows) { return rows.active() && !rows.isEmpty(); };
    const bool watchExpanded = grdWatchLog->expandedRow() >= 0;
    try {
        // Adding needs the add access code FA; on the watch page there must also be a watch to add
        // to.
        const bool mayAdd = data.Session().xsAddAccess().code().trimmed() == QLatin1String("FA");
        actNew->setEnabled(mayAdd
                           && (page != TLogPage::Watch || hasRows(data.qryJBWatchLog())));
    } catch (const std::exception &e) {
        actNew->setEnabled(false);
        userInteraction().error(errorMessage(e)
                                + QStringLiteral(" Procedure: TfrmJailLog.actNewUpdate"));
    }
    switch (page) {
    case TLogPage::Activity:
        actOpen->setEnabled(hasRows(data.qryJailLog()));
        break;
    case TLogPage::Supervisor:
        actOpen->setEnabled(hasRows(data.qrySupervisorLog()));
        break;
    case TLogPage::Watch:
        // On the watch page Open needs an expanded watch that has entries.
        actOpen->setEnabled(watchExpanded && hasRows(data.qryJailWatchRef()));
        break;
    }
    try {
        // recNo counts from 1 and grid rows from 0, so expanded row 4 matches recNo 5;
        // links.recNo() > 0 needs a current link.
        TQvMSQuery &links = data.qryJailLogRef();
        // The rights are those of the entry whose links show; once the
        // selection leaves it, the links shown are not the current entry's.
        bool enabled = page == TLogPage::Activity && grdJailLog->expandedRow() >= 0
                       && data.qryJailLog().active()
                       && data.qryJailLog().recNo() - 1 == grdJailLog->expandedRow()
                       && hasRows(links) && links.recNo() > 0 && data.CanUnlinkLogRecord();
        // Without the juvenile right, a juvenile's link cannot be deleted.
        if (enabled && !data.Session().mayViewJuveniles())
            enabled = !links.fieldByName(QStringLiteral("JUVENILE")).asBoolean();
        actDelete->setEnabled(enabled);
    } catch (const std::exception &e) {
        actDelete->setEnabled(false);
        userInteraction().error(errorMessage(e)
                                + QStringLiteral(" Procedure: TfrmJailLog.actDeleteUpdate"));
    }
}

// --- keys ------------------------------------------------------------------------

bool TfrmJailLog::eventFilter(QObject *watched, QEvent *event)
{
    // Only key presses for widgets of this window, outside the search area and while unlocked,
    // reach FormKeyDown; a handled key never reaches the widget.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() && !Locked()) {
        auto *target = static_cast<QWidget *>(watched);
        // Keys typed into the search area are its own, whatever has the focus.
        if (target->window() == this && !isInSearchArea(target)) {
            auto *key = static_cast<QKeyEvent *>(event);
            if (FormKeyDown(key->key(), key->modifiers()))
                return true;
        }
    }
    return TVekMainThemeForm::eventFilter(watched, event);
}

bool TfrmJailLog::isInSearchArea(const QWidget *widget) const
{
    for (const QWidget *area : {static_cast<const QWidget *>(gbSearch),
                                static_cast<const QWidget *>(fraSavedSearches)}) {
        if (widget && (widget == area || area->isAncestorOf(widget)))
            return true;
    }
    return false;
}

bool TfrmJailLog::FormKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    // Focus in the search area, or any modifier other than the keypad's, lets the key through.
    if (FInSearchArea || (modifiers & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    if (key != Qt::Key_A && key != Qt::Key_T)
        return false;
    // Only the activity page is told apart; every other page moves the
    // watch page's window.
    TRadioGroup *group = ActivePage() == TLogPage::Activity ? rgLastActivityXTime
                                                            : rgLastWatchXTime;
    // A selects the all-time item and T the first, default item.
    group->setItemIndex(key == Qt::Key_A ? jl::jaillog::AllTimeItem : 0);
    return true;
}

void TfrmJailLog::popUpSortMenu()
{
    // F4 shows the menu at the mouse pointer, and only when sorting applies to the page.
    if (miChangeSortOrder->isEnabled())
        pmSort->popup(QCursor::pos());
}

// --- commands --------------------------------------------------------------------

LogGridView *TfrmJailLog::gridOfPage(TLogPage page) const
{
    switch (page) {
    case TLogPage::Activity:
        return grdJailLog;
    case TLogPage::Supervisor:
        return grdSupervisorLog;
    case TLogPage::Watch:
        break;
    }
    // The watch grid is the result for the watch page and for any other value.
    return grdWatchLog;
}

TQvMSQuery &TfrmJailLog::viewOfPage(TLogPage page) const
{
    TdtmJailLog &data = m_modules.jailLog;
    switch (page) {
    case TLogPage::Activity:
        return data.qryJailLog();
    case TLogPage::Supervisor:
        return data.qrySupervisorLog();
    case TLogPage::Watch:
        break;
    }
    return data.qryJBWatchLog();
}

bool TfrmJailLog::entryStored(const QString &jailLogNo)
{
    // Counts the JBLOG rows with the number, so the answer does not depend on how the editor
    // closed.
    return QueryValue(m_modules.jailLog.dbJail(),
                      QStringLiteral("SELECT COUNT(*) FROM JBLOG WHERE JAILLOGNO = :JAILLOGNO"),
                      {jailLogNo})
               .toInt()
           > 0;
}

void TfrmJailLog::closeSpecificJailLog()
{
    TQvMSQuery &entry = m_modules.jailLog.qrySpecificJailLog();
    try {
        // Whatever the editor left unsaved (the program ending under it) is
        // abandoned, and its lock with it; the audit says so.
        if (entry.state() == DataSetState::Edit || entry.state() == DataSetState::Insert) {
            const QString number = entry.fieldByName(QStringLiteral("JAILLOGNO")).asString();
            entry.cancel();
            m_modules.jailLog.WriteJailLogTransLog(
                number.trimmed(), {}, {}, QStringLiteral("Exit without saving Jail Log Record"),
                QStringLiteral("JBLOG"), etCancel);
        }
        entry.close();
    } catch (const std::exception &) {
        // Runs while a command unwinds; the command's own error is the one shown.
    }
}

void TfrmJailLog::OpenLogRecord(bool NewRecord)
{
    TdtmJAILCFG &cfg = m_modules.jailCfg;
    TQvMSTable &codes = cfg.tblCFGLOGCODE();
    const bool watch = ActivePage() == TLogPage::Watch;
    bool timersStopped = false;
    // The guard runs on every way out: it restores the timers only if they were stopped, and
    // always clears the log-code filter.
    const auto restore = qScopeGuard([&] {
        if (timersStopped) {
            tmrWatchAlertInEditor.stop();
            tmrBlinkWatchDue.start();
            if (ActivePage() == TLogPage::Activity)
                tmrActivityLog.start();
            // An alert held while the editor was open is raised now.
            releaseAlertHeldByModal();
        }
        try {
            cfg.ClearLogCodeFilter();
        } catch (const std::exception &) {
            // The table shows all codes once it is read again.
        }
    });

    // The code table is read again with only the codes for this log type: watch, or activity and
    // supervisor.
    codes.setFiltered(false);
    codes.close();
    cfg.FilterLogCodes(watch ? TLogCodeLog::Watch : TLogCodeLog::ActivityOrSupervisor);
    codes.open();
    if (codes.isEmpty()) {
        userInteraction().information(
            QStringLiteral("Log codes have not been setup for this log type.  Please setup the "
                           "log codes in Jail Configuration to continue."));
        return;
    }
    if (watch) {
        TQvMSQuery &conditions = cfg.qryCfgConditionAttitude();
        if (!conditions.active())
            conditions.open();
        if (conditions.isEmpty()) {
            userInteraction().information(
                QStringLiteral("Conditions and Attitues have not been setup for the watch log "
                               "type.  Please setup the Conditions and Attitues in Jail "
                               "Configuration to continue."));
            return;
        }
    }
    // The blink and refresh timers stop while the editor runs; the editor's one-second timer keeps
    // alerts counted, and modalOpen sees it running.
    tmrBlinkWatchDue.stop();
    tmrActivityLog.stop();
    timersStopped = true;
    tmrWatchAlertInEditor.start();
    // Without an editor service nothing is shown, and the guard restores the timers at once.
    if (m_services.showLogRecord)
        m_services.showLogRecord(this, NewRecord, watch);
}

void TfrmJailLog::actNewExecute()
{
    // No timer refresh runs while the editor or a message is open.
    const RefreshScope refreshing(m_refreshing);
    TdtmJailLog &data = m_modules.jailLog;
    const TLogPage page = ActivePage();
    // The hourglass is optional so it can be dropped before any dialog and brought back
    // afterwards.
    std::optional<WaitCursor> hourglass;
    try {
        hourglass.emplace();
        FRecordWasAdded = false;
        grdJailLog->collapse();
        const QString number = m_modules.mastCfg.GetNextNumber(QStringLiteral("JLG"));
        data.xsSelectedJailLogNo = number;
        // An empty number, or one that contains ERROR, is refused.
        if (number.isEmpty() || number.contains(QLatin1String("ERROR"))) {
            hourglass.reset();
            userInteraction().warning(
                QStringLiteral("Unable to generate a number for this record, please ensure "
                               "system Date and Time is correct and retry.If this error "
                               "persists, contact your system administrator"));
        } else {
            const QDateTime now = m_services.now ? m_services.now()
                                                 : QDateTime::currentDateTime();
            const TJailLogSession &session = data.Session();
            TQvMSQuery &entry = data.qrySpecificJailLog();
            // The guard closes the entry on every way out, cancelling an append that was never
            // saved.
            const auto closeEntry = qScopeGuard([this] { closeSpecificJailLog(); });
            // The entry query is opened on an empty number before the append.
            OpenWithParams({&entry}, QStringLiteral("JAILLOGNO"), QString());
            entry.append();
            const auto set = [&entry](const char *field, const QVariant &value) {
                entry.fieldByName(QLatin1String(field)).setValue(value);
            };
            set("DATE", QDateTime(now.date(), QTime(0, 0)));
            set("TIME", QDateTime(QDate(1899, 12, 30), now.time()));
            set("EntryDateTime", now);
            set("OccurrenceDateTime", now);
            set("USERNAME", session.xsJLUser());
            set("PERNO", session.xsJLPerNo());
            set("OFFICER", session.xsOfficerName());
            set("PRIORITY", false);
            set("DOORMSCODE", session.xsDOORMSCODE());
            set("DOORMSDESC", session.xsDOORMSDESC());
            set("FACICODE", session.xsFACILITYCODE());
            set("FACILITY", session.xsFACILITYDESC());
            set("JAILLOGNO", number);
            // The counts are refreshed first so RUNNINGCOUNT holds the current head count.
            data.UpdateTabsInmatesCountCaption();
            set("RUNNINGCOUNT", data.xiInmatesInDorm);
            // A watch entry is tied to the current watch by its UniqueKey and cell.
            if (page == TLogPage::Watch) {
                const TQvMSQuery &watches = data.qryJBWatchLog();
                set("WatchLogFKey", watches.fieldByName(QStringLiteral("UniqueKey")).asString());
                set("CellNo", watches.fieldByName(QStringLiteral("CellNo")).asString());
            } else {
                set("SupervisorLog", page == TLogPage::Supervisor);
                // Empty, not null: the log views know non-watch entries by ''.
                set("WatchLogFKey", kEmptyText);
                set("CellNo", kEmptyText);
            }
            hourglass.reset();
            OpenLogRecord(true);
            // Saved is what the database holds, however the editor ended.
            FRecordWasAdded = entryStored(number);
        }

        // The page's view is refreshed whether or not a record was added; a new record moves the
        // view to its first row.
        hourglass.emplace();
        TQvMSQuery &view = viewOfPage(page);
        if (view.active())
            RefreshKeepingRow(view);
        if (FRecordWasAdded && view.active())
            view.first();
        LogGridView *grid = gridOfPage(page);
        if (grid->isVisible())
            grid->setFocus();
    } catch (const std::exception &e) {
        hourglass.reset();
        userInteraction().error(errorMessage(e)
                                + QStringLiteral(" Procedure: TfrmJailLog.actNewExecute"));
    }
}

void TfrmJailLog::actOpenExecute()
{
    const RefreshScope refreshing(m_refreshing);
    TdtmJailLog &data = m_modules.jailLog;
    const TLogPage page = ActivePage();
    std::optional<WaitCursor> hourglass;
    try {
        const bool watch = page == TLogPage::Watch;
        TQvMSQuery &source = watch ? data.qryJailWatchRef() : viewOfPage(page);
        // On the watch page the entry comes from the expanded watch's entries, so a watch must be
        // expanded.
        if ((watch && grdWatchLog->expandedRow() < 0) || !source.active() || source.isEmpty()) {
            userInteraction().information(QStringLiteral("There is no record to view."));
            return;
        }
        hourglass.emplace();
        if (!watch)
            gridOfPage(page)->collapse();
        const QString number = source.fieldByName(QStringLiteral("JAILLOGNO")).asString();
        data.xsSelectedJailLogNo = number;
        // If opening fails, the entry is closed before the error goes on to the outer handler.
        try {
            OpenWithParams({&data.qrySpecificJailLog()}, QStringLiteral("JAILLOGNO"), number);
        } catch (...) {
            closeSpecificJailLog();
            throw;
        }
        {
            // One view event per opening, after the editor, however it ended.
            const auto viewed = qScopeGuard([&] {
                closeSpecificJailLog();
                data.WriteJailLogTransLog(number, {}, {},
                                          watch ? QStringLiteral("View Jail Watch Record")
                                                : QStringLiteral("View Jail Log Record"),
                                          QStringLiteral("JBLOG"), etView);
            });
            hourglass.reset();
            OpenLogRecord(false);
        }
        hourglass.emplace();
        // Afterwards the entry view is refreshed keeping its row; on the watch page the watch's
        // entries are refreshed and the opened entry is found again by its number.
        if (!watch) {
            TQvMSQuery &view = viewOfPage(page);
            if (view.active())
                RefreshKeepingRow(view);
        } else if (grdWatchLog->expandedRow() >= 0 && data.qryJailWatchRef().active()) {
            // A watch's entries carry no unique key; the number finds the row again.
            TQvMSQuery &entries = data.qryJailWatchRef();
            RefreshKeepingRow(entries);
            if (!entries.isEmpty())
                entries.locate(QStringLiteral("JAILLOGNO"), number);
        }
    } catch (const std::exception &e) {
        hourglass.reset();
        userInteraction().error(errorMessage(e)
                                + QStringLiteral(" Procedure: TfrmJailLog.actOpenExecute"));
    }
}

void TfrmJailLog::actDeleteExecute()
{
    const RefreshScope refreshing(m_refreshing);
    TdtmJailLog &data = m_modules.jailLog;
    try {
        TQvMSQuery &links = data.qryJailLogRef();
        // A recNo of 0 or less means there is no current link.
        if (!links.active() || links.isEmpty() || links.recNo() <= 0) {
            userInteraction().information(QStringLiteral("There are no inmate links to delete."));
            return;
        }
        const QString bookNo = links.fieldByName(QStringLiteral("BOOKNO")).asString();
        const QString jailLogNo = links.fieldByName(QStringLiteral("JAILOGNO")).asString();
        if (!userInteraction().confirm(QStringLiteral("Are you sure you want to delete inmate #")
                                       + bookNo
                                       + QStringLiteral(" from this Jail Log Record?")))
            return;
        {
            // The link and its audit row go together; a link another
            // workstation removed first leaves no second row.
            TransactionScope transaction(data.dbJail());
            data.DeleteInmateLink(bookNo, jailLogNo);
            transaction.commit();
        }
        RefreshKeepingRow(links);
    } catch (const std::exception &e) {
        userInteraction().error(errorMessage(e)
                                + QStringLiteral(" Procedure: TfrmJailLog.actDeleteLinkExecute"));
    }
}

void TfrmJailLog::actFindExecute()
{
    if (!FSearchesEnabled)
        return;
    SetSearchBarVisible(true);
    fraJLSearch->FocusFirstSearchField();
}

void TfrmJailLog::actExitExecute()
{
    try {
        if (!userInteraction().confirm(QStringLiteral("Are you sure you want to exit?")))
            return;
        // The log-out row is written before close, so closeEvent finds it written and adds no
        // second one.
        writeLogOut(QStringLiteral("Close Jail Log"));
        close();
    } catch (const std::exception &e) {
        userInteraction().error(errorMessage(e)
                                + QStringLiteral(" Procedure: TfrmJailLog.actExitExecute"));
    }
}

void TfrmJailLog::actChangeDormExecute()
{
    // A timer tick never runs inside a command, not even while its dialogs wait.
    const RefreshScope refreshing(m_refreshing);
    TdtmJailLog &data = m_modules.jailLog;
    std::unique_ptr<TfrmJail_Progress> progress;
    try {
        TQvMSQuery &dorms = m_modules.jailCfg.qryDorm();
        // pickDorm works on the dorm query already open for the current facility; a cancel changes
        // nothing.
        if (!pickDorm())
            return;
        progress = std::make_unique<TfrmJail_Progress>(this);
        progress->start(QStringLiteral("Please wait while facility settings load."), 0, 100, 20);
        progress->StepIt();
        data.Session().setDorm(dorms.fieldByName(QStringLiteral("DORMCODE")).asString(),
                               dorms.fieldByName(QStringLiteral("DORMDESC")).asString());
        progress->StepIt();
        // Every page shows the new dorm, not only the one that was active.
        ShowLast24hrOrAll(true);
        progress->StepIt();
        ShowFacilityAndDorm();
        progress->StepIt();
        data.UpdateTabsInmatesCountCaption();
        RefreshMainMenuStatusBar();
        if (data.qryJailLog().active())
            data.qryJailLog().first();
        {
            const QSignalBlocker blocker(pcLogTypes);
            // Signals are blocked, so pcLogTypesChange does not run a second refresh.
            pcLogTypes->setCurrentIndex(int(TLogPage::Activity));
        }
        progress->StepIt();
    } catch (const std::exception &e) {
        progress.reset();
        userInteraction().error(errorMessage(e)
                                + QStringLiteral(" / Procedure: TfrmJailLog.CHangeYourDorm1Click"));
    }
}

void TfrmJailLog::actFacilityExecute()
{
    const RefreshScope refreshing(m_refreshing);
    TdtmJailLog &data = m_modules.jailLog;
    TdtmJAILCFG &cfg = m_modules.jailCfg;
    std::unique_ptr<TfrmJail_Progress> progress;
    try {
        TQvMSTable &facilities = cfg.tblCFGFACI();
        if (!pickFacility())
            return;
        const TJailLogSession &session = data.Session();
        // The old pair is kept so a cancelled or failed dorm choice can restore both.
        const QString oldFacilityCode = session.xsFACILITYCODE();
        const QString oldFacilityDesc = session.xsFACILITYDESC();
        const QString oldDormCode = session.xsDOORMSCODE();
        const QString oldDormDesc = session.xsDOORMSDESC();
        // Until a dorm of the new facility is chosen, any way out (a failure
        // too) leaves the previous facility and dorm together.
        bool pairSettled = false;
        const auto keepPair = qScopeGuard([&] {
            if (pairSettled)
                return;
            try {
                restoreFacilityAndDorm(oldFacilityCode, oldFacilityDesc, oldDormCode, oldDormDesc);
            } catch (const std::exception &) {
                // The failure that brought us here is the one shown.
            }
        });
        {
            TfrmJail_Progress loading(this);
            loading.start(QStringLiteral("Please wait while facility settings load."), 0, 100, 20);
            loading.StepIt();
            data.Session().setFacility(
                facilities.fieldByName(QStringLiteral("FACILITYID")).asString(),
                facilities.fieldByName(QStringLiteral("FACILITYDESC")).asString());
            cfg.OpenDorms(data.Session().xsFACILITYCODE());
            loading.StepIt();
            const QSignalBlocker blocker(pcLogTypes);
            pcLogTypes->setCurrentIndex(int(TLogPage::Activity));
            loading.StepIt();
        }
        TQvMSQuery &dorms = cfg.qryDorm();
        cfg.OpenDorms(data.Session().xsFACILITYCODE());
        // A dorm always belongs to the facility it is filed under: without a
        // dorm of the new facility, the previous facility and dorm stay.
        bool dormChosen = false;
        // A cancelled dorm dialog, or a row without a code or description, restores the old
        // facility and dorm; the refresh below then runs for the old pair.
        if (pickDorm()) {
            const QString code = dorms.fieldByName(QStringLiteral("DORMCODE")).asString();
            const QString desc = dorms.fieldByName(QStringLiteral("DORMDESC")).asString();
            if (!code.isEmpty() && !desc.isEmpty()) {
                data.Session().setDorm(code, desc);
                dormChosen = true;
                progress = std::make_unique<TfrmJail_Progress>(this);
                progress->start(QStringLiteral("Please wait while Dorm settings are loading."), 0,
                                50, 10);
                progress->StepIt();
            } else {
                userInteraction().information(QStringLiteral("A dorm needs to be selected."));
            }
        }
        if (!dormChosen)
            restoreFacilityAndDorm(oldFacilityCode, oldFacilityDesc, oldDormCode, oldDormDesc);
        // From here on the guard does nothing; later errors keep whichever pair was settled.
        pairSettled = true;
        ShowLast24hrOrAll(true);
        ShowFacilityAndDorm();
        if (progress)
            progress->StepIt();
        data.UpdateTabsInmatesCountCaption();
        RefreshMainMenuStatusBar();
        if (data.qryJailLog().active())
            data.qryJailLog().first();
        if (progress)
            progress->StepIt();
        progress.reset();
    } catch (const std::exception &e) {
        progress.reset();
        userInteraction().error(
            errorMessage(e) + QStringLiteral(" Procedure: TfrmJailLog.actChangeFacilityExecute"));
    }
}

void TfrmJailLog::restoreFacilityAndDorm(const QString &facilityCode,
                                         const QString &facilityDesc, const QString &dormCode,
                                         const QString &dormDesc)
{
    TdtmJAILCFG &cfg = m_modules.jailCfg;
    TJailLogSession &session = m_modules.jailLog.Session();
    session.setFacility(facilityCode, facilityDesc);
    session.setDorm(dormCode, dormDesc);
    // The dialogs open on the rows in use next time.
    cfg.tblCFGFACI().locate(QStringLiteral("FACILITYID"), facilityCode);
    // The dorm query is reopened for the restored facility before its dorm is found.
    cfg.OpenDorms(facilityCode);
    cfg.qryDorm().locate(QStringLiteral("DORMCODE"), dormCode);
}

void TfrmJailLog::chkSupervisorSearchClick()
{
    TdtmJailLog &data = m_modules.jailLog;
    // The search frame switches datasets; ShowLast24hrOrAll reads the same checkbox to pick the
    // view the search reruns on.
    fraJLSearch->setDataSet(chkSupervisorSearch->isChecked() ? &data.qrySupervisorLog()
                                                             : &data.qryJailLog());
}

void TfrmJailLog::Help1Click()
{
    try {
        const QString path = m_modules.jailLog.QvConfigInfo().helpFilePath();
        // With no help path configured, nothing opens and no message shows.
        if (path.isEmpty())
            return;
        OpenHelpContents(path, QStringLiteral("Morvantel_Booking.chm"));
    } catch (const std::exception &e) {
        userInteraction().error(errorMessage(e)
                                + QStringLiteral(" Procedure: TfrmJailLog.Help1Click"));
    }
}

void TfrmJailLog::miLegendClick()
{
    TfrmJailLegend legend(this);
    legend.exec();
}

void TfrmJailLog::miAboutClick()
{
    try {
        TfrmAbout about(this);
        about.exec();
    } catch (const std::exception &e) {
        userInteraction().warning(errorMessage(e)
                                  + QStringLiteral(" / procedure: TfrmJailLog.miAboutClick"));
    }
}

bool TfrmJailLog::Locked() const
{
    // False until FormCreate has made the lock.
    return m_idleLock && m_idleLock->Locked();
}

void TfrmJailLog::LogOutFromLock()
{
    // A second call does nothing once Terminate has run, e.g. closeEvent after the lock's Log Out.
    if (m_terminated)
        return;
    try {
        // A transaction an open dialog started (the links being chosen) is
        // abandoned first, or the log-out row would be rolled back with it.
        if (m_modules.jailLog.dbJail().inTransaction())
            m_modules.jailLog.dbJail().rollback();
        writeLogOut(QStringLiteral("Close Jail Log (locked)"));
        m_modules.access.Logout();
    } catch (const std::exception &e) {
        // The officer leaves either way; the session must not stay open.
        userInteraction().error(errorMessage(e)
                                + QStringLiteral(" Procedure: TfrmJailLog.LogOutFromLock"));
    }
    // Terminate runs even after an error.
    Terminate(0);
}

void TfrmJailLog::writeLogOut(const QString &note)
{
    // At most one log-out row is written, and only after a log-in row.
    if (!m_loggedIn || m_loggedOut)
        return;
    m_loggedOut = true;
    m_modules.jailLog.WriteJailLogTransLog({}, {}, {}, note, QStringLiteral("JBLOG"), etLogOut);
}

void TfrmJailLog::closeEvent(QCloseEvent *event)
{
    // Closing a locked window is logging out, never a way around the lock.
    if (Locked())
        LogOutFromLock();
    // The title-bar button leaves without the question, but not unrecorded.
    writeLogOut(QStringLiteral("Close Jail Log"));
    // The timers stop before the base close so no tick runs while the window goes.
    tmrBlinkWatchDue.stop();
    tmrActivityLog.stop();
    tmrCloseWatchDetails.stop();
    tmrWatchAlertInEditor.stop();
    m_actionUpdates.stop();
    TVekMainThemeForm::closeEvent(event);
}

// --- reports ---------------------------------------------------------------------

void TfrmJailLog::PrintLogReport(TLogReportSort Sort, bool Supervisor,
                                 TLogReportPrimarySort PrimarySort)
{
    TdtmJailLog &data = m_modules.jailLog;
    // The three ChooseDorm sorts make the range dialog offer a dorm selection.
    const bool chooseDorm = Sort == TLogReportSort::sortLogDateChooseDorm
                            || Sort == TLogReportSort::sortLogCodeChooseDorm
                            || Sort == TLogReportSort::sortOfficerChooseDorm;
    {
        TfrmLogDormPrntRange range(data, this, [this] { return clockNow().date(); });
        range.SetShowDormSelection(chooseDorm);
        if (range.exec() != QDialog::Accepted)
            return;
    }
    // The inmate log number sort always shows inmates, without asking.
    const bool showInmates =
        Sort == TLogReportSort::sortInmateLogNumber
        || userInteraction().confirm(
            QStringLiteral("Do you want to show the inmates on this report?"));
    // With inmates shown and no dorm choice, the range is the session's dorm alone.
    if (showInmates && !chooseDorm) {
        data.xsDormStart = data.Session().xsDOORMSCODE().trimmed();
        data.xsDormEnd = data.xsDormStart;
    }
    TfrmJailLogReports reports(*m_reports);
    reports.DisplayLogReport(Sort, showInmates, Supervisor, PrimarySort);
}

void TfrmJailLog::PrintInmateReport(TInmateReportKind kind, bool Supervisor,
                                    TLogReportPrimarySort PrimarySort)
{
    {
        TfrmLogDormPrntRange range(m_modules.jailLog, this,
                                   [this] { return clockNow().date(); });
        // Only the links-by-book-number report goes without a dorm selection.
        range.SetShowDormSelection(kind != TInmateReportKind::LinksByBookNo);
        if (range.exec() != QDialog::Accepted)
            return;
    }
    TInmateReports reports(*m_reports);
    reports.Print(kind, Supervisor, PrimarySort);
}

void TfrmJailLog::actPrintWatchExecute()
{
    TdtmJailLog &data = m_modules.jailLog;
    TQvDataSet &watches = data.qryJBWatchLog();
    // The current watch's UniqueKey picks the watch; nothing prints when there is no watch row.
    if (!watches.active() || watches.isEmpty())
        return;
    ShowWatchLogReport(this, *m_reports, data.Session().xsFACILITYCODE().trimmed(),
                       data.Session().xsDOORMSCODE().trimmed(),
                       watches.fieldByName(QStringLiteral("UniqueKey")).asString(),
                       data.Session().xsJLUser(), false, [this] { return clockNow().date(); });
}

void TfrmJailLog::actPrintAllWatchesExecute()
{
    TdtmJailLog &data = m_modules.jailLog;
    // The same report call, with an empty watch key.
    ShowWatchLogReport(this, *m_reports, data.Session().xsFACILITYCODE().trimmed(),
                       data.Session().xsDOORMSCODE().trimmed(), QString(),
                       data.Session().xsJLUser(), false, [this] { return clockNow().date(); });
}
