#include "jaillogrecord.h"

#include "core/jaillog/data/dmjaillog.h"
#include "core/jaillog/data/jailcfg.h"
#include "core/suite/datetimeformats.h"
#include "core/suite/translog.h"
#include "core/ui/userinteraction.h"
#include "db/connection/qvsqldatabase.h"
#include "db/connection/transactionscope.h"
#include "db/dataset/qvmsquery.h"
#include "db/dataset/qvmstable.h"
#include "db/errors.h"
#include "db/routines/datasetroutines.h"
#include "db/waitcursor.h"
#include "gui/reports/reportpreview.h"
#include "gui/audio/audiodevice.h"
#include "gui/audio/noteplayer.h"
#include "gui/audio/noterecorder.h"
#include "gui/grid/loggridmodel.h"
#include "gui/grid/loggridview.h"
#include "gui/ui/datasetbinding.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

const QString kLogCodeMissing =
    QStringLiteral("You must choose a Log Code before saving the log entry.");
const QString kConditionMissing =
    QStringLiteral("You must choose a Condition & Attitude before saving the log entry.");
const QString kAdjustmentChanged = QStringLiteral(
    "You have changed to a log type with a different setting for automatic adjustments to the "
    "head count. The head count may no longer be correct. Please double check the count for "
    "accuracy.");
const QString kSupervisorVisible = QStringLiteral(
    "Adding inmates to this log will make the log entry visible through JailBook on the "
    "Inmate Record to users who do not have Supervisor Log Access.");
const QString kSaveSoFarNote = QStringLiteral("Save So Far Jail Log Record");

QList<GridColumn> linkColumns()
{
    return {
        {"LNAME", 20, "Last Name", {}},
        {"FNAME", 20, "First Name", {}},
        {"MNAME", 20, "Middle Name", {}},
        {"BOOKNO", 17, "Book No.", {}},
        {"MNINO", 17, "MNI No.", {}},
        {"CELLNO", 24, "Cell Assigment", {}},
    };
}

// The button shows its action: caption, enabled state and visibility follow it.
void showAction(QPushButton *button, QAction *action)
{
    const auto sync = [button, action] {
        button->setText(action->text());
        button->setEnabled(action->isEnabled());
    };
    sync();
    QObject::connect(action, &QAction::changed, button, sync);
    QObject::connect(button, &QPushButton::clicked, action, &QAction::trigger);
}

QLabel *boldValue(QWidget *parent)
{
    auto *label = new QLabel(parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    return label;
}

QString trimmedText(TQvDataSet &d, const char *field)
{
    return d.fieldByName(QLatin1String(field)).asString().trimmed();
}

} // namespace

