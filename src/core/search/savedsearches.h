#pragma once

#include "db/dataset/qvmsquery.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class TQvSQLDatabase;

// One saved search as the list holds it.
class TQvSavedSearch
{
public:
    // A new search: it gets a new unique key.
    TQvSavedSearch(const QString &AStateStr, const QString &ASummary);
    TQvSavedSearch(const QString &AStateStr, const QString &ASummary, const QString &AUniqueKey);

    QString StateStr() const { return FStateStr; }
    QString Summary() const { return FSummary; }
    QString UniqueKey() const { return FUniqueKey; }

private:
    QString FStateStr;
    QString FSummary;
    QString FUniqueKey;
};

struct TSavedSearchItem
{
    QString caption;
    TQvSavedSearch search;
};

// The saved searches of one person in one program, as rows of SavedSearches
// of the employee database and as the list the frame shows, sorted by name
// ignoring letter case. Names are unique per list ignoring letter case.
// Database errors propagate as EDatabaseError.
class TSavedSearchList
{
public:
    // The SearchName column's width.
    static constexpr int MaxSearchNameLength = 100;

    enum class RenameResult { Renamed, DuplicateName, NameTooLong, Gone };

    TSavedSearchList();

    TQvSQLDatabase *Connection() const { return qrySavedSearches.connection(); }
    void setConnection(TQvSQLDatabase *connection);
    QString ProgramName() const { return m_programName; }
    void setProgramName(const QString &value) { m_programName = value; }
    QString PerNo() const { return m_perNo; }
    void setPerNo(const QString &value) { m_perNo = value; }

    // The running program's file name without folder and extension, upper-cased.
    static QString CurrentProgramName();

    // Reads the list again from the table; empty without a connection.
    void Load();
    // Reloads; answers the index to select: the old one while it is still in
    // range (-1 stays -1), else the last item, else -1.
    int Refresh(int selectedIndex);

    int Count() const { return int(m_items.size()); }
    const TSavedSearchItem &Item(int index) const { return m_items.at(index); }
    // -1 when absent.
    int IndexOfKey(const QString &uniqueKey) const;
    // Whole name, letter case ignored; -1 when absent.
    int IndexOfCaption(const QString &caption) const;

    // "Search " and the smallest positive number not yet a name in the list.
    QString NextSearchName() const;

    // Reloads, then stores the search under the next generated name. Answers
    // the new item's index.
    int Save(const QString &searchState, const QString &searchSummary);
    // The name is stored without surrounding blanks; an empty name is a name.
    RenameResult Rename(const QString &uniqueKey, const QString &newName);
    // Reloads, then deletes the row and its item; answers false when another
    // workstation had deleted it already (the list has lost it then too).
    bool Delete(const QString &uniqueKey);
    // The stored search string of the row, read again; nothing when another
    // workstation deleted the row.
    std::optional<QString> StoredState(const QString &uniqueKey);

    // The frame's query: ProgramName and PerNo as parameters.
    TQvMSQuery qrySavedSearches;

private:
    void sortItems();
    bool locateRow(const QString &uniqueKey);

    QString m_programName;
    QString m_perNo;
    std::vector<TSavedSearchItem> m_items;
};
