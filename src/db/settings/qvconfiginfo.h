#pragma once

#include "qvcustomconfiginfo.h"

// Per-program values read from the ConnectLib table of the database that the
// settings file's connection string opens.
class TQvConfigInfo : public TQvCustomConfigInfo
{
public:
    using TQvCustomConfigInfo::TQvCustomConfigInfo;

    void GetProgramList(QStringList &programs) const override;
    QString LookupProgramValue(const QString &programId, const QString &field,
                               const QString &defaultValue) const override;
};