TfrmJailLogRecord::TfrmJailLogRecord(TdtmJailLog &jailLog, TdtmJAILCFG &jailCfg,
                                     TfrmJailLogRecordServices services, QWidget *parent)
    : TVekThemeForm(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_jailLog(jailLog)
    , m_jailCfg(jailCfg)
    , m_services(std::move(services))
{
    setObjectName(QStringLiteral("frmJailLogRecord"));
    setWindowTitle(QStringLiteral("Officer Log Record"));
    setModal(true);
    setFixedSize(1024, 768);
    buildActions();
    buildLayout();
    bindFields();

    FShownInmateWarning = false;
    try {
        TQvMSQuery &entry = m_jailLog.qrySpecificJailLog();
        lblSupervisorLog->setVisible(entry.active() && !entry.isEmpty()
                                     && entry.fieldByName(QStringLiteral("SupervisorLog"))
                                            .asBoolean());
    } catch (const std::exception &) {
        lblSupervisorLog->setVisible(false);
    }
    // A row change of the entry is a change of what the commands allow.
    connect(&m_jailLog.qrySpecificJailLog(), &TQvDataSet::rowChanged, this,
            [this] { UpdateActions(); });
}

TfrmJailLogRecord::~TfrmJailLogRecord()
{
    if (m_arrowCursor)
        QApplication::restoreOverrideCursor();
}

// --- building ------------------------------------------------------------------------

void TfrmJailLogRecord::buildActions()
{
    const auto make = [this](const QString &name, const QString &text) {
        auto *action = new QAction(text, this);
        action->setObjectName(name);
        return action;
    };
    actEditNotes = make(QStringLiteral("actEditNotes"), QStringLiteral("&Edit Notes"));
    actLinkInmates = make(QStringLiteral("actLinkInmates"), QStringLiteral("&Link to Inmates"));
    actDeleteInmateLink = make(QStringLiteral("actDeleteInmateLink"),
                               QStringLiteral("&Delete Inmate Link"));
    // The button's mnemonic is the key; a second shortcut would make Alt+D ambiguous.
    actDeleteInmateLink->setShortcut(QKeySequence(Qt::ALT | Qt::Key_D));
    actSaveSoFar = make(QStringLiteral("actSaveSoFar"), QStringLiteral("&Save So Far"));
    actSaveAndExit = make(QStringLiteral("actSaveAndExit"), QStringLiteral("Save And E&xit"));
    actCancelOrExit = make(QStringLiteral("actCancelOrExit"), QStringLiteral("&Close"));
    actPrint = make(QStringLiteral("actPrint"), QStringLiteral("&Print"));
    // Failures of Print go to the application's error handling.
    actPrint->setEnabled(m_services.mastCfg != nullptr);
    connect(actPrint, &QAction::triggered, this, [this] { actPrintExecute(); });

    connect(actEditNotes, &QAction::triggered, this, [this] {
        // Failures go to the application's error handling.
        actEditNotesExecute();
    });
    connect(actLinkInmates, &QAction::triggered, this, [this] { actLinkInmatesExecute(); });
    connect(actDeleteInmateLink, &QAction::triggered, this,
            [this] { actDeleteInmateLinkExecute(); });
    connect(actSaveSoFar, &QAction::triggered, this, [this] { actSaveSoFarExecute(); });
    connect(actSaveAndExit, &QAction::triggered, this, [this] { actSaveAndExitExecute(); });
    connect(actCancelOrExit, &QAction::triggered, this, [this] { actCancelOrExitExecute(); });
}

void TfrmJailLogRecord::buildLayout()
{
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(buildHeader());

    dbmmLogNotes = new QTextEdit(this);
    dbmmLogNotes->setObjectName(QStringLiteral("dbmmLogNotes"));
    dbmmLogNotes->setAcceptRichText(false);
    dbmmLogNotes->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    dbmmLogNotes->setReadOnly(true);
    connect(dbmmLogNotes, &QTextEdit::textChanged, this, [this] {
        // A changed text keeps no selection.
        QTextCursor cursor = dbmmLogNotes->textCursor();
        if (cursor.hasSelection()) {
            cursor.clearSelection();
            dbmmLogNotes->setTextCursor(cursor);
        }
    });
    layout->addWidget(dbmmLogNotes, 1);

    pcDetails = new QTabWidget(this);
    pcDetails->setObjectName(QStringLiteral("pcDetails"));
    tsLogDetails = buildLogDetails();
    tsLinkedInmates = buildLinkedInmates();
    pcDetails->addTab(tsLogDetails, QStringLiteral("Log Details"));
    pcDetails->addTab(tsLinkedInmates, QStringLiteral("Linked Inmates"));
    connect(pcDetails, &QTabWidget::currentChanged, this, [this] { UpdateActions(); });
    layout->addWidget(pcDetails);

    layout->addWidget(buildButtons());
}

QWidget *TfrmJailLogRecord::buildHeader()
{
    auto *header = new QFrame(this);
    header->setObjectName(QStringLiteral("pnlHeader"));
    header->setFrameShape(QFrame::StyledPanel);
    auto *grid = new QGridLayout(header);
    const auto add = [&](int row, int column, const QString &caption) {
        grid->addWidget(new QLabel(caption, header), row, column * 2);
        QLabel *value = boldValue(header);
        grid->addWidget(value, row, column * 2 + 1);
        return value;
    };
    lblJailLogNo = add(0, 0, QStringLiteral("Jail Log No."));
    lblEntryDateTime = add(0, 1, QStringLiteral("Entry Date / Time:"));
    lblDorm = add(0, 2, QStringLiteral("Dorm:"));
    lblUserName = add(1, 0, QStringLiteral("User Name:"));
    lblPerNo = add(1, 1, QStringLiteral("Per No:"));
    lblFacility = add(1, 2, QStringLiteral("Facility:"));
    grid->setColumnStretch(5, 1);
    // Shown, never changed here.
    header->setEnabled(false);
    return header;
}

QWidget *TfrmJailLogRecord::buildLogDetails()
{
    auto *page = new QWidget(this);
    auto *row = new QHBoxLayout(page);

    pnlLogDetails = new QWidget(page);
    pnlLogDetails->setObjectName(QStringLiteral("pnlLogDetails"));
    auto *form = new QFormLayout(pnlLogDetails);

    dbchkHighPriority = new QCheckBox(QStringLiteral("High Priority"), pnlLogDetails);
    form->addRow(dbchkHighPriority);

    OccurrenceDateTimeControl = new QDateTimeEdit(pnlLogDetails);
    OccurrenceDateTimeControl->setCalendarPopup(true);
    const TFormatSettings &formats = dateTimeFormats().formats();
    OccurrenceDateTimeControl->setDisplayFormat(
        (formats.ShortDateFormat + QLatin1Char(' ') + formats.ShortTimeFormat).trimmed());
    form->addRow(QStringLiteral("Occurrence Date/Time:"), OccurrenceDateTimeControl);

    dblkpLogCode = new QComboBox(pnlLogDetails);
    dblkpLogCode->setObjectName(QStringLiteral("dblkpLogCode"));
    dblkpLogCode->setEditable(false);
    auto *codeView = new QTableView(dblkpLogCode);
    codeView->setSelectionBehavior(QAbstractItemView::SelectRows);
    codeView->verticalHeader()->hide();
    codeView->setMinimumWidth(fontMetrics().horizontalAdvance(QLatin1Char('0')) * 62);
    dblkpLogCode->setView(codeView);
    dblkpLogCode->setMinimumContentsLength(10);
    connect(dblkpLogCode, &QComboBox::activated, this, [this] { dblkpLogCodeCloseUp(); });
    form->addRow(QStringLiteral("Log Code"), dblkpLogCode);

    lblConditionAttitude = new QLabel(QStringLiteral("Condition & Attitude"), pnlLogDetails);
    QFont bold = lblConditionAttitude->font();
    bold.setBold(true);
    lblConditionAttitude->setFont(bold);
    dblkpConditionAttitude = new QComboBox(pnlLogDetails);
    dblkpConditionAttitude->setObjectName(QStringLiteral("dblkpConditionAttitude"));
    dblkpConditionAttitude->setMinimumContentsLength(40);
    connect(dblkpConditionAttitude, &QComboBox::activated, this, [this] { UpdateActions(); });
    form->addRow(lblConditionAttitude, dblkpConditionAttitude);

    edDBRunningCount = new QSpinBox(pnlLogDetails);
    edDBRunningCount->setObjectName(QStringLiteral("edDBRunningCount"));
    edDBRunningCount->setRange(0, 10000);
    form->addRow(QStringLiteral("Inmate Count Adjustment"), edDBRunningCount);

    pbNarrSpell = new QPushButton(QStringLiteral("Spell Chec&k"), pnlLogDetails);
    connect(pbNarrSpell, &QPushButton::clicked, this, [this] { pbNarrSpellClick(); });
    form->addRow(pbNarrSpell);

    lblSupervisorLog = new QLabel(QStringLiteral("Supervisor Log"), pnlLogDetails);
    lblSupervisorLog->setFont(bold);
    lblSupervisorLog->setStyleSheet(QStringLiteral("color: green;"));
    form->addRow(lblSupervisorLog);
    row->addWidget(pnlLogDetails, 1);

    pnlRecording = new QGroupBox(QStringLiteral("Audio Note"), page);
    pnlRecording->setObjectName(QStringLiteral("pnlRecording"));
    auto *audio = new QVBoxLayout(pnlRecording);
    auto *buttons = new QHBoxLayout;
    btnPlay = new QPushButton(QStringLiteral("Play"), pnlRecording);
    btnPause = new QPushButton(QStringLiteral("Pause"), pnlRecording);
    btnStop = new QPushButton(QStringLiteral("Stop"), pnlRecording);
    btnRecord = new QPushButton(QStringLiteral("Record"), pnlRecording);
    for (QPushButton *b : {btnPlay, btnPause, btnStop, btnRecord}) {
        b->setEnabled(false);
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    // Pressed while paused.
    btnPause->setCheckable(true);
    connect(btnPlay, &QPushButton::clicked, this, [this] { btnPlayClick(); });
    connect(btnPause, &QPushButton::clicked, this, [this] { btnPauseClick(); });
    connect(btnStop, &QPushButton::clicked, this, [this] { btnStopClick(); });
    connect(btnRecord, &QPushButton::clicked, this, [this] { btnRecordClick(); });
    audio->addLayout(buttons);
    pbLevel = new QProgressBar(pnlRecording);
    pbLevel->setObjectName(QStringLiteral("pbLevel"));
    pbLevel->setRange(0, 100);
    pbLevel->setValue(0);
    pbLevel->setTextVisible(false);
    audio->addWidget(pbLevel);
    auto *position = new QHBoxLayout;
    position->addWidget(new QLabel(QStringLiteral("Position:"), pnlRecording));
    lblPosition = new QLabel(QStringLiteral("0.00"), pnlRecording);
    lblPosition->setObjectName(QStringLiteral("lblPosition"));
    position->addWidget(lblPosition, 1);
    audio->addLayout(position);
    audio->addStretch(1);
    row->addWidget(pnlRecording);
    return page;
}

QWidget *TfrmJailLogRecord::buildLinkedInmates()
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    grdJailLogRef = new LogGridView(page);
    grdJailLogRef->setObjectName(QStringLiteral("grdJailLogRef"));
    m_linksModel = std::make_unique<LogGridModel>(m_jailLog.qryJailLogRef(), linkColumns());
    m_linksModel->setJuvenileMasking(true, m_jailLog.Session().mayViewJuveniles());
    grdJailLogRef->setGridModel(m_linksModel.get());
    connect(grdJailLogRef->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                TQvMSQuery &links = m_jailLog.qryJailLogRef();
                if (current.isValid() && links.active() && current.row() < links.fetchedCount())
                    links.setRecNo(current.row() + 1);
                UpdateActions();
            });
    layout->addWidget(grdJailLogRef);
    return page;
}

