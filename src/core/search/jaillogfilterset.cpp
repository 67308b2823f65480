#include "jaillogfilterset.h"

#include "db/errors.h"

const QString TJailLogFilterSet::InmateNameSQL = QStringLiteral(
    " SELECT JailogNo FROM (SELECT x.JailogNo, b.BookNo, b.LName, b.FName,  b.MName FROM "
    "JailBook b, JL_JB_XRef x (readuncommitted)  WHERE b.BookNo = x.BookNo  UNION  SELECT "
    "x.JailogNo, bh.BookNo, bh.LName, bh.FName, bh.MName  FROM JBHisto bh, JL_JB_XREF x "
    "(readuncommitted)  WHERE bh.BookNo = X.BookNo) a  WHERE &Where");
const QString TJailLogFilterSet::AliasSQL = QStringLiteral(
    " SELECT JaiLogNo FROM MNI.DBO.MNI_AKA a (readuncommitted),  JL_JB_XRef x (readuncommitted)"
    " WHERE a.TVRAId = x.MNINo AND &Where");
const QString TJailLogFilterSet::NicknameSQL = QStringLiteral(
    " SELECT JaiLogNo FROM MNI.DBO.MNI_SNAM a (readuncommitted),  JL_JB_XRef x "
    "(readuncommitted) WHERE a.TVRAId = x.MNINo AND &Where");
const QString TJailLogFilterSet::OfficerNameSQL =
    QStringLiteral(" SELECT PerNo FROM EmpMast.dbo.EmpMast WHERE &Where");
const QString TJailLogFilterSet::InmateLinkSQL =
    QStringLiteral(" SELECT JaiLogNo FROM JL_JB_XRef x (readuncommitted) WHERE &Where");

namespace {

void requireControls(const TJailLogSearchControls &c)
{
    const void *const controls[] = {
        c.edtInmLastName, c.edtInmFirstName, c.edtInmMiddleName, c.edtNickname,
        c.ckInmSoundex, c.ckIncludeAKAs, c.edtOffLastName, c.edtOffFirstName,
        c.edtOffMiddleName, c.ckOffSoundex, c.edtJailLogNo, c.edtJailbookNo, c.edtMNINo,
        c.edtPersonnelNo, c.dtpEntryFromDate, c.dtpEntryToDate, c.dtpEntryFromTime,
        c.dtpEntryToTime, c.dtpOccurrenceFromDate, c.dtpOccurrenceToDate,
        c.dtpOccurrenceFromTime, c.dtpOccurrenceToTime, c.wdlcLogCode, c.ckRegularEntry,
        c.ckHighPriorityEntry,
    };
    for (const void *control : controls) {
        if (!control)
            throw EQvError(QStringLiteral("The jail log search is missing one of its controls."));
    }
}

// A filter that is off until its tab or its check box turns it on.
template<class F>
F *offByDefault(F *filter)
{
    filter->setEnabled(false);
    filter->setDefaultEnabled(false);
    return filter;
}

// A begins-with match on the typed text.
std::unique_ptr<TStringFilter> beginsWith(const QString &fieldName, const QString &title,
                                          int group)
{
    auto filter = std::make_unique<TStringFilter>(fieldName, QString());
    filter->setExactMatch(false);
    filter->setFieldTitle(title);
    filter->setGroupIndex(group);
    return filter;
}

} // namespace

TJailLogFilterSet::TJailLogFilterSet(TQvCustomMSQuery *dataSet,
                                     const TJailLogSearchControls &controls)
    : m_ownList(std::make_unique<TFilterList>())
    , m_list(*m_ownList)
    , m_controls(controls)
{
    requireControls(controls);
    m_list.setDataSet(dataSet);
    InitializeFilters();
}

TJailLogFilterSet::TJailLogFilterSet(TFilterList &list, TQvCustomMSQuery *dataSet,
                                     const TJailLogSearchControls &controls)
    : m_list(list)
    , m_controls(controls)
{
    requireControls(controls);
    if (m_list.Count() > 0)
        throw EQvError(QStringLiteral("The jail log search needs an empty filter list."));
    m_list.setDataSet(dataSet);
    InitializeFilters();
}

TJailLogFilterSet::~TJailLogFilterSet() = default;

