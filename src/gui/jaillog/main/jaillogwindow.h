#pragma once

#include "core/jaillog/main/logviewfilter.h"
#include "core/reports/inmatereports.h"
#include "gui/shell/themeforms.h"

#include <QDateTime>
#include <QKeySequence>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class CodeColorResolver;
class LoginDialogsHolder;
class THotSpotSplitter;
class TIdleLock;
class LinkedInmatesExpander;
class LoginPrompts;
class LogGridModel;
class LogGridView;
class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QMenu;
class QTabWidget;
class QToolButton;
class TdtmAccess;
class TdtmJAILCFG;
class TdtmJailLog;
class TdtmMastCfg;
class TdtmSharedINI;
class TfraJLSearch;
class TfraRMSSearch;
class TfraSavedSearches;
class TQvCustomMSQuery;
class TQvDataSet;
class TQvGridSorter;
class TQvMSQuery;
class TRadioGroup;
class TSortMenu;
class TWarningSound;

// The data modules the window works with; they outlive it.
struct TJailLogModules
{
    TdtmAccess &access;
    TdtmSharedINI &sharedINI;
    TdtmMastCfg &mastCfg;
    TdtmJAILCFG &jailCfg;
    TdtmJailLog &jailLog;
};

// What the window needs from the process around it; tests substitute each.
struct TfrmJailLogServices
{
    // The program's arguments after its name; nullopt: the process's own.
    std::optional<QStringList> arguments;
    // The login dialogs; null: the program's dialogs.
    LoginPrompts *loginPrompts = nullptr;
    // Lets the user pick a row of the facility table or the dorm query and
    // answers false on Cancel; empty: the lookup dialogs.
    std::function<bool(QWidget *owner, TQvDataSet &facilities)> chooseFacility;
    std::function<bool(QWidget *owner, TQvDataSet &dorms)> chooseDorm;
    // Frees the start-up splash; empty: nothing to free.
    std::function<void()> freeSplash;
    // Ends the program once the creation returns; empty: quits the event loop.
    std::function<void(int exitCode)> terminate;
    // The workstation clock new entries are stamped with; empty: the system clock.
    std::function<QDateTime()> now;
    // Shows the entry editor modally for the entry the window prepared, and
    // returns when it closes; empty: no editor, nothing is shown.
    //
    // On the call: the data module's xsSelectedJailLogNo holds the entry's
    // number and qrySpecificJailLog is open on it; for a new entry
    // (newRecord) it holds one appended row, in insert state, whose columns
    // are filled (number, dates, officer, facility, dorm, head count, the
    // supervisor flag or the watch key and cell). The log code table is
    // filtered to the codes of the log; watchRecord is true on the watch page.
    // The window's timers are stopped.
    //
    // The editor saves (posts and commits) or abandons the row itself and
    // ends any transaction it began before it returns. An exception may pass
    // out; the window shows it. Afterwards the window cancels whatever the
    // editor left in edit or insert state, closes qrySpecificJailLog, removes
    // the filter and restarts the timers. A new entry counts as added when
    // its number is in JBLOG once the editor has returned, whichever way it
    // got there; nothing else needs telling.
    std::function<void(QWidget *owner, bool newRecord, bool watchRecord)> showLogRecord;
    // Plays the watch warning sound; null: Qt Multimedia on the default output.
    std::shared_ptr<TWarningSound> warningSound;
    // Where reports go; empty: the program's default output (the preview).
    ReportOutputFactory reportOutput;
};

// The main window: logs the officer in, fixes facility and dorm, and shows
// the dorm's activity log, its open watches and the facility's supervisor
// log on three pages, under the search bar, beside the saved searches.
class TfrmJailLog : public TVekMainThemeForm
{
    Q_OBJECT

public:
    // Runs the whole creation; when it ends the program, Terminated() is true
    // and the window must not be shown.
    TfrmJailLog(TJailLogModules modules, TfrmJailLogServices services = {},
                QWidget *parent = nullptr);
    ~TfrmJailLog() override;

