#include "jlsearchframe.h"

#include "filterwidgets.h"

#include "core/search/jaillogfilterset.h"
#include "db/routines/recordnumber.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QTabWidget>

namespace {

QLabel *addLabel(QGridLayout *grid, const QString &caption, QWidget *buddy, int row, int column,
                 Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignBottom)
{
    auto *label = new QLabel(caption);
    label->setBuddy(buddy);
    grid->addWidget(label, row, column, alignment);
    return label;
}

QGridLayout *pageGrid(QWidget *page)
{
    auto *grid = new QGridLayout(page);
    grid->setContentsMargins(6, 4, 6, 4);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(2);
    return grid;
}

} // namespace

TfraJLSearch::TfraJLSearch(QWidget *parent, TQvCustomMSQuery *dataSet)
    : TfraRMSSearch(parent)
{
    buildInmateNamePage();
    buildOfficerNamePage();
    buildIDNumbersPage();
    buildOccurrencePage();
    OnSearchComplete = nullptr;
    setDataSet(dataSet);
    InitializeFilters(FilterList());
    connectHandlers();
    nameControls();
    setActivePage(TJailLogFilterSet::InmateNamePage);
    lblNickname->setEnabled(edtNickname->isEnabled());
}

TfraJLSearch::~TfraJLSearch()
{
    disconnectChildren();
}

void TfraJLSearch::buildInmateNamePage()
{
    tsInmateNameSearch = new QWidget;
    auto *grid = pageGrid(tsInmateNameSearch);
    edtInmLastName = new TSearchLineEdit;
    edtInmFirstName = new TSearchLineEdit;
    edtInmMiddleName = new TSearchLineEdit;
    edtNickname = new TSearchLineEdit;
    edtNickname->setMaxLength(20);
    ckInmSoundex = new QCheckBox(tr("Soundex"));
    ckIncludeAKAs = new QCheckBox(tr("Include AKAs"));
    addLabel(grid, tr("Last Name"), edtInmLastName, 0, 0);
    addLabel(grid, tr("First Name"), edtInmFirstName, 0, 1);
    addLabel(grid, tr("Middle Name"), edtInmMiddleName, 0, 2);
    lblNickname = addLabel(grid, tr("Nickname"), edtNickname, 0, 3);
    grid->addWidget(edtInmLastName, 1, 0);
    grid->addWidget(edtInmFirstName, 1, 1);
    grid->addWidget(edtInmMiddleName, 1, 2);
    grid->addWidget(edtNickname, 1, 3);
    grid->addWidget(ckInmSoundex, 0, 4);
    grid->addWidget(ckIncludeAKAs, 1, 4);
    grid->setRowStretch(2, 1);
    addSearchPage(tsInmateNameSearch, tr("Inmate Name (&1)"));
    edtNickname->installEventFilter(this);
}

void TfraJLSearch::buildOfficerNamePage()
{
    tsOfficerNameSearch = new QWidget;
    auto *grid = pageGrid(tsOfficerNameSearch);
    edtOffLastName = new TSearchLineEdit;
    edtOffFirstName = new TSearchLineEdit;
    edtOffMiddleName = new TSearchLineEdit;
    ckOffSoundex = new QCheckBox(tr("Soundex"));
    addLabel(grid, tr("Last Name"), edtOffLastName, 0, 0);
    addLabel(grid, tr("First Name"), edtOffFirstName, 0, 1);
    addLabel(grid, tr("Middle Name"), edtOffMiddleName, 0, 2);
    grid->addWidget(edtOffLastName, 1, 0);
    grid->addWidget(edtOffFirstName, 1, 1);
    grid->addWidget(edtOffMiddleName, 1, 2);
    grid->addWidget(ckOffSoundex, 1, 3);
    grid->setColumnStretch(4, 1);
    grid->setRowStretch(2, 1);
    addSearchPage(tsOfficerNameSearch, tr("Officer Name (&2)"));
}

void TfraJLSearch::buildIDNumbersPage()
{
    tsIDNumbersSearch = new QWidget;
    auto *grid = pageGrid(tsIDNumbersSearch);
    edtJailLogNo = new TSearchLineEdit;
    edtJailbookNo = new TSearchLineEdit;
    edtMNINo = new TSearchLineEdit;
    edtPersonnelNo = new TSearchLineEdit;
    ckDisableIDNoFormatting = new QCheckBox(tr("Disable Formatting"));
    addLabel(grid, tr("Jail Log No."), edtJailLogNo, 0, 0);
    addLabel(grid, tr("Jailbook No."), edtJailbookNo, 0, 1);
    addLabel(grid, tr("MNI No."), edtMNINo, 0, 2);
    addLabel(grid, tr("Personnel No."), edtPersonnelNo, 0, 3);
    grid->addWidget(edtJailLogNo, 1, 0);
    grid->addWidget(edtJailbookNo, 1, 1);
    grid->addWidget(edtMNINo, 1, 2);
    grid->addWidget(edtPersonnelNo, 1, 3);
    grid->addWidget(ckDisableIDNoFormatting, 1, 4);
    grid->setRowStretch(2, 1);
    addSearchPage(tsIDNumbersSearch, tr("ID Numbers (&3)"));
}