void TJailLogFilterSet::InitializeFilters()
{
    initializeInmateNameFilters();
    initializeOfficerNameFilters();
    initializeIDNumberFilters();
    initializeOccurrenceFilters();
    m_list.UpdateAllControls();

    // The frame opens on the inmate name tab without aliases.
    m_list.SetGroupsEnabled({InmateNamePage}, true);
    m_list.UpdateAllControls();
    m_controls.ckIncludeAKAs->setCheckedSilently(false);
    IncludeAKAsClicked();
}

void TJailLogFilterSet::initializeInmateNameFilters()
{
    const TJailLogSearchControls &c = m_controls;
    const int group = InmateNamePage;
    auto subQuery = [&](const QString &fieldName, const QString &sql) {
        auto *filter = m_list.Add(std::make_unique<TSubQueryFilter>(fieldName));
        filter->SubQueryFilterList().setSQL({sql});
        filter->setGroupIndex(group);
        return filter;
    };
    auto name = [&](TSubQueryFilter *owner, const QString &fieldName, const QString &title,
                    IFilterEdit *edit) {
        auto filter = beginsWith(fieldName, title, group);
        filter->setCustomEdit(edit);
        filter->setSoundexCheckBox(c.ckInmSoundex);
        return owner->SubQueryFilterList().Add(std::move(filter));
    };

    InmNameSubQueryFilter = subQuery(QStringLiteral("/*Inmate Name*/JailLogNo"), InmateNameSQL);
    InmLNameFilter = name(InmNameSubQueryFilter, QStringLiteral("/*Inmate Name*/LName"),
                          QStringLiteral("Inmate Last Name Alias"), c.edtInmLastName);
    InmFNameFilter = name(InmNameSubQueryFilter, QStringLiteral("/*Inmate Name*/FName"),
                          QStringLiteral("Inmate First Name Alias"), c.edtInmFirstName);
    InmMNameFilter = name(InmNameSubQueryFilter, QStringLiteral("/*Inmate Name*/MName"),
                          QStringLiteral("Inmate Middle Name Alias"), c.edtInmMiddleName);

    // The alias fields share the inmate name edits, so they must never switch
    // those edits off.
    AliasSubQueryFilter = subQuery(QStringLiteral("/*MNI_AKA*/JailLogNo"), AliasSQL);
    AliasSubQueryFilter->setConjunction(fcOr);
    AliasSubQueryFilter->setEnabledCheckBox(c.ckIncludeAKAs);
    auto alias = [&](const QString &fieldName, const QString &title, IFilterEdit *edit) {
        auto filter = beginsWith(fieldName, title, group);
        filter->setCanSetControlProperties(false);
        filter->setCustomEdit(edit);
        filter->setEnabledCheckBox(c.ckIncludeAKAs);
        filter->setSoundexCheckBox(c.ckInmSoundex);
        return offByDefault(AliasSubQueryFilter->SubQueryFilterList().Add(std::move(filter)));
    };
    AliasLNameFilter = alias(QStringLiteral("/*MNI_AKA*/LName"),
                             QStringLiteral("Last Name Alias"), c.edtInmLastName);
    AliasFNameFilter = alias(QStringLiteral("/*MNI_AKA*/FName"),
                             QStringLiteral("First Name Alias"), c.edtInmFirstName);
    AliasMNameFilter = alias(QStringLiteral("/*MNI_AKA*/MName"),
                             QStringLiteral("Middle Name Alias"), c.edtInmMiddleName);
    offByDefault(AliasSubQueryFilter);

    NicknameSubQueryFilter = subQuery(QStringLiteral("/*MNI_SNAM*/JailLogNo"), NicknameSQL);
    NicknameSubQueryFilter->setConjunction(fcOr);
    NicknameSubQueryFilter->setEnabledCheckBox(c.ckIncludeAKAs);
    auto nickname = beginsWith(QStringLiteral("STREETNAME"), QStringLiteral("Inmate Nickname"),
                               group);
    nickname->setCustomEdit(c.edtNickname);
    nickname->setEnabledCheckBox(c.ckIncludeAKAs);
    nickname->setSoundexCheckBox(c.ckInmSoundex);
    NicknameFilter =
        offByDefault(NicknameSubQueryFilter->SubQueryFilterList().Add(std::move(nickname)));
    offByDefault(NicknameSubQueryFilter);
}

