#include "systemfacts.h"

#include "secretmask.h"

#include "db/errors.h"
#include "db/platform.h"
#include "db/settings/inifile.h"

#include <QCoreApplication>
#include <QFile>
#include <QHostAddress>
#include <QLocale>
#include <QNetworkAddressEntry>
#include <QNetworkInterface>
#include <QStorageInfo>
#include <QSysInfo>
#include <QtEndian>

#include <sys/sysinfo.h>

namespace jl::errorreport {

namespace {

QDateTime &startTime()
{
    static QDateTime time = QDateTime::currentDateTime();
    return time;
}

QString megabytes(quint64 bytes)
{
    return QStringLiteral("%1 MB").arg(bytes / (1024 * 1024));
}

QString processorName()
{
    QFile file(QStringLiteral("/proc/cpuinfo"));
    if (!file.open(QIODevice::ReadOnly))
        return QSysInfo::currentCpuArchitecture();
    int count = 0;
    QString model;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith("processor"))
            ++count;
        else if (model.isEmpty() && line.startsWith("model name"))
            model = QString::fromUtf8(line.mid(line.indexOf(':') + 1)).trimmed();
    }
    if (model.isEmpty())
        model = QSysInfo::currentCpuArchitecture();
    return QStringLiteral("%1 x %2").arg(count).arg(model);
}

QString defaultGateway()
{
    QFile file(QStringLiteral("/proc/net/route"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() > 2 && f.at(1) == "00000000") {
            bool ok = false;
            const quint32 raw = f.at(2).toUInt(&ok, 16);  // little-endian in the file
            if (ok)
                return QHostAddress(qFromBigEndian(qToLittleEndian(raw))).toString();
        }
    }
    return {};
}

QStringList nameServers()
{
    QFile file(QStringLiteral("/etc/resolv.conf"));
    QStringList servers;
    if (!file.open(QIODevice::ReadOnly))
        return servers;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() >= 2 && f.at(0) == "nameserver")
            servers << QString::fromLatin1(f.at(1));
    }
    return servers;
}

} // namespace

QDateTime programStartTime()
{
    return startTime();
}

void markProgramStart()
{
    startTime() = QDateTime::currentDateTime();
}

QList<Fact> collectSystemFacts()
{
    QList<Fact> facts;
    const QDateTime now = QDateTime::currentDateTime();
    const QString iso = QStringLiteral("yyyy-MM-dd HH:mm:ss");

    facts << Fact{QStringLiteral("Application name"), platform::programFileName()}
          << Fact{QStringLiteral("Application version"),
                  QCoreApplication::applicationVersion()}
          << Fact{QStringLiteral("Application start"), programStartTime().toString(iso)}
          << Fact{QStringLiteral("Build date"),
                  QStringLiteral(__DATE__ " " __TIME__)};
    if (QCoreApplication::instance())
        facts << Fact{QStringLiteral("Parameters"),
                      QCoreApplication::arguments().mid(1).join(QLatin1Char(' '))};

    facts << Fact{QStringLiteral("Computer name"), platform::computerName()}
          << Fact{QStringLiteral("User"), platform::osUserName()};
    struct sysinfo memory{};
    if (::sysinfo(&memory) == 0) {
        facts << Fact{QStringLiteral("Total memory"),
                      megabytes(quint64(memory.totalram) * memory.mem_unit)}
              << Fact{QStringLiteral("Free memory"),
                      megabytes(quint64(memory.freeram) * memory.mem_unit)};
    }
    const QStorageInfo disk(QCoreApplication::instance()
                                ? QCoreApplication::applicationDirPath()
                                : QStringLiteral("/"));
    facts << Fact{QStringLiteral("Total disk"), megabytes(quint64(disk.bytesTotal()))}
          << Fact{QStringLiteral("Free disk"), megabytes(quint64(disk.bytesAvailable()))}
          << Fact{QStringLiteral("Time since start"),
                  QStringLiteral("%1 s").arg(programStartTime().secsTo(now))}
          << Fact{QStringLiteral("Processor"), processorName()};

    facts << Fact{QStringLiteral("Operating system"), QSysInfo::prettyProductName()}
          << Fact{QStringLiteral("Kernel"),
                  QSysInfo::kernelType() + QLatin1Char(' ') + QSysInfo::kernelVersion()}
          << Fact{QStringLiteral("Language"), QLocale::system().name()};

    for (const QNetworkInterface &nic : QNetworkInterface::allInterfaces()) {
        if (nic.flags().testFlag(QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry &entry : nic.addressEntries()) {
            facts << Fact{QStringLiteral("Network address (%1)").arg(nic.humanReadableName()),
                          QStringLiteral("%1 mask %2").arg(entry.ip().toString(),
                                                           entry.netmask().toString())};
        }
    }
    facts << Fact{QStringLiteral("Gateway"), defaultGateway()};
    const QStringList servers = nameServers();
    facts << Fact{QStringLiteral("Name server 1"), servers.value(0)}
          << Fact{QStringLiteral("Name server 2"), servers.value(1)};
    return facts;
}

QStringList settingsFacts(const QString &settingsFilePath)
{
    if (settingsFilePath.isEmpty() || !QFile::exists(settingsFilePath))
        return {};
    settings::IniFile ini;
    try {
        ini = settings::IniFile::load(settingsFilePath);
    } catch (const EQvError &) {
        return {};
    }
    QStringList lines{QStringLiteral("File: ") + settingsFilePath};
    for (const QString &section : ini.sections()) {
        for (const QString &key : ini.keys(section)) {
            const QString value = isSecretKey(key)
                                      ? QLatin1String(Mask)
                                      : maskConnectionPasswords(ini.readString(section, key, {}));
            lines << QStringLiteral("[%1] %2=%3").arg(section, key, value);
        }
    }
    return lines;
}

} // namespace jl::errorreport