QWidget *TfrmJailLogRecord::buildButtons()
{
    auto *bar = new QWidget(this);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    const auto button = [&](const char *name, QAction *action) {
        auto *b = new QPushButton(bar);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        showAction(b, action);
        row->addWidget(b);
        return b;
    };
    btnEdit = button("btnEdit", actEditNotes);
    btnLink = button("btnLink", actLinkInmates);
    btnDelete = button("btnDelete", actDeleteInmateLink);
    btnPrint = button("btnPrint", actPrint);
    row->addStretch(1);
    btnSave = button("btnSave", actSaveSoFar);
    btnSaveAndExit = button("btnSaveAndExit", actSaveAndExit);
    btnExit = button("btnExit", actCancelOrExit);
    return bar;
}

void TfrmJailLogRecord::bindFields()
{
    TQvMSQuery &entry = m_jailLog.qrySpecificJailLog();
    m_binding = std::make_unique<TDataSetBinding>(entry);
    m_binding->bindLabel(lblJailLogNo, [](TQvDataSet &d) { return trimmedText(d, "JAILLOGNO"); });
    m_binding->bindLabel(lblEntryDateTime, [](TQvDataSet &d) {
        const TDateTimeFormats &formats = dateTimeFormats();
        const TField &date = d.fieldByName(QStringLiteral("DATE"));
        const TField &time = d.fieldByName(QStringLiteral("TIME"));
        QStringList parts;
        if (!date.isNull())
            parts << formats.shortDate(date.asDateTime().date());
        if (!time.isNull())
            parts << formats.longTime(time.asDateTime().time());
        return parts.join(QStringLiteral("  "));
    });
    m_binding->bindLabel(lblDorm, [](TQvDataSet &d) {
        return trimmedText(d, "DOORMSCODE") + QStringLiteral("  ") + trimmedText(d, "DOORMSDESC");
    });
    m_binding->bindLabel(lblUserName, [](TQvDataSet &d) { return trimmedText(d, "USERNAME"); });
    m_binding->bindLabel(lblPerNo, [](TQvDataSet &d) { return trimmedText(d, "PERNO"); });
    m_binding->bindLabel(lblFacility, [](TQvDataSet &d) { return trimmedText(d, "FACILITY"); });
    m_binding->bindPlainText(dbmmLogNotes, QStringLiteral("LOGENTRY"));
    m_binding->bindCheck(dbchkHighPriority, QStringLiteral("PRIORITY"));
    m_binding->bindDateTime(OccurrenceDateTimeControl, QStringLiteral("OccurrenceDateTime"));
    m_binding->bindCombo(dblkpLogCode, QStringLiteral("LOGCODE"), false);
    m_binding->bindCombo(dblkpConditionAttitude, QStringLiteral("ConditionAttitudeFKey"));
    m_binding->bindSpin(edDBRunningCount, QStringLiteral("RUNNINGCOUNT"));
    m_binding->startEdit = [this] { startEditing(); };
    m_binding->onFailure = [](const std::exception &e) {
        userInteraction().error(errorMessage(e));
    };
}

