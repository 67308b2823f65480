#include "tessarynini.h"

#include "connectionstring.h"
#include "db/errors.h"
#include "inifile.h"
#include "settingslocator.h"
#include "settingspaths.h"

using namespace jl::settings;

TTessarynIni::TTessarynIni(Initialization initialization,
                           std::shared_ptr<const FileSystemProbe> probe,
                           const QString &programFileName)
    : m_probe(probe ? std::move(probe) : FileSystemProbe::real())
    , m_programFileName(programFileName.trimmed())
{
    if (m_programFileName.isEmpty())
        m_programFileName = m_probe->programFilePath();
    if (initialization == Initialization::Now)
        initialize();
}

TTessarynIni::~TTessarynIni() = default;

void TTessarynIni::initialize()
{
    if (!m_overrideSettings)
        detectMobile();
    if (!m_overrideIniFileName)
        locateSettingsFile();
    readSettingsFile();
}

void TTessarynIni::setOverrideIniFileName(bool value)
{
    m_overrideIniFileName = value;
    if (!m_overrideSettings)
        detectMobile();
    if (!value) {
        locateSettingsFile();
        readSettingsFile();
    }
}

void TTessarynIni::setOverrideSettings(bool value)
{
    m_overrideSettings = value;
    if (!value)
        readSettingsFile();
}

void TTessarynIni::setPagingEnabled(bool value)
{
    requireOverrideSettings("PagingEnabled");
    m_pagingEnabled = value;
}

void TTessarynIni::setIsMobile(bool value)
{
    requireOverrideSettings("IsMobile");
    m_isMobile = value;
}

void TTessarynIni::setTessarynIni(const QString &path)
{
    if (!m_overrideIniFileName)
        throw EQvError(QStringLiteral("Cannot set TessarynIni when OverrideIniFileName is False"));
    const QString found = resolveFile(*m_probe,
                                      absoluteCleanPath(path, m_probe->currentFolder()));
    if (found.isEmpty())
        throw ESettingsFileError(QStringLiteral("File not found: '%1'").arg(path));
    m_tessarynIni = found;
    readSettingsFile();
}

QString TTessarynIni::connectionString() const
{
    return ApplyConnectionStringOverlay(m_connectionString, m_connectionStringOverlay);
}

void TTessarynIni::setConnectionString(const QString &value)
{
    requireOverrideSettings("ConnectionString");
    m_connectionString = value;
}

void TTessarynIni::setConnectionStringOverlay(const QString &value)
{
    m_connectionStringOverlay = value;
}

void TTessarynIni::setHelpFilePath(const QString &value)
{
    requireOverrideSettings("HelpFilePath");
    m_helpFilePath = value;
}

void TTessarynIni::setLogFilePath(const QString &value)
{
    requireOverrideSettings("LogFilePath");
    m_logFilePath = value;
}

void TTessarynIni::setServerKey(const QString &value)
{
    requireOverrideSettings("ServerKey");
    m_serverKey = value;
}

void TTessarynIni::setLibPathUnexpanded(const QString &value)
{
    requireOverrideSettings("LibPathUnexpanded");
    m_libPathUnexpanded = value;
}

QString TTessarynIni::ApplyConnectionStringOverlay(const QString &base, const QString &overlay)
{
    return jl::settings::ApplyConnectionStringOverlay(base, overlay);
}

QString TTessarynIni::GetLibPath() const
{
    return expandLibPath(m_libPathUnexpanded, m_tessarynIni, m_probe->mounts(),
                         m_probe->currentFolder());
}

void TTessarynIni::detectMobile()
{
    const QString folder = folderPart(m_programFileName).trimmed();
    const QString candidate = absoluteCleanPath(joinPath(folder, QStringLiteral("Pellimar.ini")),
                                                m_probe->currentFolder());
    m_isMobile = !resolveFile(*m_probe, candidate).isEmpty();
}

void TTessarynIni::locateSettingsFile()
{
    m_tessarynIni = LocateSettingsFile(m_programFileName, *m_probe);
}

void TTessarynIni::readSettingsFile()
{
    if (m_overrideSettings)
        return;
    const IniFile ini = IniFile::load(m_tessarynIni, *m_probe);
    m_helpFilePath = ini.readString(QStringLiteral("Paths"), QStringLiteral("HelpPath"), {});
    m_logFilePath = ini.readString(QStringLiteral("Paths"), QStringLiteral("LogPath"), {});
    m_pagingEnabled = ini.readBool(QStringLiteral("Paging"), QStringLiteral("Enabled"), false);
    m_serverKey = ini.readString(QStringLiteral("Server"), QStringLiteral("ServerKey"), {});
    m_libPathUnexpanded = ini.readString(QStringLiteral("Paths"), QStringLiteral("LibPath"), {});
    m_connectionString = ini.readString(QStringLiteral("DataProvider"),
                                        QStringLiteral("ConnStr"), {});
    if (m_connectionString.isEmpty()) {
        throw ESettingsFileError(QStringLiteral("Database connection information not found in ")
                                 + m_tessarynIni + QStringLiteral(" (DataProvider.ConnStr)"));
    }
}

void TTessarynIni::requireOverrideSettings(const char *property) const
{
    if (!m_overrideSettings) {
        throw EQvError(QStringLiteral("Cannot set %1 when OverrideSettings is False")
                           .arg(QLatin1String(property)));
    }
}
