#pragma once

#include "qvcustomconfiginfo.h"

#include "db/connection/qvsqldatabase.h"

#include <memory>
#include <optional>

// Per-program values read from the ConnectLib table of the database that the
// settings file's connection string opens.
class TQvConfigInfo : public TQvCustomConfigInfo
{
public:
    using TQvCustomConfigInfo::TQvCustomConfigInfo;

    // An instance on a given settings file instead of the searched one.
    static std::unique_ptr<TQvConfigInfo> forSettingsFile(const QString &settingsFile);

    ~TQvConfigInfo() override;

    struct FileIdentity
    {
        quint64 device = 0;
        quint64 inode = 0;
        bool operator==(const FileIdentity &) const = default;
    };

    void GetProgramList(QStringList &programs) const override;
    QString LookupProgramValue(const QString &programId, const QString &field,
                               const QString &defaultValue) const override;

private:
    // Every connection of the program looks its connection string up here
    // when it opens; one idle connection for the lookups spares each of them
    // opening the file and reading its schema again.
    TQvSQLDatabase &lookupConnection() const;
    template <typename Read>
    auto lookup(Read read) const;

    mutable std::unique_ptr<TQvSQLDatabase> m_lookup;
    mutable QString m_lookupString;
    // The file the lookup connection opened, where it opened a file.
    mutable std::optional<FileIdentity> m_lookupFile;
};
