#include "filerecordlocker.h"

#include "db/locks/lockerror.h"

#include "db/errors.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Each retry means another process changed the file between our open and our
// lock; that settles within a handful of rounds.
constexpr int kMaxAttempts = 100;
// Leaves room for the hash and suffix within the file system's name limit.
constexpr qsizetype kMaxReadableName = 180;
constexpr qint64 kMaxHolderRowBytes = 64 * 1024;
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz");

class FileDescriptor
{
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(FileDescriptor &&other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    FileDescriptor &operator=(FileDescriptor &&) = delete;

    int get() const { return m_fd; }

private:
    int m_fd;
};

QString systemErrorText(const QString &what, const QString &path, int error)
{
    return what + QStringLiteral(" \"") + QDir::toNativeSeparators(path)
           + QStringLiteral("\": ") + QString::fromLocal8Bit(std::strerror(error));
}

// The status of the file held open, when the path still names that same file.
std::optional<struct stat> statIfStillNamed(int fd, const QByteArray &path)
{
    struct stat held;
    struct stat named;
    if (::fstat(fd, &held) != 0 || ::stat(path.constData(), &named) != 0)
        return std::nullopt;
    if (held.st_dev != named.st_dev || held.st_ino != named.st_ino)
        return std::nullopt;
    return held;
}

QByteArray nameComponent(const QString &text)
{
    // Keeps [A-Za-z0-9_-]; dots are escaped too so that they only separate parts.
    return text.toUtf8().toPercentEncoding(QByteArray(), QByteArrayLiteral(".~"));
}

QByteArray holderRowText(const LockHolder &row)
{
    const QJsonObject object{
        {QStringLiteral("DatabaseName"), row.databaseName},
        {QStringLiteral("TableName"), row.tableName},
        {QStringLiteral("UniqueKey"), row.uniqueKey},
        {QStringLiteral("ComputerName"), row.computerName},
        {QStringLiteral("UserName"), row.userName},
        {QStringLiteral("ProgramName"), row.programName},
        {QStringLiteral("TimeLocked"), row.timeLocked.toLocalTime().toString(kTimeFormat)},
    };
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Empty when the file holds no complete row (its holder is still writing it).
std::optional<LockHolder> readHolderRow(int fd)
{
    QByteArray data;
    char buffer[4096];
    for (;;) {
        const ssize_t count = ::pread(fd, buffer, sizeof buffer, data.size());
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return std::nullopt;
        if (count == 0)
            break;
        data.append(buffer, count);
        if (data.size() > kMaxHolderRowBytes)
            return std::nullopt;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(data, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const auto text = [&object](const char *key) {
        return object.value(QLatin1String(key)).toString();
    };
    return LockHolder{text("DatabaseName"),
                      text("TableName"),
                      text("UniqueKey"),
                      text("ComputerName"),
                      text("UserName"),
                      text("ProgramName"),
                      QDateTime::fromString(text("TimeLocked"), kTimeFormat)};
}

bool writeAll(int fd, const QByteArray &data)
{
    qsizetype written = 0;
    while (written < data.size()) {
        const ssize_t count = ::pwrite(fd, data.constData() + written,
                                       size_t(data.size() - written), written);
        if (count < 0 && errno == EINTR)
            continue;
        if (count == 0)
            errno = EIO;
        if (count <= 0)
            return false;
        written += count;
    }
    return true;
}

class FileRecordLock : public RecordLock
{
public:
    FileRecordLock(FileDescriptor &&fd, const QByteArray &path, const QString &name)
        : m_fd(std::move(fd)), m_path(path), m_name(name)
    {}
    ~FileRecordLock() override
    {
        // The name goes while the lock is still ours, so no one can lock a file
        // we are about to remove; closing the descriptor then drops the lock.
        if (statIfStillNamed(m_fd.get(), m_path))
            ::unlink(m_path.constData());
    }

    QString name() const override { return m_name; }

private:
    FileDescriptor m_fd;
    QByteArray m_path;
    QString m_name;
};

} // namespace

FileRecordLocker::FileRecordLocker(const QString &lockFolder)
    : m_lockFolder(QDir::cleanPath(lockFolder))
{
    if (!QDir().mkpath(m_lockFolder))
        throw EDatabaseError(QStringLiteral("Cannot create the lock folder \"")
                             + QDir::toNativeSeparators(m_lockFolder) + QStringLiteral("\"."));
}

QString FileRecordLocker::lockFolderFor(const QString &databaseFile)
{
    return QDir::cleanPath(databaseFile) + QStringLiteral(".locks");
}

QString FileRecordLocker::lockFileName(const QString &databaseName, const QString &tableName,
                                       const QString &uniqueKey)
{
    QByteArray name = nameComponent(databaseName.toLower()) + '.'
                      + nameComponent(tableName.toLower()) + '.' + nameComponent(uniqueKey);
    if (name.size() > kMaxReadableName) {
        const QByteArray hash = QCryptographicHash::hash(name, QCryptographicHash::Sha256);
        name.truncate(kMaxReadableName);
        // No escape may be cut in half.
        const qsizetype percent = name.lastIndexOf('%');
        if (percent >= 0 && percent > name.size() - 3)
            name.truncate(percent);
        name += '~' + hash.toHex().left(32);
    }
    return QString::fromLatin1(name + ".lock");
}

QString FileRecordLocker::lockFilePath(const QString &databaseName, const QString &tableName,
                                       const QString &uniqueKey) const
{
    return m_lockFolder + QLatin1Char('/') + lockFileName(databaseName, tableName, uniqueKey);
}

std::unique_ptr<RecordLock> FileRecordLocker::acquire(const LockHolder &holder)
{
    const QString name = recordLockTableName(holder.databaseName, holder.tableName,
                                             holder.uniqueKey);
    const QString path = lockFilePath(holder.databaseName, holder.tableName, holder.uniqueKey);
    const QByteArray nativePath = QFile::encodeName(path);
    const QByteArray rowText = holderRowText(storedLockRow(holder));

    for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
        FileDescriptor fd(::open(nativePath.constData(),
                                 O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666));
        if (fd.get() < 0) {
            const int error = errno;
            if (error == EINTR || (error == ENOENT && QDir().mkpath(m_lockFolder)))
                continue;
            throw EDatabaseError(systemErrorText(QStringLiteral("Cannot open the lock file"),
                                                 path, error));
        }
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            if (error == EWOULDBLOCK) {
                const std::optional<LockHolder> current = readHolderRow(fd.get());
                // A file no longer named is being given back: ask again.
                if (!statIfStillNamed(fd.get(), nativePath))
                    continue;
                throw lockRefusedError(current);
            }
            if (error == EINTR)
                continue;
            throw EDatabaseError(systemErrorText(QStringLiteral("Cannot lock the file"),
                                                 path, error));
        }
        // The previous holder may have removed the file between our open and our
        // lock; a lock on a removed file guards nothing.
        const std::optional<struct stat> status = statIfStillNamed(fd.get(), nativePath);
        if (!status)
            continue;
        if (status->st_size > 0) {
            // Left behind by a holder that was killed. A fresh file keeps its
            // row from being read as the new holder's.
            ::unlink(nativePath.constData());
            continue;
        }
        if (!writeAll(fd.get(), rowText)) {
            const int error = errno;
            ::unlink(nativePath.constData());
            throw EDatabaseError(systemErrorText(QStringLiteral("Cannot write the lock file"),
                                                 path, error));
        }
        return std::make_unique<FileRecordLock>(std::move(fd), nativePath, name);
    }
    throw lockRefusedError(std::nullopt);
}
