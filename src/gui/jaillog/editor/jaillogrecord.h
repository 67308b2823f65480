#pragma once

#include "core/jaillog/data/jailcfgtypes.h"
#include "core/reports/jaillogreports.h"
#include "core/suite/translog.h"
#include "gui/shell/themeforms.h"

#include <functional>
#include <memory>

class LogGridModel;
class LogGridView;
class QAction;
class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTextEdit;
class TAudioDevice;
class TDataSetBinding;
class TNotePlayer;
class TNoteRecorder;
class TdtmJAILCFG;
class TdtmJailLog;
class TdtmMastCfg;

// What the editor needs from the program around it; an empty member does
// without (the lead's wiring supplies the real ones).
struct TfrmJailLogRecordServices
{
    // Runs the linking dialog for the entry in xsSelectedJailLogNo inside the
    // transaction the editor opened (it inserts the links itself) and answers
    // how many inmates it linked, 0 on cancel. Empty: links nothing.
    std::function<int(QWidget *owner, int runningCount, bool decrement)> linkInmates;
    // Live marking of unknown words in the notes. Empty: none.
    std::function<void(QTextEdit *notes)> attachSpelling;
    // The suggestions dialog over the whole notes. Empty: nothing.
    std::function<void(QWidget *owner, QTextEdit *notes)> checkSpelling;
    // Repaints the main window's status bar. Empty: nothing.
    std::function<void()> refreshStatusBar;
    // The agency name and logo of the printed entry. Null: Print stays off.
    TdtmMastCfg *mastCfg = nullptr;
    // Where the printed entry goes; empty: the program's default output.
    ReportOutputFactory reportOutput;
};

// "Officer Log Record": writes, shows or amends the entry the caller left
// open in qrySpecificJailLog, with its links in qryJailLogRef. The caller
// sets xsSelectedJailLogNo, opens the entry (or appends a filled row), makes
// the window, calls SetNewRecord then SetWatchRecord, runs it modally, and
// closes the entry afterwards. The window leaves only through its buttons.
class TfrmJailLogRecord : public TVekThemeForm
{
    Q_OBJECT

public:
    TfrmJailLogRecord(TdtmJailLog &jailLog, TdtmJAILCFG &jailCfg,
                      TfrmJailLogRecordServices services = {}, QWidget *parent = nullptr);
    ~TfrmJailLogRecord() override;

    bool NewRecord() const { return FNewRecord; }
    void SetNewRecord(bool value);
    bool WatchRecord() const { return FWatchRecord; }
    void SetWatchRecord(bool value);

    // The image the "Linked Inmates" tab shows: 1 with links, 0 without.
    int LinkedIconIndex() const { return m_linkedIconIndex; }

    // The enabled states and captions of the commands, from the entry's state.
    void UpdateActions();

    // --- handlers; tests call them directly
    void FormShow();
    void dblkpLogCodeCloseUp();
    void actEditNotesExecute();
    // False when validation refused (its message has been shown).
    bool ValidateEntry();
    void actSaveSoFarExecute();
    void actSaveAndExitExecute();
    void actCancelOrExitExecute();
    void actLinkInmatesExecute();
    // Asks whether to show the linked inmates and prints the entry alone.
    void actPrintExecute();
    void actDeleteInmateLinkExecute();
    void pbNarrSpellClick();
    void btnRecordClick();
    void btnPlayClick();
    void btnPauseClick();
    void btnStopClick();

    // The length of the note being played, as "75.50 s".
    const QString &AudioLength() const { return FAudioLength; }

