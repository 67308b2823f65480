#include "support/printers.h"
#include "db/locks/lockerror.h"
#include "db/locks/recordlocker.h"

#include <gtest/gtest.h>

namespace {

const QDateTime kLockTime(QDate(2026, 12, 16), QTime(14, 5, 7, 123), Qt::UTC);

LockHolder sampleHolder()
{
    return LockHolder{QStringLiteral("jail"),      QStringLiteral("JailLog"),
                      QStringLiteral("0aB{|x"),    QStringLiteral("WS-07"),
                      QStringLiteral("o'brien"),   QStringLiteral("jaillog"),
                      kLockTime};
}

struct MessageCase
{
    const char *label;
    QLocale locale;
    const char *expected;
};

void PrintTo(const MessageCase &c, std::ostream *out)
{
    *out << c.label;
}

class LockErrorMessage : public ::testing::TestWithParam<MessageCase>
{};

TEST_P(LockErrorMessage, NamesTheHolderInTheWorkstationsFormats)
{
    const EQvDBLockError error = lockRefusedError(sampleHolder(), GetParam().locale);
    EXPECT_EQ(error.message(), QString::fromUtf8(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Locales, LockErrorMessage,
    ::testing::Values(
        MessageCase{"en_US", QLocale(QLocale::English, QLocale::UnitedStates),
                    "The requested lock could not be granted.\r\n"
                    "\r\n"
                    "The record is already being edited.\r\n"
                    "     User Name: o'brien\r\n"
                    "     Computer Name: WS-07\r\n"
                    "     Program Name: jaillog\r\n"
                    "     Time Locked: 12/16/26 2:05:07 PM\r\n"
                    "     Table Name: JailLog"},
        MessageCase{"de_DE", QLocale(QLocale::German, QLocale::Germany),
                    "The requested lock could not be granted.\r\n"
                    "\r\n"
                    "The record is already being edited.\r\n"
                    "     User Name: o'brien\r\n"
                    "     Computer Name: WS-07\r\n"
                    "     Program Name: jaillog\r\n"
                    "     Time Locked: 16.12.26 14:05:07\r\n"
                    "     Table Name: JailLog"}),
    [](const auto &info) { return std::string(info.param.label); });

TEST(LockError, CarriesTheHoldersRow)
{
    const EQvDBLockError error = lockRefusedError(sampleHolder());
    EXPECT_EQ(error.DatabaseName, "jail");
    EXPECT_EQ(error.TableName, "JailLog");
    EXPECT_EQ(error.UniqueKey, "0aB{|x");
    EXPECT_EQ(error.ComputerName, "WS-07");
    EXPECT_EQ(error.UserName, "o'brien");
    EXPECT_EQ(error.ProgramName, "jaillog");
    EXPECT_EQ(error.TimeLocked, kLockTime);
}

TEST(LockError, WithoutAHolderRowIsTheBareRefusal)
{
    const EQvDBLockError error = lockRefusedError(std::nullopt);
    EXPECT_EQ(error.message(), "The requested lock could not be granted.");
    EXPECT_TRUE(error.UserName.isEmpty());
    EXPECT_FALSE(error.TimeLocked.isValid());
}

TEST(LockName, JoinsDatabaseTableAndKey)
{
    EXPECT_EQ(recordLockTableName("jail", "JailLog", "0aB{|x"),
              "[tempdb].[dbo].[##LOCK-jail.JailLog.0aB{|x]");
}

TEST(LockRow, KeepsTheColumnWidths)
{
    const LockHolder row = storedLockRow(LockHolder{QString(40, 'd'), QString(120, 't'),
                                                    QString(25, 'k'), QString(31, 'c'),
                                                    QString(31, 'u'), QString(31, 'p'),
                                                    kLockTime});
    EXPECT_EQ(row.databaseName, QString(30, 'd'));
    EXPECT_EQ(row.tableName, QString(100, 't'));
    EXPECT_EQ(row.uniqueKey, QString(22, 'k'));
    EXPECT_EQ(row.computerName, QString(30, 'c'));
    EXPECT_EQ(row.userName, QString(30, 'u'));
    EXPECT_EQ(row.programName, QString(30, 'p'));
    EXPECT_EQ(row.timeLocked, kLockTime);
}

TEST(LockRow, AMissingTimeBecomesNow)
{
    const QDateTime before = QDateTime::currentDateTime();
    const LockHolder row = storedLockRow(LockHolder{});
    EXPECT_GE(row.timeLocked, before);
    EXPECT_LE(row.timeLocked, QDateTime::currentDateTime());
}

} // namespace
