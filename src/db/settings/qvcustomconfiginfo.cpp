#include "qvcustomconfiginfo.h"

QString TQvCustomConfigInfo::GetConnectString(const QString &programId) const
{
    const QString result = lookup(programId, QStringLiteral("ConnString"), connectionString());
    if (result.isEmpty())
        return result;
    return ApplyConnectionStringOverlay(result, connectionStringOverlay());
}

QString TQvCustomConfigInfo::GetHelpPath(const QString &programId) const
{
    return lookup(programId, QStringLiteral("HelpFile"), helpFilePath());
}

QString TQvCustomConfigInfo::GetLogPath(const QString &programId) const
{
    return lookup(programId, QStringLiteral("LogFile"), logFilePath());
}

QString TQvCustomConfigInfo::lookup(const QString &programId, const QString &field,
                                    const QString &defaultValue) const
{
    if (programId.isEmpty() || connectionString().isEmpty())
        return {};
    return LookupProgramValue(programId, field, defaultValue);
}
