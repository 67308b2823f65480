#include "logeditrule.h"

namespace {

const QString kFullAccess = QStringLiteral("FA");
const QString kLimitedAccess = QStringLiteral("LA");

bool sameLogin(const QString &a, const QString &b)
{
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

} // namespace

bool LogEntryChangeable(const TLogEditRights &rights, const std::optional<TLogEntryAge> &entry,
                        const QDateTime &now)
{
    if (!entry)
        return false;
    if (rights.editAccess != kFullAccess && rights.editAccess != kLimitedAccess)
        return false;
    if (rights.editAccess == kLimitedAccess && !sameLogin(entry->userName, rights.loginName))
        return false;
    if (rights.editExpiredLogAccess == kFullAccess)
        return true;
    if (!entry->entryDateTime.isValid())
        return false;
    // An entry exactly as old as the time-out is still editable.
    return entry->entryDateTime >= now.addSecs(-qint64(rights.timeOutMinutes) * 60);
}