void TJailLogFilterSet::initializeOfficerNameFilters()
{
    const TJailLogSearchControls &c = m_controls;
    const int group = OfficerNamePage;
    OffNameSubQueryFilter =
        m_list.Add(std::make_unique<TSubQueryFilter>(QStringLiteral("/*Officer Name*/PerNo")));
    OffNameSubQueryFilter->SubQueryFilterList().setSQL({OfficerNameSQL});
    OffNameSubQueryFilter->setGroupIndex(group);
    auto name = [&](const QString &fieldName, const QString &title, IFilterEdit *edit) {
        auto filter = beginsWith(fieldName, title, group);
        filter->setCustomEdit(edit);
        filter->setSoundexCheckBox(c.ckOffSoundex);
        return OffNameSubQueryFilter->SubQueryFilterList().Add(std::move(filter));
    };
    OffLNameFilter = name(QStringLiteral("/*Officer Name*/LName"),
                          QStringLiteral("Officer Last Name"), c.edtOffLastName);
    OffFNameFilter = name(QStringLiteral("/*Officer Name*/FName"),
                          QStringLiteral("Officer First Name"), c.edtOffFirstName);
    OffMNameFilter = name(QStringLiteral("/*Officer Name*/MName"),
                          QStringLiteral("Officer Middle Name"), c.edtOffMiddleName);
}

void TJailLogFilterSet::initializeIDNumberFilters()
{
    const TJailLogSearchControls &c = m_controls;
    const int group = IDNumbersPage;
    auto number = [&](TBaseFilterList &list, const QString &fieldName, const QString &title,
                      IFilterEdit *edit) {
        auto filter = beginsWith(fieldName, title, group);
        filter->setCustomEdit(edit);
        return list.Add(std::move(filter));
    };
    // Off by default itself, while its number field is on: switching the
    // tab's group to its defaults turns the field, and with it the sub-query, on.
    auto linkSubQuery = [&](const QString &fieldName) {
        auto *filter = m_list.Add(std::make_unique<TSubQueryFilter>(fieldName));
        filter->SubQueryFilterList().setSQL({InmateLinkSQL});
        filter->setGroupIndex(group);
        filter->setConjunction(fcAnd);
        return filter;
    };

    LogNoFilter = number(m_list, QStringLiteral("JailLogNo"), QStringLiteral("JailLog Number"),
                         c.edtJailLogNo);
    BookNoSubQueryFilter = linkSubQuery(QStringLiteral("/*BookNo*/JailLogNo"));
    BookNoFilter = number(BookNoSubQueryFilter->SubQueryFilterList(), QStringLiteral("BookNo"),
                          QStringLiteral("Jailbook Number"), c.edtJailbookNo);
    offByDefault(BookNoSubQueryFilter);
    MniNoSubQueryFilter = linkSubQuery(QStringLiteral("/*MniNo*/JailLogNo"));
    MniNoFilter = number(MniNoSubQueryFilter->SubQueryFilterList(),
                         QStringLiteral("/*MniNo*/MNINo"), QStringLiteral("MNI Number"),
                         c.edtMNINo);
    offByDefault(MniNoSubQueryFilter);
    PerNoFilter = number(m_list, QStringLiteral("PerNo"), QStringLiteral("Personnel Number"),
                         c.edtPersonnelNo);
}