void TfrmJailLogRecord::fillLookups()
{
    auto *codes = new QStandardItemModel(0, 2, dblkpLogCode);
    codes->setHorizontalHeaderLabels({QStringLiteral("Log Code"), QStringLiteral("Description")});
    TQvMSTable &table = m_jailCfg.tblCFGLOGCODE();
    if (!table.active())
        table.open();
    for (table.first(); !table.eof(); table.next()) {
        const QString code = table.fieldByName(QStringLiteral("LOGCODE")).asString();
        auto *codeItem = new QStandardItem(code);
        codeItem->setData(code, Qt::UserRole);
        codes->appendRow({codeItem,
                          new QStandardItem(table.fieldByName(QStringLiteral("CODEDESC"))
                                                .asString())});
    }
    // An entry keeps showing a code the list no longer offers.
    TQvMSQuery &entry = m_jailLog.qrySpecificJailLog();
    const QString current = entry.fieldByName(QStringLiteral("LOGCODE")).asString();
    if (!current.isEmpty() && codes->findItems(current).isEmpty()) {
        auto *codeItem = new QStandardItem(current);
        codeItem->setData(current, Qt::UserRole);
        const QString description = entry.fieldByName(QStringLiteral("CODEDESC")).asString();
        codes->appendRow({codeItem, new QStandardItem(description)});
    }
    dblkpLogCode->setModel(codes);
    dblkpLogCode->setModelColumn(0);
    if (auto *view = qobject_cast<QTableView *>(dblkpLogCode->view())) {
        // Codes are upper case: ten capitals must fit beside the cell's margins.
        const QFontMetrics metrics(view->font());
        const int margins = 2 * view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 8;
        view->setColumnWidth(0, metrics.horizontalAdvance(QString(10, QLatin1Char('W'))) + margins);
        view->setColumnWidth(1, metrics.horizontalAdvance(QLatin1Char('0')) * 40 + margins);
    }
    if (!current.isEmpty())
        m_jailCfg.LocateLogCode(current);

    dblkpConditionAttitude->clear();
    TQvMSQuery &conditions = m_jailCfg.qryCfgConditionAttitude();
    if (!conditions.active())
        conditions.open();
    for (conditions.first(); !conditions.eof(); conditions.next()) {
        dblkpConditionAttitude->addItem(
            conditions.fieldByName(QStringLiteral("Description")).asString(),
            conditions.fieldByName(QStringLiteral("UniqueKey")).asString());
    }
}

