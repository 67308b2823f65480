#pragma once

#include "rmssearchframe.h"

#include <QList>
#include <QPair>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class TJailLogFilterSet;
class TSearchDateEdit;
class TSearchLineEdit;
class TSearchLookupCombo;
class TSearchTimeEdit;
class TTimeRangeFilter;
class IFilterCheckBox;
class IFilterDatePicker;
class IFilterEdit;
class IFilterTimePicker;

// The jail log search: inmate name, officer name, ID numbers and occurrence.
// The host hands in the query the search rewrites, the log codes for the
// lookup and the record-number prefixes, so the frame opens no dataset.
class TfraJLSearch : public TfraRMSSearch
{
    Q_OBJECT

public:
    using TQvOpenSearchEvent = std::function<void(TQvCustomMSQuery *dataSet)>;
    // Agency abbreviation, two-digit year and number type, e.g. "ABC26JLG".
    using NumberPrefixProvider = std::function<QString(const QString &numberType)>;

    explicit TfraJLSearch(QWidget *parent = nullptr, TQvCustomMSQuery *dataSet = nullptr);
    ~TfraJLSearch() override;

    TJailLogFilterSet &FilterSet() const { return *m_filterSet; }

    // Rows of the log code table: code and description.
    void setLogCodes(const QList<QPair<QString, QString>> &codes);
    // Without one, entering an empty number field adds no prefix.
    void setNumberPrefixProvider(NumberPrefixProvider provider);

    // Not assigned by the program; kept for hosts that want it.
    TQvOpenSearchEvent OnOpenSearch;

    QWidget *tsInmateNameSearch = nullptr;
    QWidget *tsOfficerNameSearch = nullptr;
    QWidget *tsIDNumbersSearch = nullptr;
    QWidget *tsOccurrenceSearch = nullptr;

    TSearchLineEdit *edtInmLastName = nullptr;
    TSearchLineEdit *edtInmFirstName = nullptr;
    TSearchLineEdit *edtInmMiddleName = nullptr;
    TSearchLineEdit *edtNickname = nullptr;
    QLabel *lblNickname = nullptr;
    QCheckBox *ckInmSoundex = nullptr;
    QCheckBox *ckIncludeAKAs = nullptr;

    TSearchLineEdit *edtOffLastName = nullptr;
    TSearchLineEdit *edtOffFirstName = nullptr;
    TSearchLineEdit *edtOffMiddleName = nullptr;
    QCheckBox *ckOffSoundex = nullptr;

    TSearchLineEdit *edtJailLogNo = nullptr;
    TSearchLineEdit *edtJailbookNo = nullptr;
    TSearchLineEdit *edtMNINo = nullptr;
    TSearchLineEdit *edtPersonnelNo = nullptr;
    QCheckBox *ckDisableIDNoFormatting = nullptr;

    TSearchDateEdit *dtpEntryFromDate = nullptr;
    TSearchDateEdit *dtpEntryToDate = nullptr;
    TSearchDateEdit *dtpOccurrenceFromDate = nullptr;
    TSearchDateEdit *dtpOccurrenceToDate = nullptr;
    TSearchTimeEdit *dtpEntryFromTime = nullptr;
    TSearchTimeEdit *dtpEntryToTime = nullptr;
    TSearchTimeEdit *dtpOccurrenceFromTime = nullptr;
    TSearchTimeEdit *dtpOccurrenceToTime = nullptr;
    TSearchLookupCombo *wdlcLogCode = nullptr;
    QCheckBox *ckRegularEntry = nullptr;
    QCheckBox *ckHighPriorityEntry = nullptr;

protected:
    void InitializeFilters(TFilterList &filterList) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildInmateNamePage();
    void buildOfficerNamePage();
    void buildIDNumbersPage();
    void buildOccurrencePage();
    void connectHandlers();
    void nameControls();
    void connectNumberEdit(TSearchLineEdit *edit, const QString &numberType);
    void connectTimeRange(TSearchTimeEdit *from, TSearchTimeEdit *to,
                          TTimeRangeFilter *(TJailLogFilterSet::*filter));
    void prepareNumberEdit(TSearchLineEdit *edit, const QString &numberType);
    void normalizeNumberEdit(TSearchLineEdit *edit);
    void updateFromControls();
    void updateFromAndToControls();

    IFilterEdit *adapt(QLineEdit *edit);
    IFilterEdit *adapt(TSearchLookupCombo *combo);
    IFilterCheckBox *adapt(QCheckBox *box);
    IFilterDatePicker *adapt(TSearchDateEdit *picker);
    IFilterTimePicker *adapt(TSearchTimeEdit *picker);

    // The filters' view of the widgets; they live as long as the filters.
    std::vector<std::unique_ptr<IFilterEdit>> m_edits;
    std::vector<std::unique_ptr<IFilterCheckBox>> m_checkBoxes;
    std::vector<std::unique_ptr<IFilterDatePicker>> m_datePickers;
    std::vector<std::unique_ptr<IFilterTimePicker>> m_timePickers;
    std::unique_ptr<TJailLogFilterSet> m_filterSet;
    NumberPrefixProvider m_numberPrefix;
};