    bool Terminated() const { return m_terminated; }

    // --- the logs
    void ShowLast24hrOrAll(bool AllPages);
    // Prepares an entry view for opening; answers the UNIQUEKEY of its row.
    QString SetTimeWindowFilter(TQvCustomMSQuery &view, TRadioGroup &group);
    void fraJLSearchSearchComplete(TfraRMSSearch *sender);
    // Opens the search bar and runs the saved search there.
    void OpenSavedSearch(const QString &searchState);
    jl::jaillog::TLogPage ActivePage() const;
    void setActivePage(jl::jaillog::TLogPage page);

    // --- window state
    void RefreshMainMenuStatusBar();
    // Writes one panel of the status bar and repaints it.
    void setStatusPanelText(int panel, const QString &text);
    void ShowFacilityAndDorm();
    void SetSupervisorLogAvailable(bool available);
    bool SearchBarVisible() const { return FSearchBarVisible; }
    void SetSearchBarVisible(bool visible);
    bool SavedSearchesVisible() const { return FSavedSearchesVisible; }
    void SetSavedSearchesVisible(bool visible);
    bool ToolbarVisible() const { return FToolbarVisible; }
    void SetToolbarVisible(bool visible);
    bool SearchesEnabled() const { return FSearchesEnabled; }
    void SetSearchesEnabled(bool enabled);
    bool SavedSearchesEnabled() const { return FSavedSearchesEnabled; }
    void SetSavedSearchesEnabled(bool enabled);
    bool InSearchArea() const { return FInSearchArea; }
    void SetInSearchArea(bool inside);
    // The enabled states of the commands, as their update rules give them.
    void UpdateActions();

    // --- timers; tests call the handlers directly
    void tmrBlinkWatchDueTimer();
    void tmrActivityLogTimer();
    void tmrCloseWatchDetailsTimer();
    // Counts toward the minute check while the entry editor holds the blink
    // timer stopped; the alert must not wait for the editor to close.
    void tmrWatchAlertInEditorTimer();
    bool BlinkWatchDue() const { return FBlinkWatchDue; }
    int RefreshWatchDueCounter() const { return FRefreshWatchDueCounter; }
    // At 30 the watch list is read again (unless a watch is expanded) and the
    // count starts over.
    void SetRefreshWatchDueCounter(int count);
    int RefreshWatchAlertCounter() const { return FRefreshWatchAlertCounter; }
    // At 59 the watches are checked and the count starts over.
    void SetRefreshWatchAlertCounter(int count);

    // --- watch alerts
    // Looks through the watch list as it was last read: an overdue or
    // soon-due watch plays the warning sound and, on the activity page or
    // with the window minimised, shows the alert window.
    void CheckWatchAlerts();
    void ShowWatchAlert(bool Expired);

    // --- idle lock: after the installation's idle time the data goes behind
    // a lock screen that only the officer's password lifts
    TIdleLock *IdleLock() const { return m_idleLock; }
    // While true, timers raise nothing over the lock screen; the watch alerts
    // ask here too and catch up when IdleLock() reports the unlock.
    bool Locked() const;

    // --- commands of this window
    void actNewExecute();
    void actOpenExecute();
    void actDeleteExecute();
    // Shows the editor for the entry in qrySpecificJailLog (see showLogRecord).
    void OpenLogRecord(bool NewRecord);
    // Whether the last New command left a saved entry.
    bool RecordWasAdded() const { return FRecordWasAdded; }
    void actFindExecute();
    void actExitExecute();
    void actChangeDormExecute();
    void actFacilityExecute();
    void chkSupervisorSearchClick();
    // The report commands: the range dialog, then the report.
    void PrintLogReport(TLogReportSort Sort, bool Supervisor, TLogReportPrimarySort PrimarySort);
    void PrintInmateReport(TInmateReportKind kind, bool Supervisor,
                           TLogReportPrimarySort PrimarySort);
    void actPrintWatchExecute();
    void actPrintAllWatchesExecute();

