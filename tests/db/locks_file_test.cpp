#include "support/printers.h"
#include "db/errors.h"
#include "db/backends/sqlite/filerecordlocker.h"
#include "db/locks/lockerror.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

LockHolder holderFor(const QString &database, const QString &table, const QString &key,
                     const QString &user = QStringLiteral("officer.a"))
{
    return LockHolder{database, table, key, QStringLiteral("WS-01"), user,
                      QStringLiteral("jaillog"),
                      QDateTime(QDate(2026, 12, 16), QTime(14, 5, 7, 123))};
}

class FileLockTest : public ::testing::Test
{
protected:
    QString lockFolder() const { return m_dir.path() + QStringLiteral("/jail.db.locks"); }
    QStringList lockFiles() const
    {
        return QDir(lockFolder()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }

    QTemporaryDir m_dir;
    FileRecordLocker m_locker{lockFolder()};
};

struct ConflictCase
{
    const char *label;
    LockHolder first;
    LockHolder second;
    bool conflicts;
};

void PrintTo(const ConflictCase &c, std::ostream *out)
{
    *out << c.label;
}

class FileLockConflict : public FileLockTest, public ::testing::WithParamInterface<ConflictCase>
{};

TEST_P(FileLockConflict, SecondAcquireOfTheSameRowIsRefused)
{
    const ConflictCase &c = GetParam();
    const auto held = m_locker.acquire(c.first);
    FileRecordLocker otherWindow(lockFolder());
    if (!c.conflicts) {
        EXPECT_NO_THROW(otherWindow.acquire(c.second));
        return;
    }
    try {
        otherWindow.acquire(c.second);
        FAIL() << "the second acquire was granted";
    } catch (const EQvDBLockError &error) {
        EXPECT_EQ(error.UserName, c.first.userName);
        EXPECT_EQ(error.TableName, c.first.tableName);
        EXPECT_EQ(error.UniqueKey, c.first.uniqueKey);
    }
}

const QString kKey = QStringLiteral("0aB{|x9Zz{|0aB{|x9Zz{|");
const QString kOddTable = QStringLiteral("../we ird/%2F\u00e9\u4e2d~'\"*");

INSTANTIATE_TEST_SUITE_P(
    Rows, FileLockConflict,
    ::testing::Values(
        ConflictCase{"SameRow", holderFor("jail", "JailLog", kKey),
                     holderFor("jail", "JailLog", kKey, "officer.b"), true},
        ConflictCase{"OtherKey", holderFor("jail", "JailLog", kKey),
                     holderFor("jail", "JailLog", "0aB{|x9Zz{|0aB{|x9Zz{{"), false},
        ConflictCase{"KeyDiffersInCase", holderFor("jail", "JailLog", "aB"),
                     holderFor("jail", "JailLog", "Ab"), false},
        ConflictCase{"OtherTable", holderFor("jail", "JailLog", kKey),
                     holderFor("jail", "Booking", kKey), false},
        ConflictCase{"OtherDatabase", holderFor("jail", "JailLog", kKey),
                     holderFor("jail2", "JailLog", kKey), false},
        ConflictCase{"TableNameInOtherCase", holderFor("jail", "JailLog", kKey),
                     holderFor("JAIL", "JAILLOG", kKey), true},
        ConflictCase{"DotsMoveBetweenParts", holderFor("a.b", "c", kKey),
                     holderFor("a", "b.c", kKey), false},
        ConflictCase{"EscapeLookalike", holderFor("jail", "JailLog", "{|"),
                     holderFor("jail", "JailLog", "%7B%7C"), false},
        ConflictCase{"OddCharacters", holderFor("/var/jail.db", kOddTable, kKey),
                     holderFor("/var/jail.db", kOddTable, kKey, "officer.b"), true},
        ConflictCase{"LongNamesSameRow", holderFor(QString(300, QChar(0x4e2d)), "T", kKey),
                     holderFor(QString(300, QChar(0x4e2d)), "T", kKey), true},
        ConflictCase{"LongNamesDifferAtTheEnd",
                     holderFor(QString(300, 'd') + "1", QString(100, 't'), kKey),
                     holderFor(QString(300, 'd') + "2", QString(100, 't'), kKey), false}),
    [](const auto &info) { return std::string(info.param.label); });

TEST_F(FileLockTest, RefusalReadsTheHoldersRow)
{
    const LockHolder holder{QString(40, 'd'), QString(120, 't'), kKey + "extra",
                            QString(31, 'c'), QString(31, 'u'), QString(31, 'p'),
                            QDateTime(QDate(2026, 12, 16), QTime(14, 5, 7, 123))};
    const auto held = m_locker.acquire(holder);
    try {
        m_locker.acquire(holder);
        FAIL() << "the second acquire was granted";
    } catch (const EQvDBLockError &error) {
        const LockHolder row = storedLockRow(holder);
        EXPECT_EQ(error.DatabaseName, QString(30, 'd'));
        EXPECT_EQ(error.TableName, QString(100, 't'));
        EXPECT_EQ(error.UniqueKey, kKey);
        EXPECT_EQ(error.ComputerName, QString(30, 'c'));
        EXPECT_EQ(error.UserName, QString(30, 'u'));
        EXPECT_EQ(error.ProgramName, QString(30, 'p'));
        EXPECT_EQ(error.TimeLocked, holder.timeLocked);
        EXPECT_EQ(error.message(), lockRefusedError(row).message());
    }
}

TEST_F(FileLockTest, ReleaseRemovesTheFileAndFreesTheRow)
{
    const LockHolder holder = holderFor("jail", "JailLog", kKey);
    auto lock = m_locker.acquire(holder);
    EXPECT_EQ(lock->name(), "[tempdb].[dbo].[##LOCK-jail.JailLog." + kKey + "]");
    EXPECT_EQ(lockFiles().size(), 1);

    lock.reset();
    EXPECT_TRUE(lockFiles().isEmpty());
    lock = m_locker.acquire(holderFor("jail", "JailLog", kKey, "officer.b"));
    EXPECT_THROW(m_locker.acquire(holder), EQvDBLockError);
}

TEST_F(FileLockTest, CreatesAMissingLockFolder)
{
    EXPECT_EQ(FileRecordLocker::lockFolderFor("/var/lib/jail/./jail.db"),
              "/var/lib/jail/jail.db.locks");

    FileRecordLocker locker(m_dir.path() + "/a/b/jail.db.locks");
    EXPECT_TRUE(QDir(m_dir.path() + "/a/b/jail.db.locks").exists());
    EXPECT_NO_THROW(locker.acquire(holderFor("jail", "JailLog", kKey)));

    QDir(m_dir.path() + "/a").removeRecursively();
    EXPECT_NO_THROW(locker.acquire(holderFor("jail", "JailLog", kKey)));
}

// Files left by a holder that was killed: unlocked, with or without its row.
struct StaleContents
{
    const char *name;
    QByteArray bytes;
};

void PrintTo(const StaleContents &c, std::ostream *out)
{
    *out << c.name;
}

class StaleLockFile : public FileLockTest, public ::testing::WithParamInterface<StaleContents>
{};

TEST_P(StaleLockFile, DoesNotBlockAndLosesItsRow)
{
    const LockHolder holder = holderFor("jail", "JailLog", kKey, "officer.b");
    QFile stale(m_locker.lockFilePath("jail", "JailLog", kKey));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write(GetParam().bytes);
    stale.close();

    const auto held = m_locker.acquire(holder);
    try {
        m_locker.acquire(holder);
        FAIL() << "the second acquire was granted";
    } catch (const EQvDBLockError &error) {
        EXPECT_EQ(error.UserName, "officer.b");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Contents, StaleLockFile,
    ::testing::Values(
        StaleContents{"Empty", QByteArray()},
        StaleContents{"Whole", QByteArray("{\"UserName\":\"dead.officer\",\"TableName\":"
                                          "\"JailLog\",\"TimeLocked\":"
                                          "\"2026-01-01T00:00:00.000\"}")},
        StaleContents{"CutShort", QByteArray("{\"UserName\":\"dead.officer\",\"Table")},
        StaleContents{"HugeGarbage", QByteArray(100000, 'x')}));

TEST_F(FileLockTest, FileNamesUseOnlySafeCharacters)
{
    const QRegularExpression safe(QStringLiteral("^[A-Za-z0-9._%~-]+\\.lock$"));
    const QStringList names = {
        FileRecordLocker::lockFileName("jail", "JailLog", kKey),
        FileRecordLocker::lockFileName("/var/jail.db", kOddTable, "{|"),
        FileRecordLocker::lockFileName(QString(300, QChar(0x4e2d)), QString(100, 't'), kKey),
    };
    for (const QString &name : names) {
        EXPECT_TRUE(safe.match(name).hasMatch()) << name.toStdString();
        EXPECT_LE(name.toUtf8().size(), 255) << name.toStdString();
    }
}

// Holders that let go while others have the old file open must never leave two
// of them believing they hold the same row: whoever holds it is refused it again.
TEST_F(FileLockTest, NeverTwoHoldersUnderContention)
{
    const LockHolder holder = holderFor("jail", "JailLog", kKey);
    std::atomic<int> inside{0};
    std::atomic<int> overlaps{0};
    std::atomic<int> granted{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&] {
            FileRecordLocker locker(lockFolder());
            for (int i = 0; i < 2000; ++i) {
                try {
                    const auto lock = locker.acquire(holder);
                    granted.fetch_add(1);
                    if (inside.fetch_add(1) != 0)
                        overlaps.fetch_add(1);
                    try {
                        locker.acquire(holder);
                        overlaps.fetch_add(1);
                    } catch (const EQvDBLockError &) {
                    }
                    inside.fetch_sub(1);
                } catch (const EQvDBLockError &) {
                }
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(overlaps.load(), 0);
    EXPECT_GT(granted.load(), 0);
}

} // namespace
