#include "savedsearches.h"

#include "db/connection/qvsqldatabase.h"
#include "db/errors.h"
#include "db/uniqueid.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>

namespace {

const QString kUniqueKey = QStringLiteral("UniqueKey");
const QString kSearchName = QStringLiteral("SearchName");
const QString kSearchState = QStringLiteral("SearchState");
const QString kSearchSummary = QStringLiteral("SearchSummary");

// Stored as '' rather than null.
QString notNull(const QString &text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

} // namespace

TQvSavedSearch::TQvSavedSearch(const QString &AStateStr, const QString &ASummary)
    : TQvSavedSearch(AStateStr, ASummary, NewUniqueKey())
{
}

TQvSavedSearch::TQvSavedSearch(const QString &AStateStr, const QString &ASummary,
                               const QString &AUniqueKey)
    : FStateStr(AStateStr)
    , FSummary(ASummary)
    , FUniqueKey(AUniqueKey)
{
}

TSavedSearchList::TSavedSearchList()
{
    qrySavedSearches.setObjectName(QStringLiteral("qrySavedSearches"));
    qrySavedSearches.setSQL({
        QStringLiteral("SELECT"),
        QStringLiteral("  UniqueKey,"),
        QStringLiteral("  ProgramName,"),
        QStringLiteral("  PerNo,"),
        QStringLiteral("  SearchName,"),
        QStringLiteral("  SearchState,"),
        QStringLiteral("  SearchSummary"),
        QStringLiteral("FROM"),
        QStringLiteral("  SavedSearches"),
        QStringLiteral("WHERE"),
        QStringLiteral("  ProgramName = :ProgramName AND"),
        QStringLiteral("  PerNo = :PerNo"),
        QStringLiteral("ORDER BY"),
        QStringLiteral("  SearchName"),
    });
    qrySavedSearches.setUpdatingTable(QStringLiteral("SavedSearches"));
    qrySavedSearches.setKeyFields({kUniqueKey});
    m_programName = CurrentProgramName();
}

void TSavedSearchList::setConnection(TQvSQLDatabase *connection)
{
    qrySavedSearches.close();
    qrySavedSearches.setConnection(connection);
}

QString TSavedSearchList::CurrentProgramName()
{
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName().toUpper();
}

void TSavedSearchList::Load()
{
    m_items.clear();
    qrySavedSearches.close();
    if (!Connection())
        return;
    qrySavedSearches.paramByName(QStringLiteral("ProgramName")).setAsString(m_programName);
    qrySavedSearches.paramByName(QStringLiteral("PerNo")).setAsString(m_perNo);
    qrySavedSearches.open();
    for (qrySavedSearches.first(); !qrySavedSearches.eof(); qrySavedSearches.next()) {
        m_items.push_back(
            {qrySavedSearches.fieldByName(kSearchName).asString(),
             TQvSavedSearch(qrySavedSearches.fieldByName(kSearchState).asString(),
                            qrySavedSearches.fieldByName(kSearchSummary).asString(),
                            qrySavedSearches.fieldByName(kUniqueKey).asString())});
    }
    sortItems();
}

int TSavedSearchList::Refresh(int selectedIndex)
{
    Load();
    if (selectedIndex < Count())
        return selectedIndex;
    return Count() - 1;
}

void TSavedSearchList::sortItems()
{
    // The engines order names by their own collations; the list goes by the
    // name alone, letter case ignored, and keeps the rows' order for ties.
    std::stable_sort(m_items.begin(), m_items.end(),
                     [](const TSavedSearchItem &a, const TSavedSearchItem &b) {
                         return a.caption.compare(b.caption, Qt::CaseInsensitive) < 0;
                     });
}

int TSavedSearchList::IndexOfKey(const QString &uniqueKey) const
{
    for (int i = 0; i < Count(); ++i) {
        if (m_items[i].search.UniqueKey() == uniqueKey)
            return i;
    }
    return -1;
}

int TSavedSearchList::IndexOfCaption(const QString &caption) const
{
    for (int i = 0; i < Count(); ++i) {
        if (m_items[i].caption.compare(caption, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString TSavedSearchList::NextSearchName() const
{
    for (int number = 1;; ++number) {
        const QString name = QStringLiteral("Search ") + QString::number(number);
        if (IndexOfCaption(name) < 0)
            return name;
    }
}

bool TSavedSearchList::locateRow(const QString &uniqueKey)
{
    return qrySavedSearches.active() && qrySavedSearches.locate(kUniqueKey, uniqueKey);
}

int TSavedSearchList::Save(const QString &searchState, const QString &searchSummary)
{
    Load();
    const QString name = NextSearchName();
    TQvSavedSearch search(searchState, searchSummary);
    if (!qrySavedSearches.active())
        throw EDatabaseError(QStringLiteral("Saved searches are not available here."));
    qrySavedSearches.append();
    try {
        qrySavedSearches.fieldByName(kUniqueKey).setAsString(search.UniqueKey());
        qrySavedSearches.fieldByName(QStringLiteral("ProgramName")).setAsString(m_programName);
        qrySavedSearches.fieldByName(QStringLiteral("PerNo")).setAsString(m_perNo);
        qrySavedSearches.fieldByName(kSearchName).setAsString(name);
        qrySavedSearches.fieldByName(kSearchState).setAsString(notNull(searchState));
        qrySavedSearches.fieldByName(kSearchSummary).setAsString(notNull(searchSummary));
        qrySavedSearches.post();
    } catch (...) {
        qrySavedSearches.cancel();
        throw;
    }
    m_items.push_back({name, search});
    sortItems();
    return IndexOfKey(search.UniqueKey());
}

TSavedSearchList::RenameResult TSavedSearchList::Rename(const QString &uniqueKey,
                                                        const QString &newName)
{
    // As stored: the store keeps and compares text without trailing blanks.
    QString name = notNull(newName);
    while (name.endsWith(QLatin1Char(' ')))
        name.chop(1);
    const int index = IndexOfKey(uniqueKey);
    const int namesake = IndexOfCaption(name);
    if (namesake >= 0 && namesake != index)
        return RenameResult::DuplicateName;
    if (name.size() > MaxSearchNameLength)
        return RenameResult::NameTooLong;
    if (!StoredState(uniqueKey)) {
        Load();
        return RenameResult::Gone;
    }
    if (locateRow(uniqueKey)) {
        qrySavedSearches.edit();
        try {
            qrySavedSearches.fieldByName(kSearchName).setAsString(name);
            qrySavedSearches.post();
        } catch (...) {
            qrySavedSearches.cancel();
            throw;
        }
    }
    if (index >= 0) {
        m_items[index].caption = name;
        sortItems();
    }
    return RenameResult::Renamed;
}

bool TSavedSearchList::Delete(const QString &uniqueKey)
{
    Load();
    const int index = IndexOfKey(uniqueKey);
    if (index < 0)
        return false;
    if (locateRow(uniqueKey))
        qrySavedSearches.remove();
    m_items.erase(m_items.begin() + index);
    return true;
}

std::optional<QString> TSavedSearchList::StoredState(const QString &uniqueKey)
{
    if (!Connection())
        return std::nullopt;
    auto query = Connection()->CreateDataSet();
    query->setSQL({QStringLiteral("SELECT SearchState FROM SavedSearches"),
                   QStringLiteral("WHERE UniqueKey = :UniqueKey")});
    query->paramByName(kUniqueKey).setAsString(uniqueKey);
    query->open();
    if (query->isEmpty())
        return std::nullopt;
    return notNull(query->fields(0).asString());
}