    // --- controls, for the tests
    QLabel *lblJailLogNo = nullptr;
    QLabel *lblEntryDateTime = nullptr;
    QLabel *lblDorm = nullptr;
    QLabel *lblUserName = nullptr;
    QLabel *lblPerNo = nullptr;
    QLabel *lblFacility = nullptr;
    QTextEdit *dbmmLogNotes = nullptr;
    QTabWidget *pcDetails = nullptr;
    QWidget *tsLogDetails = nullptr;
    QWidget *tsLinkedInmates = nullptr;
    QWidget *pnlLogDetails = nullptr;
    QCheckBox *dbchkHighPriority = nullptr;
    QDateTimeEdit *OccurrenceDateTimeControl = nullptr;
    QComboBox *dblkpLogCode = nullptr;
    QLabel *lblConditionAttitude = nullptr;
    QComboBox *dblkpConditionAttitude = nullptr;
    QSpinBox *edDBRunningCount = nullptr;
    QPushButton *pbNarrSpell = nullptr;
    QLabel *lblSupervisorLog = nullptr;
    QGroupBox *pnlRecording = nullptr;
    QPushButton *btnPlay = nullptr;
    QPushButton *btnPause = nullptr;
    QPushButton *btnStop = nullptr;
    QPushButton *btnRecord = nullptr;
    QProgressBar *pbLevel = nullptr;
    // The position's time text beside its "Position:" caption.
    QLabel *lblPosition = nullptr;
    LogGridView *grdJailLogRef = nullptr;
    QPushButton *btnEdit = nullptr;
    QPushButton *btnLink = nullptr;
    QPushButton *btnDelete = nullptr;
    QPushButton *btnPrint = nullptr;
    QPushButton *btnSave = nullptr;
    QPushButton *btnSaveAndExit = nullptr;
    QPushButton *btnExit = nullptr;

    QAction *actEditNotes = nullptr;
    QAction *actLinkInmates = nullptr;
    QAction *actDeleteInmateLink = nullptr;
    QAction *actSaveSoFar = nullptr;
    QAction *actSaveAndExit = nullptr;
    QAction *actCancelOrExit = nullptr;
    QAction *actPrint = nullptr;

public slots:
    // Esc and the desktop's close request ask the save question like "Cancel".
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildLayout();
    QWidget *buildHeader();
    QWidget *buildLogDetails();
    QWidget *buildLinkedInmates();
    QWidget *buildButtons();
    void buildActions();
    void bindFields();
    void fillLookups();

    bool editing() const;
    void startEditing();
    void SetLinkedIcon();
    void reopenLinks();
    void rereadEntry();
    TAutomaticAdjustment currentAdjustment() const;
    void AdjustRunningCount(int by);
    // Posts an entry being edited or inserted before a link command; writes
    // its save event with it.
    void savePendingEntry();
    // The entry's log number, or the selected one while it has none.
    QString entryNumber() const;
    // Posts the entry with its etUpdate event in one transaction.
    void postEntry(const QString &note);
    void writeEntryEvent(TqvTransEventType event, const QString &note);
    void refreshCounts();
    void refreshStatusBar();
    void showHandlerError(const std::exception &error, const char *handler);
    void discardUnposted();
    void finish(int result);

    // --- the audio note
    bool hasAudioNote() const;
    void prepareAudio();
    void updateAudioButtons();
    void audioStarted();
    void recordingLevel();
    void playingLevel();
    void RecordingEnded(const QByteArray &wave);
    void PlayingEnded();
    // Ends a recording (keeping it in the entry) or a playback before a save
    // or cancel decides about the entry.
    void endAudio();

    TdtmJailLog &m_jailLog;
    TdtmJAILCFG &m_jailCfg;
    TfrmJailLogRecordServices m_services;
    std::unique_ptr<TDataSetBinding> m_binding;
    std::unique_ptr<LogGridModel> m_linksModel;

    bool FNewRecord = false;
    bool FWatchRecord = false;
    bool FShownInmateWarning = false;
    bool FHasPriorAdjustmentType = false;
    TAutomaticAdjustment FPriorAdjustmentType = adjNone;
    // "Edit Notes" as SetNewRecord left it; cleared once editing started.
    bool m_editNotesAllowed = false;
    bool m_shown = false;
    bool m_arrowCursor = false;
    bool m_spellingAttached = false;
    int m_linkedIconIndex = 0;
    bool m_finishing = false;

    QString FAudioLength;
    // "Record" as the editing state allows it, whatever runs now.
    bool m_recordAllowed = false;
    // Made on first use: a window that never records or plays opens no device.
    std::unique_ptr<TAudioDevice> m_audioDevice;
    std::unique_ptr<TNoteRecorder> m_recorder;
    std::unique_ptr<TNotePlayer> m_player;
};