    // --- controls, for the tests
    THotSpotSplitter *SplitSearchBar = nullptr;
    THotSpotSplitter *SplitSavedSearches = nullptr;
    QGroupBox *gbSearch = nullptr;
    TfraJLSearch *fraJLSearch = nullptr;
    QCheckBox *chkSupervisorSearch = nullptr;
    TfraSavedSearches *fraSavedSearches = nullptr;
    QTabWidget *pcLogTypes = nullptr;
    QWidget *tsActivityLog = nullptr;
    QWidget *tsWatchLog = nullptr;
    QWidget *tsSupervisorLog = nullptr;
    QWidget *pnlLeyendAndSearch = nullptr;
    TRadioGroup *rgLastActivityXTime = nullptr;
    TRadioGroup *rgLastWatchXTime = nullptr;
    TRadioGroup *rgLastSupervisorXTime = nullptr;
    QToolButton *pldButton = nullptr;
    QWidget *pnlToolbar = nullptr;
    QList<QLabel *> barPanels;
    LogGridView *grdJailLog = nullptr;
    LogGridView *grdJailLogRef = nullptr;
    LogGridView *grdSupervisorLog = nullptr;
    LogGridView *grdSupervisorLogInmates = nullptr;
    LogGridView *grdWatchLog = nullptr;
    LogGridView *grdJailWatchRef = nullptr;
    TSortMenu *pmSort = nullptr;
    TQvGridSorter *GridSorter = nullptr;
    TQvGridSorter *SupervisorSorter = nullptr;

    QAction *actOpen = nullptr;
    QAction *actNew = nullptr;
    QAction *actDelete = nullptr;
    QAction *actFind = nullptr;
    QAction *actExit = nullptr;
    QAction *actFacility = nullptr;
    QAction *actDorm = nullptr;
    QAction *actReports = nullptr;
    QAction *actPrintWatch = nullptr;
    QAction *actPrintAllWatches = nullptr;
    QAction *miDormWatchLogs = nullptr; // the report menu's "Dorm [ dorm ] Watch Logs"
    QAction *actViewActivityLog = nullptr;
    QAction *actViewWatchLog = nullptr;
    QAction *actViewSupervisorLog = nullptr;
    QAction *miHideSearchBar = nullptr;
    QAction *miHideSavedSearches = nullptr;
    QAction *miHideToolbar = nullptr;
    QAction *miChangeSortOrder = nullptr;
    QAction *miHelp = nullptr;
    QAction *miLegend = nullptr;
    QAction *miAbout = nullptr;
    QMenu *mnuReports = nullptr;
    QMenu *mnuSupervisorReports = nullptr;
    QList<QMenu *> mnuForDorm;  // the "For [ dorm ] Dorm" items of both log branches
    QMenu *pmLinkedInmates = nullptr;  // pop-up of the activity page's linked inmates
    QMenu *pmWatchLog = nullptr;       // pop-up of the watch list

    QTimer tmrBlinkWatchDue;
    QTimer tmrActivityLog;
    QTimer tmrCloseWatchDetails;
    QTimer tmrWatchAlertInEditor;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildLayout();
    void buildActions();
    void buildMenus();
    void buildGrids();
    void connectHandlers();

    void FormCreate();
    void FormShow();
    void pcLogTypesChange();
    bool FormKeyDown(int key, Qt::KeyboardModifiers modifiers);
    bool isInSearchArea(const QWidget *widget) const;
    bool identifyOfficer();
    // The facility or dorm dialog on the current rows; false on Cancel.
    bool pickFacility();
    bool pickDorm();
    bool chooseFacility();
    bool chooseDorm(bool required);
    void closeConfigurationTables();
    void Terminate(int exitCode);
    void LogOutFromLock();
    // The log-out event, written once whichever way the officer leaves.
    void writeLogOut(const QString &note);

