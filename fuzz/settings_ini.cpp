// A settings file of any content: the INI reader, then the suite's settings
// read from it as the program reads them at start-up. Anything unreadable
// must end in the settings layer's own errors, never a crash.

#include "db/errors.h"
#include "db/settings/connectionstring.h"
#include "db/settings/filesystemprobe.h"
#include "db/settings/inifile.h"
#include "db/settings/tessarynini.h"

#include <cstddef>
#include <cstdint>

namespace {

const QString kProgram = QStringLiteral("/opt/jail/bin/jaillog");
const QString kSettings = QStringLiteral("/opt/jail/Tessaryn.Cfg/Tessaryn.ini");

// A machine with one file, the settings file under test.
class OneFileProbe : public jl::settings::FileSystemProbe
{
public:
    explicit OneFileProbe(QByteArray content)
        : m_content(std::move(content))
    {}

    bool fileExists(const QString &path) const override { return path == kSettings; }
    bool folderExists(const QString &path) const override
    {
        return path == QLatin1String("/") || kSettings.startsWith(path + QLatin1Char('/'))
               || kProgram.startsWith(path + QLatin1Char('/'));
    }
    QStringList entries(const QString &folder) const override
    {
        return folder == QLatin1String("/opt/jail/Tessaryn.Cfg")
                   ? QStringList{QStringLiteral("Tessaryn.ini")}
                   : QStringList();
    }
    bool readFile(const QString &path, QByteArray *data, QString *error) const override
    {
        if (path != kSettings) {
            *error = QStringLiteral("not found");
            return false;
        }
        *data = m_content;
        return true;
    }
    QList<jl::settings::MountPoint> mounts() const override
    {
        return {{QStringLiteral("/"), QStringLiteral("ext4"), QStringLiteral("/dev/sda1"),
                 jl::settings::MountKind::Fixed},
                {QStringLiteral("/mnt/share"), QStringLiteral("cifs"),
                 QStringLiteral("//server/share"), jl::settings::MountKind::Network}};
    }
    QString currentFolder() const override { return QStringLiteral("/opt/jail/bin"); }
    QString programFilePath() const override { return kProgram; }
    QByteArray environment(const char *) const override { return {}; }

private:
    QByteArray m_content;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray content(reinterpret_cast<const char *>(data), qsizetype(size));

    const jl::settings::IniFile ini = jl::settings::IniFile::parse(content);
    for (const QString &section : ini.sections()) {
        for (const QString &key : ini.keys(section)) {
            const QString text = ini.readString(section, key, QString());
            ini.readBool(section, key, false);
            ini.readInteger(section, key, -1);
            jl::settings::ConnectionString::parse(text).toString();
        }
    }

    auto probe = std::make_shared<OneFileProbe>(content);
    try {
        TTessarynIni settings(TTessarynIni::Initialization::Deferred, probe, kProgram);
        settings.setOverrideIniFileName(true);
        settings.setTessarynIni(kSettings);
        const QString connection = settings.connectionString();
        jl::settings::ApplyConnectionStringOverlay(connection, settings.serverKey());
        settings.GetLibPath();
    } catch (const ESettingsFileError &) {
    }
    return 0;
}