// --- state -----------------------------------------------------------------------------

bool TfrmJailLogRecord::editing() const
{
    const DataSetState state = m_jailLog.qrySpecificJailLog().state();
    return state == DataSetState::Edit || state == DataSetState::Insert;
}

void TfrmJailLogRecord::startEditing()
{
    if (editing())
        return;
    TQvMSQuery &entry = m_jailLog.qrySpecificJailLog();
    // Takes the entry's lock and reads the row again.
    entry.edit();
    UpdateActions();
}

void TfrmJailLogRecord::SetNewRecord(bool value)
{
    FNewRecord = value;
    if (!value && !m_jailLog.CanEditLogRecord()) {
        dbmmLogNotes->setReadOnly(true);
        pnlLogDetails->setEnabled(false);
        m_editNotesAllowed = false;
    } else {
        dbmmLogNotes->setReadOnly(!value);
        pnlLogDetails->setEnabled(value);
        m_editNotesAllowed = !value;
    }
    m_recordAllowed = value;
    UpdateActions();
}

void TfrmJailLogRecord::SetWatchRecord(bool value)
{
    FWatchRecord = value;
    lblConditionAttitude->setVisible(value);
    dblkpConditionAttitude->setVisible(value);
    pcDetails->setTabVisible(pcDetails->indexOf(tsLinkedInmates), !value);
    btnLink->setVisible(!value);
    btnDelete->setVisible(!value);
    UpdateActions();
}

void TfrmJailLogRecord::UpdateActions()
{
    TQvMSQuery &entry = m_jailLog.qrySpecificJailLog();
    const bool inEdit = editing();
    actEditNotes->setEnabled(m_editNotesAllowed);
    bool canEdit = false;
    bool hasCode = false;
    try {
        canEdit = m_jailLog.CanEditLogRecord();
        hasCode = entry.active() && !entry.isEmpty() && !trimmedText(entry, "LOGCODE").isEmpty();
    } catch (const std::exception &) {
        canEdit = false;
    }
    actLinkInmates->setEnabled(!FWatchRecord && canEdit && hasCode);
    try {
        TQvMSQuery &links = m_jailLog.qryJailLogRef();
        bool allowed = !FWatchRecord && pcDetails->currentWidget() == tsLinkedInmates
                       && links.active() && !links.isEmpty() && canEdit;
        if (allowed && !m_jailLog.Session().mayViewJuveniles())
            allowed = !links.fieldByName(QStringLiteral("JUVENILE")).asBoolean();
        actDeleteInmateLink->setEnabled(allowed);
    } catch (const std::exception &e) {
        actDeleteInmateLink->setEnabled(false);
        showHandlerError(e, "actDeleteInmateLinkUpdate");
    }
    actSaveSoFar->setEnabled(inEdit);
    actSaveAndExit->setEnabled(inEdit);
    actCancelOrExit->setText(inEdit ? QStringLiteral("&Cancel") : QStringLiteral("&Close"));
    updateAudioButtons();
}

// --- showing ---------------------------------------------------------------------------

void TfrmJailLogRecord::showEvent(QShowEvent *event)
{
    TVekThemeForm::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    FormShow();
}

void TfrmJailLogRecord::FormShow()
{
    // The caller's hourglass does not stand over a window waiting for typing.
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    m_arrowCursor = true;
    try {
        TQvMSQuery &entry = m_jailLog.qrySpecificJailLog();
        if (FNewRecord) {
            FHasPriorAdjustmentType = false;
        } else {
            entry.refresh();
            FHasPriorAdjustmentType = true;
            m_jailCfg.LocateLogCode(entry.fieldByName(QStringLiteral("LOGCODE")).asString());
            FPriorAdjustmentType = m_jailCfg.CurrentLogCodeAdjustment();
        }
        refreshCounts();
        if (!m_spellingAttached && m_services.attachSpelling) {
            m_services.attachSpelling(dbmmLogNotes);
            m_spellingAttached = true;
        }
        fillLookups();
        m_binding->load();
        if (editing())
            dbmmLogNotes->setFocus();
        pcDetails->setCurrentWidget(tsLogDetails);
        reopenLinks();
    } catch (const std::exception &e) {
        showHandlerError(e, "FormShow");
    }
    UpdateActions();
}

