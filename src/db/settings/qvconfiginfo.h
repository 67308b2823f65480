#pragma once

#include "qvcustomconfiginfo.h"

#include <memory>

// Per-program values read from the ConnectLib table of the database that the
// settings file's connection string opens.
class TQvConfigInfo : public TQvCustomConfigInfo
{
public:
    using TQvCustomConfigInfo::TQvCustomConfigInfo;

    // An instance on a given settings file instead of the searched one.
    static std::unique_ptr<TQvConfigInfo> forSettingsFile(const QString &settingsFile);

    void GetProgramList(QStringList &programs) const override;
    QString LookupProgramValue(const QString &programId, const QString &field,
                               const QString &defaultValue) const override;
};
