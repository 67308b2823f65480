#pragma once

// The jail log search over stand-ins for the search frame's widgets.

#include "core/search/jaillogfilterset.h"
#include "search_fakes.h"

struct JailLogSearch
{
    explicit JailLogSearch(TQvCustomMSQuery *dataSet = nullptr)
        : set(dataSet, controls())
        , list(set.FilterList())
        , inmLName(set.InmLNameFilter)
    {}

    TJailLogSearchControls controls()
    {
        return {&edtInmLastName, &edtInmFirstName, &edtInmMiddleName, &edtNickname,
                &ckInmSoundex, &ckIncludeAKAs,
                &edtOffLastName, &edtOffFirstName, &edtOffMiddleName, &ckOffSoundex,
                &edtJailLogNo, &edtJailbookNo, &edtMNINo, &edtPersonnelNo,
                &dtpEntryFromDate, &dtpEntryToDate, &dtpEntryFromTime, &dtpEntryToTime,
                &dtpOccurrenceFromDate, &dtpOccurrenceToDate, &dtpOccurrenceFromTime,
                &dtpOccurrenceToTime, &wdlcLogCode, &ckRegularEntry, &ckHighPriorityEntry};
    }

    // A simple search of one tab with the values already typed: only that
    // tab's default fields take part.
    void searchTab(int tab)
    {
        list.UpdateAllFromControls();
        list.setEnabled(false);
        list.SetGroupsEnabledToDefault({tab});
        list.UpdateAllFromControls();
    }

    static FakeEdit lookupCombo()
    {
        FakeEdit combo;
        combo.lookup = true;
        return combo;
    }

    FakeEdit edtInmLastName, edtInmFirstName, edtInmMiddleName, edtNickname;
    FakeEdit edtOffLastName, edtOffFirstName, edtOffMiddleName;
    FakeEdit edtJailLogNo, edtJailbookNo, edtMNINo, edtPersonnelNo;
    FakeEdit wdlcLogCode = lookupCombo();
    FakeCheckBox ckInmSoundex, ckIncludeAKAs, ckOffSoundex, ckHighPriorityEntry, ckRegularEntry;
    FakeDatePicker dtpEntryFromDate, dtpEntryToDate, dtpOccurrenceFromDate, dtpOccurrenceToDate;
    FakeTimePicker dtpEntryFromTime, dtpEntryToTime, dtpOccurrenceFromTime, dtpOccurrenceToTime;
    TJailLogFilterSet set;
    TFilterList &list;
    TStringFilter *inmLName;
};