void TfraJLSearch::buildOccurrencePage()
{
    tsOccurrenceSearch = new QWidget;
    auto *grid = pageGrid(tsOccurrenceSearch);
    dtpEntryFromDate = new TSearchDateEdit;
    dtpEntryToDate = new TSearchDateEdit;
    dtpOccurrenceFromDate = new TSearchDateEdit;
    dtpOccurrenceToDate = new TSearchDateEdit;
    dtpEntryFromTime = new TSearchTimeEdit;
    dtpEntryToTime = new TSearchTimeEdit;
    dtpOccurrenceFromTime = new TSearchTimeEdit;
    dtpOccurrenceToTime = new TSearchTimeEdit;
    for (auto *time : {dtpEntryFromTime, dtpEntryToTime, dtpOccurrenceFromTime,
                       dtpOccurrenceToTime})
        time->setMaximumWidth(80);
    wdlcLogCode = new TSearchLookupCombo(tr("Log Code"), tr("Description"));
    wdlcLogCode->setMinimumWidth(90);
    ckRegularEntry = new QCheckBox(tr("Regular Entry"));
    ckHighPriorityEntry = new QCheckBox(tr("High Priority Entry"));

    const auto rangeRow = [&](int row, const QString &dateCaption, TSearchDateEdit *fromDate,
                              TSearchDateEdit *toDate, const QString &timeCaption,
                              TSearchTimeEdit *fromTime, TSearchTimeEdit *toTime) {
        const Qt::Alignment middle = Qt::AlignLeft | Qt::AlignVCenter;
        addLabel(grid, dateCaption, fromDate, row, 0, middle);
        grid->addWidget(fromDate, row, 1);
        addLabel(grid, tr("to"), toDate, row, 2, middle);
        grid->addWidget(toDate, row, 3);
        addLabel(grid, timeCaption, fromTime, row, 4, middle);
        grid->addWidget(fromTime, row, 5);
        addLabel(grid, tr("to"), toTime, row, 6, middle);
        grid->addWidget(toTime, row, 7);
    };
    rangeRow(0, tr("Entry Date"), dtpEntryFromDate, dtpEntryToDate, tr("Entry Time"),
             dtpEntryFromTime, dtpEntryToTime);
    rangeRow(1, tr("Occurrence Date"), dtpOccurrenceFromDate, dtpOccurrenceToDate,
             tr("Occurrence Time"), dtpOccurrenceFromTime, dtpOccurrenceToTime);
    addLabel(grid, tr("Log Code"), wdlcLogCode, 0, 8, Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(wdlcLogCode, 0, 9);
    grid->addWidget(ckRegularEntry, 1, 8);
    grid->addWidget(ckHighPriorityEntry, 1, 9);
    grid->setRowStretch(2, 1);
    grid->setColumnStretch(10, 1);
    addSearchPage(tsOccurrenceSearch, tr("Occurrence (&4)"));
}

IFilterEdit *TfraJLSearch::adapt(QLineEdit *edit)
{
    return m_edits.emplace_back(std::make_unique<TFilterLineEditAdapter>(edit)).get();
}

IFilterEdit *TfraJLSearch::adapt(TSearchLookupCombo *combo)
{
    return m_edits.emplace_back(std::make_unique<TFilterLookupAdapter>(combo)).get();
}

IFilterCheckBox *TfraJLSearch::adapt(QCheckBox *box)
{
    return m_checkBoxes.emplace_back(std::make_unique<TFilterCheckBoxAdapter>(box)).get();
}

IFilterDatePicker *TfraJLSearch::adapt(TSearchDateEdit *picker)
{
    return m_datePickers.emplace_back(std::make_unique<TFilterDatePickerAdapter>(picker))
        .get();
}

IFilterTimePicker *TfraJLSearch::adapt(TSearchTimeEdit *picker)
{
    return m_timePickers.emplace_back(std::make_unique<TFilterTimePickerAdapter>(picker))
        .get();
}

void TfraJLSearch::InitializeFilters(TFilterList &filterList)
{
    TJailLogSearchControls c;
    c.edtInmLastName = adapt(edtInmLastName);
    c.edtInmFirstName = adapt(edtInmFirstName);
    c.edtInmMiddleName = adapt(edtInmMiddleName);
    c.edtNickname = adapt(edtNickname);
    c.ckInmSoundex = adapt(ckInmSoundex);
    c.ckIncludeAKAs = adapt(ckIncludeAKAs);
    c.edtOffLastName = adapt(edtOffLastName);
    c.edtOffFirstName = adapt(edtOffFirstName);
    c.edtOffMiddleName = adapt(edtOffMiddleName);
    c.ckOffSoundex = adapt(ckOffSoundex);
    c.edtJailLogNo = adapt(edtJailLogNo);
    c.edtJailbookNo = adapt(edtJailbookNo);
    c.edtMNINo = adapt(edtMNINo);
    c.edtPersonnelNo = adapt(edtPersonnelNo);
    c.dtpEntryFromDate = adapt(dtpEntryFromDate);
    c.dtpEntryToDate = adapt(dtpEntryToDate);
    c.dtpEntryFromTime = adapt(dtpEntryFromTime);
    c.dtpEntryToTime = adapt(dtpEntryToTime);
    c.dtpOccurrenceFromDate = adapt(dtpOccurrenceFromDate);
    c.dtpOccurrenceToDate = adapt(dtpOccurrenceToDate);
    c.dtpOccurrenceFromTime = adapt(dtpOccurrenceFromTime);
    c.dtpOccurrenceToTime = adapt(dtpOccurrenceToTime);
    c.wdlcLogCode = adapt(wdlcLogCode);
    c.ckRegularEntry = adapt(ckRegularEntry);
    c.ckHighPriorityEntry = adapt(ckHighPriorityEntry);
    m_filterSet = std::make_unique<TJailLogFilterSet>(filterList, DataSet(), c);
}

void TfraJLSearch::connectHandlers()
{
    for (auto *edit : {edtInmLastName, edtInmFirstName, edtInmMiddleName, edtNickname,
                       edtOffLastName, edtOffFirstName, edtOffMiddleName})
        connect(edit, &TSearchLineEdit::exited, this, &TfraJLSearch::updateFromControls);
    for (auto *date : {dtpEntryFromDate, dtpEntryToDate, dtpOccurrenceFromDate,
                       dtpOccurrenceToDate})
        connect(date, &TSearchDateEdit::closedUp, this, &TfraJLSearch::updateFromAndToControls);
    connectTimeRange(dtpEntryFromTime, dtpEntryToTime, &TJailLogFilterSet::EntryTimeFilter);
    connectTimeRange(dtpOccurrenceFromTime, dtpOccurrenceToTime,
                     &TJailLogFilterSet::OccurrenceTimeFilter);
    connect(wdlcLogCode, &TSearchLookupCombo::closedUp, this,
            &TfraJLSearch::updateFromControls);
    connect(wdlcLogCode, &QComboBox::activated, this, &TfraJLSearch::updateFromControls);
    connect(ckInmSoundex, &QCheckBox::clicked, this, &TfraJLSearch::updateFromControls);
    connect(ckOffSoundex, &QCheckBox::clicked, this, &TfraJLSearch::updateFromControls);
    connect(ckIncludeAKAs, &QCheckBox::clicked, this,
            [this] { m_filterSet->IncludeAKAsClicked(); });
    connect(ckRegularEntry, &QCheckBox::clicked, this,
            [this] { m_filterSet->RegularEntryClicked(); });
    connect(ckHighPriorityEntry, &QCheckBox::clicked, this,
            [this] { m_filterSet->HighPriorityEntryClicked(); });
    connectNumberEdit(edtJailLogNo, QStringLiteral("JLG"));
    connectNumberEdit(edtJailbookNo, QStringLiteral("JBN"));
    connectNumberEdit(edtMNINo, QStringLiteral("MNI"));
    connectNumberEdit(edtPersonnelNo, QStringLiteral("PER"));
}

void TfraJLSearch::connectTimeRange(TSearchTimeEdit *from, TSearchTimeEdit *to,
                                    TTimeRangeFilter *(TJailLogFilterSet::*filter))
{
    for (auto *picker : {from, to})
        connect(picker, &TSearchTimeEdit::exited, this, &TfraJLSearch::updateFromAndToControls);
    // Each picker's keys reset its own end of the range.
    connect(from, &TSearchTimeEdit::blankKeyReleased, this,
            [this, filter] { ((*m_filterSet).*filter)->ResetFromValue(); });
    connect(to, &TSearchTimeEdit::blankKeyReleased, this,
            [this, filter] { ((*m_filterSet).*filter)->ResetToValue(); });
}

void TfraJLSearch::connectNumberEdit(TSearchLineEdit *edit, const QString &numberType)
{
    connect(edit, &TSearchLineEdit::entered, this,
            [this, edit, numberType] { prepareNumberEdit(edit, numberType); });
    connect(edit, &TSearchLineEdit::exited, this, [this, edit] { normalizeNumberEdit(edit); });
}

void TfraJLSearch::prepareNumberEdit(TSearchLineEdit *edit, const QString &numberType)
{
    if (ckDisableIDNoFormatting->isChecked())
        return;
    if (edit->text().isEmpty() && m_numberPrefix)
        edit->setText(m_numberPrefix(numberType));
    const QString text = edit->text();
    const int start = RecordNumberSequenceStart(text);
    if (start > 0)
        edit->setSelection(start - 1, 6);
    else
        edit->setCursorPosition(int(text.size()));
}

void TfraJLSearch::normalizeNumberEdit(TSearchLineEdit *edit)
{
    if (ckDisableIDNoFormatting->isChecked() || edit->text().isEmpty())
        return;
    const QString normalized = NormalizeRecordNumber(edit->text());
    // A box left holding only the prefix means no number.
    const bool noSequence = IsRecordNumber(normalized)
                            && RecordNumberSequence(normalized).toInt() == 0;
    edit->setText(noSequence ? QString() : normalized);
}

void TfraJLSearch::nameControls()
{
    tsInmateNameSearch->setObjectName(QStringLiteral("tsInmateNameSearch"));
    tsOfficerNameSearch->setObjectName(QStringLiteral("tsOfficerNameSearch"));
    tsIDNumbersSearch->setObjectName(QStringLiteral("tsIDNumbersSearch"));
    tsOccurrenceSearch->setObjectName(QStringLiteral("tsOccurrenceSearch"));
    edtInmLastName->setObjectName(QStringLiteral("edtInmLastName"));
    edtInmFirstName->setObjectName(QStringLiteral("edtInmFirstName"));
    edtInmMiddleName->setObjectName(QStringLiteral("edtInmMiddleName"));
    edtNickname->setObjectName(QStringLiteral("edtNickname"));
    lblNickname->setObjectName(QStringLiteral("lblNickname"));
    ckInmSoundex->setObjectName(QStringLiteral("ckInmSoundex"));
    ckIncludeAKAs->setObjectName(QStringLiteral("ckIncludeAKAs"));
    edtOffLastName->setObjectName(QStringLiteral("edtOffLastName"));
    edtOffFirstName->setObjectName(QStringLiteral("edtOffFirstName"));
    edtOffMiddleName->setObjectName(QStringLiteral("edtOffMiddleName"));
    ckOffSoundex->setObjectName(QStringLiteral("ckOffSoundex"));
    edtJailLogNo->setObjectName(QStringLiteral("edtJailLogNo"));
    edtJailbookNo->setObjectName(QStringLiteral("edtJailbookNo"));
    edtMNINo->setObjectName(QStringLiteral("edtMNINo"));
    edtPersonnelNo->setObjectName(QStringLiteral("edtPersonnelNo"));
    ckDisableIDNoFormatting->setObjectName(QStringLiteral("ckDisableIDNoFormatting"));
    dtpEntryFromDate->setObjectName(QStringLiteral("dtpEntryFromDate"));
    dtpEntryToDate->setObjectName(QStringLiteral("dtpEntryToDate"));
    dtpOccurrenceFromDate->setObjectName(QStringLiteral("dtpOccurrenceFromDate"));
    dtpOccurrenceToDate->setObjectName(QStringLiteral("dtpOccurrenceToDate"));
    dtpEntryFromTime->setObjectName(QStringLiteral("dtpEntryFromTime"));
    dtpEntryToTime->setObjectName(QStringLiteral("dtpEntryToTime"));
    dtpOccurrenceFromTime->setObjectName(QStringLiteral("dtpOccurrenceFromTime"));
    dtpOccurrenceToTime->setObjectName(QStringLiteral("dtpOccurrenceToTime"));
    wdlcLogCode->setObjectName(QStringLiteral("wdlcLogCode"));
    ckRegularEntry->setObjectName(QStringLiteral("ckRegularEntry"));
    ckHighPriorityEntry->setObjectName(QStringLiteral("ckHighPriorityEntry"));
}

void TfraJLSearch::updateFromControls()
{
    FilterList().UpdateAllFromControls();
}

void TfraJLSearch::updateFromAndToControls()
{
    // The range rules show at once.
    FilterList().UpdateAllFromControls();
    FilterList().UpdateAllControls();
}

void TfraJLSearch::setLogCodes(const QList<QPair<QString, QString>> &codes)
{
    wdlcLogCode->setRows(codes);
}

void TfraJLSearch::setNumberPrefixProvider(NumberPrefixProvider provider)
{
    m_numberPrefix = std::move(provider);
}

bool TfraJLSearch::eventFilter(QObject *watched, QEvent *event)
{
    // The nickname label follows its edit, which the alias filters enable.
    if (watched == edtNickname && event->type() == QEvent::EnabledChange)
        lblNickname->setEnabled(edtNickname->isEnabled());
    return TfraRMSSearch::eventFilter(watched, event);
}