    void updateEntryActions();
    // Puts the 20 report leaves of one log under the branch.
    void addReportLeaves(QMenu *branch, bool supervisor);
    // Takes the facility and dorm back after a cancelled facility change.
    void restoreFacilityAndDorm(const QString &facilityCode, const QString &facilityDesc,
                                const QString &dormCode, const QString &dormDesc);
    bool entryStored(const QString &jailLogNo);
    void closeSpecificJailLog();
    LogGridView *gridOfPage(jl::jaillog::TLogPage page) const;
    TQvMSQuery &viewOfPage(jl::jaillog::TLogPage page) const;

    void refreshEntryViews();
    void refreshWatchList();
    // Whether a watch of the list as last read is overdue, and whether one
    // falls due in WatchBeforeExpireMinutes.
    std::pair<bool, bool> scanWatchList();
    // The alert window for what the watch list holds now, by the page rules.
    void raiseWatchAlertWindow(bool expired, bool dueSoon);
    void playWarningSound();
    // Shows the window an open modal held back, if a watch is still due.
    void releaseAlertHeldByModal();
    bool modalOpen() const;
    QDateTime clockNow() const;
    void ensureConnected();
    void Help1Click();
    void miAboutClick();
    void miLegendClick();
    void popUpSortMenu();
    TRadioGroup &timeWindowOfActivePage() const;

    TJailLogModules m_modules;
    TfrmJailLogServices m_services;
    std::unique_ptr<LoginDialogsHolder> m_loginDialogs;
    bool m_loginPromptsSet = false;
    std::unique_ptr<CodeColorResolver> m_codeColors;
    std::unique_ptr<LogGridModel> m_jailLogModel;
    std::unique_ptr<LogGridModel> m_jailLogRefModel;
    std::unique_ptr<LogGridModel> m_supervisorModel;
    std::unique_ptr<LogGridModel> m_supervisorInmatesModel;
    std::unique_ptr<LogGridModel> m_watchModel;
    std::unique_ptr<LogGridModel> m_watchRefModel;
    std::unique_ptr<LinkedInmatesExpander> m_activityExpander;
    std::unique_ptr<LinkedInmatesExpander> m_supervisorExpander;
    std::unique_ptr<LinkedInmatesExpander> m_watchExpander;
    QTimer m_actionUpdates;
    TIdleLock *m_idleLock = nullptr;
    std::shared_ptr<TWarningSound> m_warningSound;
    std::unique_ptr<TJailLogReportContext> m_reports;
    // An alert the lock screen held back; shown when the officer unlocks.
    bool m_alertHeldByLock = false;
    // An alert a modal dialog held back; shown when it closes.
    bool m_alertHeldByModal = false;
    // When the watch list was last read; its NextEntry values age from here.
    QDateTime m_watchListReadAt;

    bool m_terminated = false;
    // The log-in event was written; the log-out event too.
    bool m_loggedIn = false;
    bool m_loggedOut = false;
    bool m_shown = false;
    bool m_refreshing = false;
    // Views whose last refresh failed; the next refresh reopens them.
    bool m_entryViewsFailed = false;
    bool m_watchListFailed = false;
    // Set by New when the editor left the new entry saved.
    bool FRecordWasAdded = false;
    bool FSearchBarVisible = false;
    bool FSavedSearchesVisible = false;
    bool FToolbarVisible = false;
    bool FInSearchArea = false;
    bool FSearchesEnabled = true;
    bool FSavedSearchesEnabled = true;
    bool FBlinkWatchDue = false;
    int FRefreshWatchDueCounter = 0;
    int FRefreshWatchAlertCounter = 0;
    bool FUseWatchExpiredSound = true;
    bool FUseWatchBeforeExpireSound = true;
    QString FWatchExpireWarningSound;
    int FWatchBeforeExpireMinutes = 1;
    QList<QKeySequence> OldDeleteShortCut;
    QList<QKeySequence> OldSearchShortCut;
    QString xsCurrentOrder;
};

// The main window while it exists; set and cleared by the start-up sequence.
extern TfrmJailLog *frmJailLog;