void TfrmJailLogRecord::reopenLinks()
{
    TQvMSQuery &links = m_jailLog.qryJailLogRef();
    OpenWithParams({&links}, QStringLiteral("JAILLOGNO"), m_jailLog.xsSelectedJailLogNo);
    SetLinkedIcon();
}

void TfrmJailLogRecord::SetLinkedIcon()
{
    try {
        TQvMSQuery &links = m_jailLog.qryJailLogRef();
        // The grid marks the link the delete command acts on.
        if (links.active() && links.recNo() > 0)
            grdJailLogRef->setCurrentIndex(m_linksModel->index(links.recNo() - 1, 0));
        m_linkedIconIndex = links.active() && !links.isEmpty() ? 1 : 0;
        const QStyle::StandardPixmap image = m_linkedIconIndex == 1
                                                 ? QStyle::SP_FileDialogDetailedView
                                                 : QStyle::SP_FileIcon;
        pcDetails->setTabIcon(pcDetails->indexOf(tsLinkedInmates), style()->standardIcon(image));
    } catch (const std::exception &e) {
        showHandlerError(e, "SetLinkedIcon");
    }
}

// --- commands --------------------------------------------------------------------------

void TfrmJailLogRecord::dblkpLogCodeCloseUp()
{
    try {
        const int index = dblkpLogCode->currentIndex();
        if (index < 0)
            return;
        const QString code = dblkpLogCode->itemData(index).toString();
        TQvMSQuery &entry = m_jailLog.qrySpecificJailLog();
        startEditing();
        entry.fieldByName(QStringLiteral("LOGCODE")).setAsString(code);
        TAutomaticAdjustment adjustment = adjNone;
        if (m_jailCfg.LocateLogCode(code)) {
            entry.fieldByName(QStringLiteral("CODEDESC"))
                .setValue(m_jailCfg.tblCFGLOGCODE().fieldByName(QStringLiteral("CODEDESC"))
                              .value());
            adjustment = m_jailCfg.CurrentLogCodeAdjustment();
        }
        if (FHasPriorAdjustmentType && adjustment != FPriorAdjustmentType)
            userInteraction().warning(kAdjustmentChanged);
        FHasPriorAdjustmentType = true;
        FPriorAdjustmentType = adjustment;
    } catch (const std::exception &e) {
        showHandlerError(e, "dblkpLogCodeCloseUp");
        m_binding->load();
    }
    UpdateActions();
}

void TfrmJailLogRecord::actEditNotesExecute()
{
    if (!m_jailLog.CanEditLogRecord())
        return;
    // The lock first: refused, the window stays as it was.
    startEditing();
    dbmmLogNotes->setReadOnly(false);
    pnlLogDetails->setEnabled(true);
    m_editNotesAllowed = false;
    m_recordAllowed = true;
    // The edit read the row again.
    m_binding->load();
    dbmmLogNotes->setFocus();
    writeEntryEvent(etUpdate, QStringLiteral("Edit Jail Log Record"));
    UpdateActions();
}

bool TfrmJailLogRecord::ValidateEntry()
{
    TQvMSQuery &entry = m_jailLog.qrySpecificJailLog();
    if (trimmedText(entry, "LOGCODE").isEmpty()) {
        userInteraction().information(kLogCodeMissing);
        return false;
    }
    if (FWatchRecord && trimmedText(entry, "ConditionAttitudeFKey").isEmpty()) {
        userInteraction().information(kConditionMissing);
        return false;
    }
    return true;
}

void TfrmJailLogRecord::actSaveSoFarExecute()
{
    try {
        endAudio();
        if (!ValidateEntry())
            return;
        if (editing()) {
            const WaitCursor hourglass;
            postEntry(kSaveSoFarNote);
            refreshCounts();
        }
    } catch (const std::exception &e) {
        showHandlerError(e, "actSaveSoFarClick");
    }
    UpdateActions();
}

void TfrmJailLogRecord::actSaveAndExitExecute()
{
    try {
        endAudio();
        if (!ValidateEntry())
            return;
        if (editing()) {
            const WaitCursor hourglass;
            postEntry(kSaveSoFarNote);
            refreshCounts();
        }
        finish(QDialog::Accepted);
        return;
    } catch (const std::exception &e) {
        showHandlerError(e, "actSaveSoFarClick");
    }
    UpdateActions();
}

void TfrmJailLogRecord::actCancelOrExitExecute()
{
    try {
        endAudio();
        if (editing()) {
            TQvMSQuery &entry = m_jailLog.qrySpecificJailLog();
            const QString number = entryNumber();
            if (!userInteraction().confirm(QStringLiteral("Do you want to save your changes?"))) {
                entry.cancel();
                m_jailLog.WriteJailLogTransLog(
                    number, {}, {}, QStringLiteral("Exit without saving Jail Log Record"),
                    QStringLiteral("JBLOG"), etCancel);
                refreshStatusBar();
                finish(QDialog::Rejected);
                return;
            }
            if (!ValidateEntry()) {
                refreshStatusBar();
                UpdateActions();
                return;
            }
            const WaitCursor hourglass;
            postEntry(QStringLiteral("Save and Exit Jail Log Record"));
            refreshCounts();
            finish(QDialog::Accepted);
            return;
        }
        refreshStatusBar();
        finish(QDialog::Rejected);
        return;
    } catch (const std::exception &e) {
        showHandlerError(e, "BitBtn1Click");
    }
    refreshStatusBar();
    UpdateActions();
}

