#include "lockerror.h"

#include "db/localformat.h"

#include <functional>

QString lockTimeText(const QDateTime &time, const QLocale &locale)
{
    return jl::localformat::dateTimeText(time, locale);
}

namespace {

EQvDBLockError refusal(const std::optional<LockHolder> &holder,
                       const std::function<QString(const QDateTime &)> &timeText)
{
    QString message = QStringLiteral("The requested lock could not be granted.");
    if (!holder)
        return EQvDBLockError(message);

    const QString crlf = QStringLiteral("\r\n");
    message += crlf;
    message += crlf + QStringLiteral("The record is already being edited.");
    message += crlf + QStringLiteral("     User Name: ") + holder->userName;
    message += crlf + QStringLiteral("     Computer Name: ") + holder->computerName;
    message += crlf + QStringLiteral("     Program Name: ") + holder->programName;
    message += crlf + QStringLiteral("     Time Locked: ") + timeText(holder->timeLocked);
    message += crlf + QStringLiteral("     Table Name: ") + holder->tableName;
    return EQvDBLockError(message, holder->databaseName, holder->tableName, holder->uniqueKey,
                          holder->computerName, holder->userName, holder->programName,
                          holder->timeLocked);
}

} // namespace

EQvDBLockError lockRefusedError(const std::optional<LockHolder> &holder)
{
    return refusal(holder, jl::localformat::displayText);
}

EQvDBLockError lockRefusedError(const std::optional<LockHolder> &holder, const QLocale &locale)
{
    return refusal(holder, [&locale](const QDateTime &time) { return lockTimeText(time, locale); });
}
