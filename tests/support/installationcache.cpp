#include "installationcache.h"

#include "admin/installation.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSaveFile>
#include <QUuid>

#include <sqlite3.h>

#include <stdexcept>

namespace installationcache {

namespace {

const QString kInstallation = QStringLiteral("jail");
const QString kOrigin = QStringLiteral("origin.txt");

[[noreturn]] void fail(const QString &what)
{
    throw std::runtime_error(what.toStdString());
}

// One folder per build of this program; older builds' folders are removed.
QString buildFolder()
{
    static const QString folder = [] {
        const QFileInfo program(QCoreApplication::applicationFilePath());
        const QString prefix = program.fileName() + QLatin1Char('-');
        const QString name = prefix + QString::number(program.size()) + QLatin1Char('-')
                             + QString::number(program.lastModified().toMSecsSinceEpoch());
        QDir root(program.dir().filePath(QStringLiteral("installation-cache")));
        const auto entries = root.entryList({prefix + QLatin1Char('*')},
                                            QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString &old : entries) {
            if (old != name)
                QDir(root.filePath(old)).removeRecursively();
        }
        if (!root.mkpath(name))
            fail(QStringLiteral("cannot create the installation cache in ") + root.path());
        return root.filePath(name);
    }();
    return folder;
}

// The cached kind, made by this process when no other has made it yet. It is
// made in a folder of its own and renamed into place, which fails when another
// process got there first; then that one's is used.
QString kindFolder(const QString &kind, const std::function<void(const QString &)> &make)
{
    static QMutex mutex;
    const QMutexLocker lock(&mutex);
    const QString ready = buildFolder() + QLatin1Char('/') + kind;
    if (QFileInfo::exists(ready + QLatin1Char('/') + kOrigin))
        return ready;
    const QString work = ready + QStringLiteral(".making-")
                         + QUuid::createUuid().toString(QUuid::Id128);
    QDir().mkpath(work);
    const QString origin = work + QLatin1Char('/') + kInstallation;
    try {
        make(origin);
        QSaveFile file(work + QLatin1Char('/') + kOrigin);
        if (!file.open(QIODevice::WriteOnly) || file.write(origin.toUtf8()) < 0
            || !file.commit()) {
            fail(QStringLiteral("cannot write ") + file.fileName());
        }
    } catch (...) {
        QDir(work).removeRecursively();
        throw;
    }
    if (!QDir().rename(work, ready))
        QDir(work).removeRecursively();
    if (!QFileInfo::exists(ready + QLatin1Char('/') + kOrigin))
        fail(QStringLiteral("the installation cache has no ") + kind);
    return ready;
}

void copyTree(const QString &from, const QString &to)
{
    QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    if (!QDir().mkpath(to))
        fail(QStringLiteral("cannot create ") + to);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = to + source.mid(from.size());
        const bool ok = it.fileInfo().isDir() ? QDir().mkpath(target)
                                              : QFile::copy(source, target);
        if (!ok)
            fail(QStringLiteral("cannot copy %1 to %2").arg(source, target));
        if (!it.fileInfo().isDir())
            QFile(target).setPermissions(it.fileInfo().permissions() | QFile::WriteOwner);
    }
}

void replaceInTextFiles(const QString &folder, const QString &from, const QString &to)
{
    QDirIterator it(folder, {QStringLiteral("*.ini")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (!file.open(QIODevice::ReadOnly))
            fail(QStringLiteral("cannot read ") + file.fileName());
        const QByteArray text = file.readAll();
        file.close();
        QByteArray moved = text;
        moved.replace(from.toUtf8(), to.toUtf8());
        if (moved == text)
            continue;
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(moved) < 0)
            fail(QStringLiteral("cannot write ") + file.fileName());
    }
}

// The installation registers its own folder with each program ID.
void replaceInDatabase(const QString &databaseFile, const QString &from, const QString &to)
{
    sqlite3 *db = nullptr;
    const QByteArray name = databaseFile.toUtf8();
    if (sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        fail(QStringLiteral("cannot open ") + databaseFile);
    }
    sqlite3_stmt *update = nullptr;
    const char *sql = "UPDATE ConnectLib SET ConnString = replace(ConnString, ?1, ?2), "
                      "HelpFile = replace(HelpFile, ?1, ?2), LogFile = replace(LogFile, ?1, ?2)";
    const QByteArray a = from.toUtf8();
    const QByteArray b = to.toUtf8();
    bool ok = sqlite3_prepare_v2(db, sql, -1, &update, nullptr) == SQLITE_OK
              && sqlite3_bind_text(update, 1, a.constData(), int(a.size()), SQLITE_STATIC)
                     == SQLITE_OK
              && sqlite3_bind_text(update, 2, b.constData(), int(b.size()), SQLITE_STATIC)
                     == SQLITE_OK
              && sqlite3_step(update) == SQLITE_DONE;
    const QString error = QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_finalize(update);
    sqlite3_close(db);
    if (!ok)
        fail(QStringLiteral("cannot move the installation's connections: ") + error);
}

} // namespace

void copyInto(const QString &kind, const std::function<void(const QString &)> &make,
              const QString &folder)
{
    const QString cached = kindFolder(kind, make);
    QFile originFile(cached + QLatin1Char('/') + kOrigin);
    if (!originFile.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot read ") + originFile.fileName());
    const QString origin = QString::fromUtf8(originFile.readAll());
    const QString target = QDir::cleanPath(QDir(folder).absolutePath());
    if (QFileInfo::exists(target + QStringLiteral("/Data")))
        fail(target + QStringLiteral(" already holds an installation"));
    copyTree(cached + QLatin1Char('/') + kInstallation, target);
    replaceInTextFiles(target, origin, target);
    replaceInDatabase(jl::admin::findInstallation(target).databaseFile, origin, target);
}

} // namespace installationcache