void TfrmJailLogRecord::savePendingEntry()
{
    if (!editing())
        return;
    if (!ValidateEntry())
        throw EQvError(QStringLiteral("The entry was not saved."));
    postEntry(kSaveSoFarNote);
}

void TfrmJailLogRecord::postEntry(const QString &note)
{
    // The entry and its save event are kept together or not at all; when
    // not, the window keeps the typed text in edit.
    TQvMSQuery &entry = m_jailLog.qrySpecificJailLog();
    const QString number = entryNumber();
    {
        TransactionScope transaction(m_jailLog.dbJail());
        entry.post();
        TQvMSQuery &links = m_jailLog.qryJailLogRef();
        if (links.state() == DataSetState::Edit || links.state() == DataSetState::Insert)
            links.post();
        m_jailLog.RecordJailLogEvent(number, {}, {}, note, QStringLiteral("JBLOG"), etUpdate);
        transaction.commit();
    }
    m_jailLog.xsSelectedJailLogNo = trimmedText(entry, "JAILLOGNO");
}

void TfrmJailLogRecord::actLinkInmatesExecute()
{
    TQvMSQuery &entry = m_jailLog.qrySpecificJailLog();
    TQvMSQuery &links = m_jailLog.qryJailLogRef();
    if (!FShownInmateWarning && (!links.active() || links.isEmpty())
        && entry.fieldByName(QStringLiteral("SupervisorLog")).asBoolean()) {
        userInteraction().warning(kSupervisorVisible);
        FShownInmateWarning = true;
    }
    savePendingEntry();
    m_jailLog.xsSelectedJailLogNo = trimmedText(entry, "JAILLOGNO");
    try {
        TransactionScope transaction(m_jailLog.dbJail());
        const int runningCount = entry.fieldByName(QStringLiteral("RUNNINGCOUNT")).asInteger();
        const int linked = m_services.linkInmates
                               ? m_services.linkInmates(this, runningCount,
                                                        currentAdjustment() == adjDecrement)
                               : 0;
        if (linked > 0) {
            // The links and the count they change are kept together or not at all.
            try {
                startEditing();
                AdjustRunningCount(linked);
                entry.post();
            } catch (...) {
                entry.cancel();
                throw;
            }
            transaction.commit();
            // The dorm's head count follows the entry's count.
            refreshCounts();
        }
    } catch (...) {
        rereadEntry();
        m_binding->load();
        reopenLinks();
        UpdateActions();
        throw;
    }
    m_binding->load();
    reopenLinks();
    UpdateActions();
}

void TfrmJailLogRecord::actDeleteInmateLinkExecute()
{
    TQvMSQuery &entry = m_jailLog.qrySpecificJailLog();
    TQvMSQuery &links = m_jailLog.qryJailLogRef();
    try {
        if (!links.active() || links.isEmpty()) {
            userInteraction().information(QStringLiteral("There are no inmate links to delete."));
            return;
        }
        savePendingEntry();
        const QString bookNo = links.fieldByName(QStringLiteral("BOOKNO")).asString();
        const QString jailLogNo = links.fieldByName(QStringLiteral("JAILOGNO")).asString();
        if (!userInteraction().confirm(QStringLiteral("Are you sure you want to delete inmate #")
                                       + bookNo
                                       + QStringLiteral(" from this Jail Log Record?"))) {
            UpdateActions();
            return;
        }
        {
            TransactionScope transaction(m_jailLog.dbJail());
            // A link another workstation removed first changes nothing here;
            // otherwise the link, its audit row and the count it held go together.
            if (m_jailLog.DeleteInmateLink(bookNo, jailLogNo)) {
                try {
                    startEditing();
                    AdjustRunningCount(-1);
                    entry.post();
                } catch (...) {
                    entry.cancel();
                    throw;
                }
            }
            transaction.commit();
        }
        refreshCounts();
        m_binding->load();
        RefreshKeepingRow(links);
        SetLinkedIcon();
    } catch (const std::exception &e) {
        showHandlerError(e, "actDeleteInmateLinkExecute");
        rereadEntry();
        try {
            m_binding->load();
            RefreshKeepingRow(links);
            SetLinkedIcon();
        } catch (...) {
            // The first failure has been shown.
        }
    }
    UpdateActions();
}

void TfrmJailLogRecord::pbNarrSpellClick()
{
    try {
        if (plainTextOf(*dbmmLogNotes).trimmed().isEmpty()) {
            userInteraction().information(QStringLiteral("There are no Notes to spell check."));
            return;
        }
        startEditing();
        if (m_services.checkSpelling)
            m_services.checkSpelling(this, dbmmLogNotes);
    } catch (const std::exception &e) {
        showHandlerError(e, "pbNarrSpellClick");
    }
    UpdateActions();
}