void TJailLogFilterSet::initializeOccurrenceFilters()
{
    const TJailLogSearchControls &c = m_controls;
    const int group = OccurrencePage;
    // Empty ranges: a date or time field tests nothing until the officer sets it.
    auto dates = [&](const QString &fieldName, const QString &title, IFilterDatePicker *from,
                     IFilterDatePicker *to) {
        auto *filter = m_list.Add(std::make_unique<TDateRangeFilter>(fieldName, TDateRange{}));
        filter->setFromDatePicker(from);
        filter->setToDatePicker(to);
        filter->setGroupIndex(group);
        filter->ResetValue();
        filter->setFieldTitle(title);
        return filter;
    };
    auto times = [&](const QString &fieldName, const QString &title, IFilterTimePicker *from,
                     IFilterTimePicker *to) {
        auto *filter = m_list.Add(std::make_unique<TTimeRangeFilter>(fieldName, TTimeRange{}));
        filter->setFromTimePicker(from);
        filter->setToTimePicker(to);
        filter->setGroupIndex(group);
        filter->ResetValue();
        filter->setFieldTitle(title);
        return filter;
    };

    EntryDateFilter = dates(QStringLiteral("[Date]"), QStringLiteral("Entry Date"),
                            c.dtpEntryFromDate, c.dtpEntryToDate);
    EntryTimeFilter = times(QStringLiteral("[Time]"), QStringLiteral("Entry Time"),
                            c.dtpEntryFromTime, c.dtpEntryToTime);
    OccurrenceDateFilter = dates(QStringLiteral("dbo.JustTheDate(OccurrenceDateTime)"),
                                 QStringLiteral("Occurrence Date"), c.dtpOccurrenceFromDate,
                                 c.dtpOccurrenceToDate);
    // JustTheTime answers the time on the server's day 0, 1 January 1900; two
    // days back it lies on 30 December 1899 like the time literals.
    OccurrenceTimeFilter = times(QStringLiteral("dbo.JustTheTime(OccurrenceDateTime) - 2"),
                                 QStringLiteral("Occurrence Time"), c.dtpOccurrenceFromTime,
                                 c.dtpOccurrenceToTime);

    auto code = std::make_unique<TStringFilter>(QStringLiteral("LogCode"), QString());
    code->setUseLookupValue(true);
    code->setExactMatch(true);
    code->setCustomEdit(c.wdlcLogCode);
    code->setFieldTitle(QStringLiteral("Log Code"));
    code->setGroupIndex(group);
    LogCodeFilter = m_list.Add(std::move(code));

    // Both carry the same title, so the summary answers Yes or No to it.
    auto priority = [&](const QString &fieldName, bool value, IFilterCheckBox *box) {
        auto *filter = m_list.Add(std::make_unique<TBooleanFilter>(fieldName, value));
        filter->setEnabledCheckBox(box);
        filter->setFieldTitle(QStringLiteral("High Priority"));
        filter->setGroupIndex(group);
        return offByDefault(filter);
    };
    HighPriorityFilter = priority(QStringLiteral("/*High*/Priority"), true,
                                  c.ckHighPriorityEntry);
    RegularPriorityFilter = priority(QStringLiteral("/*Normal*/Priority"), false,
                                     c.ckRegularEntry);
}

void TJailLogFilterSet::PageChanged(int page, bool advancedSearchEnabled)
{
    m_list.UpdateAllFromControls();
    if (!advancedSearchEnabled) {
        m_list.setEnabled(false);
        m_list.SetAllEnabledCheckBoxToDefault(true);
        m_list.ResetAllValues({ftFilter});
    }
    if (!m_list.GetGroupsEnabled({page}))
        m_list.SetGroupsEnabledToDefault({page});
    m_list.UpdateAllControls();
}

void TJailLogFilterSet::ClearAll()
{
    m_list.ResetAllValues({ftFilter});
    m_list.SetAllEnabledCheckBoxToDefault(true);
    for (int page = 0; page < PageCount; ++page)
        m_list.SetGroupsEnabledToDefault({page});
    m_list.UpdateAllControls();
}

void TJailLogFilterSet::ExecuteSearch()
{
    m_list.UpdateAllFromControls();
    m_list.ApplyFilter();
    m_list.UpdateAllControls();
    m_list.setModified(false);
}

void TJailLogFilterSet::IncludeAKAsClicked()
{
    m_list.UpdateAllFromControls();
    m_list.UpdateAllControls();
}

void TJailLogFilterSet::RegularEntryClicked()
{
    priorityClicked(m_controls.ckRegularEntry, m_controls.ckHighPriorityEntry);
}

void TJailLogFilterSet::HighPriorityEntryClicked()
{
    priorityClicked(m_controls.ckHighPriorityEntry, m_controls.ckRegularEntry);
}

void TJailLogFilterSet::priorityClicked(IFilterCheckBox *clicked, IFilterCheckBox *other)
{
    if (clicked->isChecked() && other->isChecked()) {
        other->setChecked(false);
        m_list.UpdateAllFromControls();
    }
}
