#include "settingslocator.h"

#include "db/errors.h"
#include "settingspaths.h"

#include <QFile>

namespace jl::settings {

namespace {

struct SearchTexts
{
    QString mobileFile;
    QString settingsFile; // below the settings folder
    QString mobileMissing;
    QString notFound;
};

QString overriddenSettingsFile(const FileSystemProbe &probe, const SearchTexts &texts)
{
    const QString named = QFile::decodeName(probe.environment(SettingsFileVariable)).trimmed();
    if (named.isEmpty())
        return {};
    const QString found = resolveFile(probe, absoluteCleanPath(named, probe.currentFolder()));
    if (found.isEmpty()) {
        throw ESettingsFileError(texts.notFound + QStringLiteral(" (")
                                 + QLatin1String(SettingsFileVariable) + QLatin1Char('=')
                                 + named + QLatin1Char(')'));
    }
    return found;
}

QString search(const QString &programFolder, const FileSystemProbe &probe,
               const SearchTexts &texts)
{
    const QString overridden = overriddenSettingsFile(probe, texts);
    if (!overridden.isEmpty())
        return overridden;

    const QString currentFolder = probe.currentFolder();
    const QString folderText = withSlashes(programFolder.trimmed());
    const QString folder = absoluteCleanPath(folderText, currentFolder);

    const QString mobile = resolveFile(probe, joinPath(folder, texts.mobileFile));
    if (!mobile.isEmpty()) {
        if (!probe.fileExists(mobile))
            throw ESettingsFileError(texts.mobileMissing);
        return mobile;
    }

    const qsizetype app = folderText.indexOf(QLatin1String("TESSARYN.APP"), 0,
                                             Qt::CaseInsensitive);
    const QString beforeApp = app >= 0 ? folderText.left(app) : QString();
    QString found = resolveFile(probe, absoluteCleanPath(beforeApp + texts.settingsFile,
                                                         currentFolder));
    if (!found.isEmpty())
        return found;

    const QList<MountPoint> mounts = probe.mounts();
    const QString resolvedFolder = resolveFolder(probe, folder);
    const QString ownDrive = driveOf(resolvedFolder.isEmpty() ? folder : resolvedFolder,
                                     mounts);
    found = resolveFile(probe, joinPath(ownDrive, texts.settingsFile));
    if (!found.isEmpty())
        return found;

    for (const QString &root : driveRoots(mounts)) {
        found = resolveFile(probe, joinPath(root, texts.settingsFile));
        if (!found.isEmpty())
            return found;
    }
    throw ESettingsFileError(texts.notFound);
}

} // namespace

QString LocateSettingsFile(const QString &programFileName, const FileSystemProbe &probe)
{
    static const SearchTexts texts{QStringLiteral("Pellimar.ini"),
                                   QStringLiteral("Tessaryn.Cfg/Tessaryn.ini"),
                                   QStringLiteral("Pellimar.ini not found"),
                                   QStringLiteral("Tessaryn.ini not found.")};
    QString program = programFileName.trimmed();
    if (program.isEmpty())
        program = probe.programFilePath();
    return search(folderPart(program), probe, texts);
}

QString LocateSettingsFolder(const QString &programFolder, const FileSystemProbe &probe)
{
    static const SearchTexts texts{QStringLiteral("PELLIMAR.ini"),
                                   QStringLiteral("TESSARYN.CFG/TESSARYN.INI"),
                                   QStringLiteral("PELLIMAR.INI not found"),
                                   QStringLiteral("TESSARYN.INI not found.")};
    QString folder = programFolder.trimmed();
    if (folder.isEmpty())
        folder = folderPart(probe.programFilePath());
    return folderPart(search(folder, probe, texts));
}

} // namespace jl::settings
