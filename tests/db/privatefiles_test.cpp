// Every connection refuses a database file that every account may read, and
// the files made beside a database later are shared no wider than it is.

#include "support/tempdatabase.h"

#include "db/connection/qvsqldatabase.h"
#include "db/errors.h"

#include <QFile>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

mode_t modeOf(const QString &path)
{
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777
                                                                     : 0;
}

// Puts the process's file creation mask back after the test.
class RestoreUmask
{
public:
    RestoreUmask() : m_mask(::umask(0077)) { ::umask(m_mask); }
    ~RestoreUmask() { ::umask(m_mask); }

private:
    mode_t m_mask;
};

struct ModeCase
{
    mode_t databaseMode;
    bool refused;
    mode_t newFileMode;  // of a file made beside it afterwards (asked for as 0666)
};

class DatabaseFileModes : public ::testing::TestWithParam<ModeCase>
{};

TEST_P(DatabaseFileModes, OpenToEveryoneIsRefusedNamingTheFile)
{
    const ModeCase &c = GetParam();
    RestoreUmask restore;
    TempDatabase database;
    ASSERT_EQ(::chmod(QFile::encodeName(database.file()).constData(), c.databaseMode), 0);

    std::unique_ptr<TQvSQLDatabase> db;
    try {
        db = database.connect();
        EXPECT_FALSE(c.refused) << "opened";
    } catch (const EConfigurationError &e) {
        EXPECT_TRUE(c.refused) << e.what();
        EXPECT_EQ(e.message(),
                  QStringLiteral("The database file '%1' is open to every account on this "
                                 "computer (mode %2); it holds password hashes and every log "
                                 "entry, so it is not opened. Make it private with 'jaillog-db "
                                 "migrate' on its installation folder (or chmod o-rwx on the "
                                 "file) and start again.")
                      .arg(database.file())
                      .arg(c.databaseMode, 4, 8, QLatin1Char('0')));
    }
    if (c.refused)
        return;

    // The engine's journal files take the database's mode; record locks and
    // logs follow the creation mask that opening the database set.
    EXPECT_EQ(db->execSql(QStringLiteral("INSERT INTO SharedINI (VariableGroup, VariableId, "
                                         "UniqueKey) VALUES ('G', 'I', 'K')")),
              1);
    for (const char *suffix : {"-wal", "-shm"})
        EXPECT_EQ(modeOf(database.file() + QLatin1String(suffix)), c.databaseMode) << suffix;
    QFile beside(database.folder() + QStringLiteral("/made-later"));
    ASSERT_TRUE(beside.open(QIODevice::WriteOnly));
    EXPECT_EQ(modeOf(beside.fileName()), c.newFileMode);
}

INSTANTIATE_TEST_SUITE_P(Modes, DatabaseFileModes,
                         ::testing::Values(ModeCase{0644, true, 0}, ModeCase{0604, true, 0},
                                           ModeCase{0602, true, 0}, ModeCase{0666, true, 0},
                                           ModeCase{0600, false, 0600},
                                           ModeCase{0660, false, 0660},
                                           ModeCase{0640, false, 0600}));

} // namespace
