#pragma once

#include "filesystemprobe.h"

#include <QString>

#include <memory>

// Finds and reads the suite's settings file (Tessaryn.ini, or Pellimar.ini on mobile
// installations) and hands out its connection string with the overlay laid over it.
// Nothing is ever written back to the file.
class TTessarynIni
{
public:
    enum class Initialization {
        Now,      // find and read the settings file in the constructor
        Deferred  // the owner sets the override switches first, then calls initialize()
    };

    // An empty program file name stands for the running program; a null probe for the
    // machine's own file system.
    explicit TTessarynIni(Initialization initialization = Initialization::Now,
                          std::shared_ptr<const jl::settings::FileSystemProbe> probe = nullptr,
                          const QString &programFileName = QString());
    virtual ~TTessarynIni();

    TTessarynIni(const TTessarynIni &) = delete;
    TTessarynIni &operator=(const TTessarynIni &) = delete;

    // Detects the mobile product, locates and reads the settings file, each step
    // skipped as the override switches say. Throws ESettingsFileError.
    void initialize();

    // When true the file is not searched for: the owner sets tessarynIni itself.
    bool overrideIniFileName() const { return m_overrideIniFileName; }
    void setOverrideIniFileName(bool value);
    // When true the file is not read: the owner sets the values itself.
    bool overrideSettings() const { return m_overrideSettings; }
    void setOverrideSettings(bool value);

    bool pagingEnabled() const { return m_pagingEnabled; }
    void setPagingEnabled(bool value);
    bool isMobile() const { return m_isMobile; }
    void setIsMobile(bool value);
    // Full path of the settings file in use.
    QString tessarynIni() const { return m_tessarynIni; }
    void setTessarynIni(const QString &path);
    // The base connection string with the overlay laid over it.
    QString connectionString() const;
    // Sets the base connection string.
    void setConnectionString(const QString &value);
    QString connectionStringOverlay() const { return m_connectionStringOverlay; }
    void setConnectionStringOverlay(const QString &value);
    QString helpFilePath() const { return m_helpFilePath; }
    void setHelpFilePath(const QString &value);
    QString logFilePath() const { return m_logFilePath; }
    void setLogFilePath(const QString &value);
    QString serverKey() const { return m_serverKey; }
    void setServerKey(const QString &value);
    QString libPath() const { return GetLibPath(); }
    QString libPathUnexpanded() const { return m_libPathUnexpanded; }
    void setLibPathUnexpanded(const QString &value);

    // The program file whose folder the search starts from.
    QString programFileName() const { return m_programFileName; }

    static QString ApplyConnectionStringOverlay(const QString &base, const QString &overlay);
    // libPathUnexpanded made absolute against the settings file's location. Paths in
    // Windows form ("D:\...", "\\server\share\...") are handled as text.
    QString GetLibPath() const;

protected:
    const jl::settings::FileSystemProbe &fileSystem() const { return *m_probe; }

private:
    void detectMobile();
    void locateSettingsFile();
    void readSettingsFile();
    void requireOverrideSettings(const char *property) const;

    std::shared_ptr<const jl::settings::FileSystemProbe> m_probe;
    QString m_programFileName;

    bool m_overrideIniFileName = false;
    bool m_overrideSettings = false;
    bool m_pagingEnabled = false;
    bool m_isMobile = false;
    QString m_logFilePath;
    QString m_helpFilePath;
    QString m_libPathUnexpanded;
    QString m_tessarynIni;
    QString m_serverKey;
    QString m_connectionString;
    QString m_connectionStringOverlay;
};
