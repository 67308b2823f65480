#pragma once

#include "booleanfilter.h"
#include "daterangefilter.h"
#include "filterlist.h"
#include "stringfilter.h"
#include "subqueryfilter.h"
#include "timerangefilter.h"

#include <memory>

class TQvCustomMSQuery;

// The controls of the jail log search frame, as the filters see them. Every
// pointer must be set; the frame keeps the controls alive longer than the set.
struct TJailLogSearchControls
{
    // Inmate Name tab
    IFilterEdit *edtInmLastName = nullptr;
    IFilterEdit *edtInmFirstName = nullptr;
    IFilterEdit *edtInmMiddleName = nullptr;
    IFilterEdit *edtNickname = nullptr;
    IFilterCheckBox *ckInmSoundex = nullptr;
    IFilterCheckBox *ckIncludeAKAs = nullptr;
    // Officer Name tab
    IFilterEdit *edtOffLastName = nullptr;
    IFilterEdit *edtOffFirstName = nullptr;
    IFilterEdit *edtOffMiddleName = nullptr;
    IFilterCheckBox *ckOffSoundex = nullptr;
    // ID Numbers tab
    IFilterEdit *edtJailLogNo = nullptr;
    IFilterEdit *edtJailbookNo = nullptr;
    IFilterEdit *edtMNINo = nullptr;
    IFilterEdit *edtPersonnelNo = nullptr;
    // Occurrence tab
    IFilterDatePicker *dtpEntryFromDate = nullptr;
    IFilterDatePicker *dtpEntryToDate = nullptr;
    IFilterTimePicker *dtpEntryFromTime = nullptr;
    IFilterTimePicker *dtpEntryToTime = nullptr;
    IFilterDatePicker *dtpOccurrenceFromDate = nullptr;
    IFilterDatePicker *dtpOccurrenceToDate = nullptr;
    IFilterTimePicker *dtpOccurrenceFromTime = nullptr;
    IFilterTimePicker *dtpOccurrenceToTime = nullptr;
    // A lookup drop-down: its key value is the log code.
    IFilterEdit *wdlcLogCode = nullptr;
    IFilterCheckBox *ckRegularEntry = nullptr;
    IFilterCheckBox *ckHighPriorityEntry = nullptr;
};

// The filters of the jail log search: which column each field of the search
// frame tests, through which sub-select, with which options. Widget free: the
// frame hands in its controls through the filter control interfaces and
// forwards their handlers here, so a search runs the same without a window.
class TJailLogFilterSet
{
public:
    // Tab indexes of the frame's pages; a filter's group is its field's page.
    enum Page {
        InmateNamePage = 0,
        OfficerNamePage = 1,
        IDNumbersPage = 2,
        OccurrencePage = 3,
    };
    static constexpr int PageCount = 4;

    // The sub-selects whose "&Where" receives the sub-filters' condition.
    static const QString InmateNameSQL;  // current bookings and booking history
    static const QString AliasSQL;       // alias names of the linked person
    static const QString NicknameSQL;    // street names of the linked person
    static const QString OfficerNameSQL; // the employee master
    static const QString InmateLinkSQL;  // the entries' inmate links

    // Owns its filter list. Throws EQvError when a control is missing.
    TJailLogFilterSet(TQvCustomMSQuery *dataSet, const TJailLogSearchControls &controls);
    // Fills a list the caller owns (a frame that holds its own list); the
    // list must be empty and outlive the set.
    TJailLogFilterSet(TFilterList &list, TQvCustomMSQuery *dataSet,
                      const TJailLogSearchControls &controls);
    ~TJailLogFilterSet();
    TJailLogFilterSet(const TJailLogFilterSet &) = delete;
    TJailLogFilterSet &operator=(const TJailLogFilterSet &) = delete;

    TFilterList &FilterList() { return m_list; }
    const TJailLogSearchControls &Controls() const { return m_controls; }

    // A change of tab: copies the controls into the filters; in simple mode
    // clears every tab and leaves only the new page's fields on; a page with
    // nothing on gets its default fields back.
    void PageChanged(int page, bool advancedSearchEnabled);
    // Values reset, check boxes and enabled states back to their defaults.
    void ClearAll();
    // Copies the controls in, puts the condition into the dataset, opens it
    // and takes the snapshot that undo returns to.
    void ExecuteSearch();

    // Handlers of the frame's check boxes, called after the box changed.
    void IncludeAKAsClicked();
    void RegularEntryClicked();
    void HighPriorityEntryClicked();

    // Inmate Name tab
    TSubQueryFilter *InmNameSubQueryFilter = nullptr;
    TStringFilter *InmLNameFilter = nullptr;
    TStringFilter *InmFNameFilter = nullptr;
    TStringFilter *InmMNameFilter = nullptr;
    TSubQueryFilter *AliasSubQueryFilter = nullptr;
    TStringFilter *AliasLNameFilter = nullptr;
    TStringFilter *AliasFNameFilter = nullptr;
    TStringFilter *AliasMNameFilter = nullptr;
    TSubQueryFilter *NicknameSubQueryFilter = nullptr;
    TStringFilter *NicknameFilter = nullptr;
    // Officer Name tab
    TSubQueryFilter *OffNameSubQueryFilter = nullptr;
    TStringFilter *OffLNameFilter = nullptr;
    TStringFilter *OffFNameFilter = nullptr;
    TStringFilter *OffMNameFilter = nullptr;
    // ID Numbers tab
    TStringFilter *LogNoFilter = nullptr;
    TSubQueryFilter *BookNoSubQueryFilter = nullptr;
    TStringFilter *BookNoFilter = nullptr;
    TSubQueryFilter *MniNoSubQueryFilter = nullptr;
    TStringFilter *MniNoFilter = nullptr;
    TStringFilter *PerNoFilter = nullptr;
    // Occurrence tab
    TDateRangeFilter *EntryDateFilter = nullptr;
    TTimeRangeFilter *EntryTimeFilter = nullptr;
    TDateRangeFilter *OccurrenceDateFilter = nullptr;
    TTimeRangeFilter *OccurrenceTimeFilter = nullptr;
    TStringFilter *LogCodeFilter = nullptr;
    TBooleanFilter *HighPriorityFilter = nullptr;
    TBooleanFilter *RegularPriorityFilter = nullptr;

private:
    void InitializeFilters();
    void initializeInmateNameFilters();
    void initializeOfficerNameFilters();
    void initializeIDNumberFilters();
    void initializeOccurrenceFilters();
    // Only one of the two priority boxes may be checked.
    void priorityClicked(IFilterCheckBox *clicked, IFilterCheckBox *other);

    std::unique_ptr<TFilterList> m_ownList;
    TFilterList &m_list;
    TJailLogSearchControls m_controls;
};
