#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// What can be read of a program or library file's version.
struct TModuleVersion
{
    QString productName;
    QString fileDescription;
    QString fileVersion;
    // Further named values ("DataAccessMethod").
    QMap<QString, QString> custom;
};

// Reads version information of module files.
class ModuleVersionReader
{
public:
    virtual ~ModuleVersionReader() = default;

    // Nothing when the file has no version information that can be read.
    virtual std::optional<TModuleVersion> read(const QString &fileName) const = 0;

    // The running program's own values come from the application object (name,
    // organisation, version); a shared library's version from its file name
    // ("libfoo.so.1.2.3") or else from the ELF SONAME it declares.
    static std::shared_ptr<const ModuleVersionReader> real();
};

// The modules mapped into the process: every file in a /proc/<pid>/maps text
// that is the program itself or a shared object, once, in the order of the text.
QStringList parseLoadedModules(const QByteArray &maps, const QString &programFile);

// The loaded modules of this process; nothing when the map cannot be read.
class ModuleSnapshot
{
public:
    virtual ~ModuleSnapshot() = default;
    virtual std::optional<QStringList> modules() const = 0;

    static std::shared_ptr<const ModuleSnapshot> real();
};

// The version in a shared object's name: "libQt6Core.so.6.4.2" gives "6.4.2";
// empty when the name carries none.
QString versionFromSharedObjectName(const QString &fileName);

// The SONAME an ELF shared object declares; empty when none or not ELF.
QString elfSoname(const QString &fileName);
