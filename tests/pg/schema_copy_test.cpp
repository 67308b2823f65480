// An embedded database copied into an installation on the server: every value
// arrives equal (datetimes to the millisecond), the watches' derived columns
// are set, and users given a password can log in.

#include "pgschema_fixture.h"

#include "admin/postgres/postgrescopy.h"
#include "db/connection/qvsqldatabase.h"
#include "support/tempdatabase.h"

#include <gtest/gtest.h>

namespace {

using pgschematest::InstalledDatabase;

TEST(PgCopy, CopiesEveryValueOfAnEmbeddedDatabase)
{
    // The embedded file is filled inside this block, so its connection closes before the copy
    // reads the file.
    TempDatabase file;
    {
        auto sqlite = file.connect();
        // The 123 milliseconds test whether datetimes keep their milliseconds through the copy.
        const QDateTime when(QDate(2026, 3, 8), QTime(2, 30, 15, 123));
        // The text holds a tab, a newline, a backslash, quotes and a non-ASCII letter. The audio
        // holds a zero byte, 0xff and a backslash. The length argument 4 keeps the bytes after the
        // leading zero byte, where the char-pointer constructor alone would stop.
        sqlite->execSql(QStringLiteral(
                            "INSERT INTO JBLOG (JAILLOGNO, EntryDateTime, OccurrenceDateTime, "
                            "LOGENTRY, LogAudioEntry, PRIORITY, WatchLogFKey, UNIQUEKEY) VALUES "
                            "(:No, :When, :When, :Text, :Audio, 1, :Watch, :Key)"),
                        {{"No", "J1"}, {"When", when},
                         {"Text", QStringLiteral("tab\there\nline\\slash 'quote' é")},
                         {"Audio", QByteArray("\x00\x01\xff\\", 4)}, {"Watch", "W1"},
                         {"Key", "K1"}});
        sqlite->execSql(QStringLiteral("INSERT INTO JBLOG (JAILLOGNO, EntryDateTime, "
                                       "UNIQUEKEY) VALUES ('J2', NULL, 'K2')"));
        sqlite->execSql(QStringLiteral("INSERT INTO JAILBOOK (BOOKNO, CELLKEY, UNIQUEKEY) "
                                       "VALUES ('B1', 'C7', 'KB')"));
        sqlite->execSql(QStringLiteral("INSERT INTO JBWatchLog (UniqueKey, BookNo) "
                                       "VALUES ('W1', 'B1')"));
        sqlite->execSql(QStringLiteral("INSERT INTO CADGEO (STREET, UNIQUEKEY) "
                                       "VALUES ('MAIN ST', 'G1')"));
        // This user already has a hash in the file. passwordOf below gives JDOE a password, which
        // the check at the end accepts in lower case, and gives nullopt for every other user.
        sqlite->execSql(QStringLiteral("INSERT INTO Users (UserName, PerNo, UNIQUEKEY, "
                                       "EncryptedPassword) VALUES ('JDOE', 'P1', 'U1', "
                                       "'$argon2id$v=19$m=8,t=1,p=1$c2FsdA$aGFzaA')"));
    }
    InstalledDatabase db;
    jl::admin::pg::CopyOptions options;
    options.passwordOf = [](const QString &user) -> std::optional<QString> {
        return user == QLatin1String("JDOE") ? std::optional(QStringLiteral("RIVER-STONE-7"))
                                             : std::nullopt;
    };
    // Counts are keyed by lower-case table name: two JBLOG rows and one CADGEO row.
    const auto counts = jl::admin::pg::copyEmbeddedDatabase(file.file(), *db.admin, options);
    EXPECT_EQ(counts.value(QStringLiteral("jblog")), 2);
    EXPECT_EQ(counts.value(QStringLiteral("cadgeo")), 1);

    const auto row = db.admin->exec(QStringLiteral(
        "SELECT to_char(entrydatetime, 'YYYY-MM-DD HH24:MI:SS.MS'), logentry, "
        "encode(logaudioentry, 'hex'), priority, watchlogfkey FROM jblog ORDER BY jaillogno"));
    ASSERT_EQ(row.rows(), 2);
    EXPECT_EQ(row.text(0, 0), QStringLiteral("2026-03-08 02:30:15.123"));
    EXPECT_EQ(row.text(0, 1), QStringLiteral("tab\there\nline\\slash 'quote' é"));
    EXPECT_EQ(row.text(0, 2), QStringLiteral("0001ff5c"));
    EXPECT_EQ(row.text(0, 3), QStringLiteral("1"));
    // J2 was inserted with a NULL EntryDateTime, and it arrives as NULL.
    EXPECT_TRUE(row.isNull(1, 0));
    EXPECT_EQ(row.text(1, 4), QString());  // the column's default came along
    // These derived columns are set on the server. The cell C7 comes from booking B1 of watch W1,
    // and lastcheck comes from J1's occurrence time, milliseconds included.
    EXPECT_EQ(db.admin->value(QStringLiteral(
                  "SELECT bookcellkey || ' ' || to_char(lastcheck, 'HH24:MI:SS.MS') "
                  "FROM jbwatchlog")),
              QStringLiteral("C7 02:30:15.123"));
    EXPECT_EQ(db.admin->value(QStringLiteral("SELECT fnqv_checkpassword('JDOE', "
                                             "'river-stone-7')")),
              QStringLiteral("1"));

    // A second copy replaces the rows, it does not add to them.
    jl::admin::pg::copyEmbeddedDatabase(file.file(), *db.admin, options);
    EXPECT_EQ(db.admin->value(QStringLiteral("SELECT count(*) FROM jblog")), QStringLiteral("2"));
}

} // namespace
