#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// Who asks and with which rights.
struct TLogEditRights
{
    QString loginName;             // the officer's login name
    QString editAccess;            // "FA", "LA", "XX" or another stored code
    QString editExpiredLogAccess;  // "FA" lifts the time-out
    int timeOutMinutes = 0;        // an entry this old is still editable
};

// The two columns of an entry the rule reads.
struct TLogEntryAge
{
    QString userName;              // login name of the writer
    QDateTime entryDateTime;       // when it was created; invalid for null
};

// May the officer change the entry (edit it, or remove one of its inmate
// links)? No entry, or an access code other than "FA" and "LA", never; "LA"
// only the officer's own entries; then either the expired-log right is "FA"
// or the entry is at most the time-out old. Access codes are compared as
// stored, login names trimmed and without regard to letter case.
bool LogEntryChangeable(const TLogEditRights &rights, const std::optional<TLogEntryAge> &entry,
                        const QDateTime &now);