// --- helpers ---------------------------------------------------------------------------

void TfrmJailLogRecord::rereadEntry()
{
    // After a rolled-back link command the window shows what was kept.
    TQvMSQuery &entry = m_jailLog.qrySpecificJailLog();
    try {
        if (entry.state() != DataSetState::Browse || entry.isEmpty())
            return;
        // A new entry was opened on no number; it has one now.
        entry.paramByName(QStringLiteral("JAILLOGNO"))
            .setValue(entry.fieldByName(QStringLiteral("JAILLOGNO")).value());
        entry.refresh();
    } catch (...) {
        // The failure that led here is the one reported.
    }
}

TAutomaticAdjustment TfrmJailLogRecord::currentAdjustment() const
{
    TQvMSQuery &entry = m_jailLog.qrySpecificJailLog();
    if (!m_jailCfg.LocateLogCode(entry.fieldByName(QStringLiteral("LOGCODE")).asString()))
        return adjNone;
    return m_jailCfg.CurrentLogCodeAdjustment();
}

void TfrmJailLogRecord::AdjustRunningCount(int by)
{
    TField &count = m_jailLog.qrySpecificJailLog().fieldByName(QStringLiteral("RUNNINGCOUNT"));
    int value = count.asInteger();
    switch (currentAdjustment()) {
    case adjIncrement:
        value += by;
        break;
    case adjDecrement:
        value -= by;
        break;
    case adjNone:
        return;
    }
    count.setAsInteger(qMax(0, value));
}

QString TfrmJailLogRecord::entryNumber() const
{
    const QString number = trimmedText(m_jailLog.qrySpecificJailLog(), "JAILLOGNO");
    return number.isEmpty() ? m_jailLog.xsSelectedJailLogNo : number;
}

void TfrmJailLogRecord::writeEntryEvent(TqvTransEventType event, const QString &note)
{
    m_jailLog.WriteJailLogTransLog(
        trimmedText(m_jailLog.qrySpecificJailLog(), "JAILLOGNO"), {}, {}, note,
        QStringLiteral("JBLOG"), event);
}

void TfrmJailLogRecord::refreshCounts()
{
    m_jailLog.UpdateTabsInmatesCountCaption();
    refreshStatusBar();
}

void TfrmJailLogRecord::refreshStatusBar()
{
    if (m_services.refreshStatusBar)
        m_services.refreshStatusBar();
}

void TfrmJailLogRecord::showHandlerError(const std::exception &error, const char *handler)
{
    // A row held elsewhere is an ordinary message, naming the holder.
    if (dynamic_cast<const EQvDBLockError *>(&error)) {
        userInteraction().error(errorMessage(error));
        return;
    }
    userInteraction().error(errorMessage(error) + QStringLiteral(" Procedure: TfrmJailLogRecord.")
                            + QLatin1String(handler));
}

void TfrmJailLogRecord::discardUnposted()
{
    for (TQvDataSet *d : {static_cast<TQvDataSet *>(&m_jailLog.qryJailLog()),
                          static_cast<TQvDataSet *>(&m_jailLog.qryJailLogRef())}) {
        try {
            d->cancel();
        } catch (...) {
            // Nothing of it was kept.
        }
    }
}

void TfrmJailLogRecord::finish(int result)
{
    // Nothing records or plays behind a closed window.
    m_recorder.reset();
    m_player.reset();
    m_audioDevice.reset();
    discardUnposted();
    if (m_arrowCursor) {
        QApplication::restoreOverrideCursor();
        m_arrowCursor = false;
    }
    m_finishing = true;
    QDialog::done(result);
}

void TfrmJailLogRecord::reject()
{
    if (m_finishing) {
        QDialog::reject();
        return;
    }
    // Esc is the Cancel/Close button: the save question is never skipped.
    actCancelOrExitExecute();
}

void TfrmJailLogRecord::closeEvent(QCloseEvent *event)
{
    if (m_finishing || !isVisible()) {
        TVekThemeForm::closeEvent(event);
        return;
    }
    event->ignore();
    actCancelOrExitExecute();
}

void TfrmJailLogRecord::actPrintExecute()
{
    if (!m_services.mastCfg)
        return;
    const bool showInmates = userInteraction().confirm(
        QStringLiteral("Do you want to show the inmates on this report?"));
    ReportOutputFactory output = m_services.reportOutput;
    if (!output)
        output = [this] {
            return std::make_unique<PreviewReportOutput>(this);
        };
    TJailLogReportContext context(m_jailLog, *m_services.mastCfg, output);
    TfrmJailLogReports reports(context);
    reports.DisplaySingleRecordLogReport(m_jailLog.xsSelectedJailLogNo, showInmates);
}
