// Installations on a PostgreSQL server: made by jaillog-db init and demo
// --postgres, opened by the program's layer as the workstations' role, and
// used by every other command unchanged.

#include "installation_server_fixture.h"

#include "db/errors.h"
#include "db/schema/schemadef.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <grp.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

using namespace pginstall;

// One demo installation on a database that init creates, shared by the tests
// of this suite; the commands change it in the order of their table.
class ServerDemo : public ::testing::Test
{
protected:
    // The demo is run once for the whole suite, and its directory, database name, folder and
    // result are kept in static pointers that TearDownTestSuite frees. A failed run does not stop
    // the tests, so each test asserts s_run's exit code first.
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        s_database = new QString(freshDatabaseName());
        s_folder = new QString(s_dir->filePath(QStringLiteral("jail")));
        // The entry and inmate counts given here are the ones the first test looks for in the
        // output and in the sql step.
        s_run = new CommandRun(jaillogDb(
            {QStringLiteral("demo"), *s_folder, QStringLiteral("--postgres"),
             pgtest::Cluster::shared().conninfo(*s_database), QStringLiteral("--entries"),
             QStringLiteral("300"), QStringLiteral("--inmates"), QStringLiteral("20")}));
    }
    static void TearDownTestSuite()
    {
        // Deleting s_dir last removes the temporary directory and the installation inside it.
        delete s_run;
        delete s_folder;
        delete s_database;
        delete s_dir;
    }

    static QString settingsFile()
    {
        return *s_folder + QStringLiteral("/Tessaryn.Cfg/Tessaryn.ini");
    }
    static QString settingsFolder() { return *s_folder + QStringLiteral("/Tessaryn.Cfg"); }
    // The same naming rule the fault tests use: the database name with "_workstation" appended.
    static QString role() { return *s_database + QStringLiteral("_workstation"); }

    // Every text an administrator or an officer could see, or that lies in a
    // file the officers may read.
    static void expectNoPassword(const QString &text, const char *where)
    {
        // The workstations' password is read from its file on every call, so the check follows
        // whatever the installation wrote.
        const QString admin = pgtest::Cluster::shared().adminPassword();
        const QString workstation =
            fileText(settingsFolder() + QStringLiteral("/workstation.password")).trimmed();
        // An empty password would make the second check meaningless, so the helper stops there
        // instead.
        ASSERT_FALSE(workstation.isEmpty());
        EXPECT_FALSE(text.contains(admin)) << where;
        EXPECT_FALSE(text.contains(workstation)) << where;
    }

    static QTemporaryDir *s_dir;
    static QString *s_database;
    static QString *s_folder;
    static CommandRun *s_run;
};

// Stay null until SetUpTestSuite runs.
QTemporaryDir *ServerDemo::s_dir = nullptr;
QString *ServerDemo::s_database = nullptr;
QString *ServerDemo::s_folder = nullptr;
CommandRun *ServerDemo::s_run = nullptr;

TEST_F(ServerDemo, IsMadeOnANewDatabaseAndOpenedAsTheWorkstationsRole)
{
    ASSERT_EQ(s_run->exitCode, 0) << s_run->err.toStdString();
    const auto &cluster = pgtest::Cluster::shared();
    // The output pads its labels with spaces, so this literal must match that padding exactly.
    EXPECT_TRUE(s_run->out.contains(
        QStringLiteral("Server:        127.0.0.1:%1\n").arg(cluster.port())));
    EXPECT_TRUE(s_run->out.contains(QStringLiteral("Database:      %1\n").arg(*s_database)));
    // The demo's sample user and its login password are expected in the output.
    EXPECT_TRUE(s_run->out.contains(QStringLiteral("MWHITFIELD   ON-DUTY-2026")));
    EXPECT_TRUE(s_run->out.contains(QStringLiteral("300 log entries, 20 booked inmates")))
        << s_run->out.toStdString();
    EXPECT_TRUE(databaseExists(*s_database));

    // How the administrator reached the server (here with a time limit) holds
    // for the workstations too.
    const QString connStr = settingsConnStr(settingsFile());
    // The workstations' ConnStr keeps the administrator's host, port, database and time limit, but
    // uses the workstations' role, takes its password from a PasswordFile in the settings folder
    // and ends with Initial Catalog=CFG.
    EXPECT_EQ(connStr, QStringLiteral("Driver=POSTGRESQL;host=127.0.0.1;port=%1;dbname=%2;"
                                      "user=%3;PasswordFile=%4/workstation.password;"
                                      "connect_timeout=10;Initial Catalog=CFG")
                           .arg(cluster.port()).arg(*s_database, role(), settingsFolder()));
    // The view has rows when read through the program's layer as the JAIL program ID.
    EXPECT_GT(viewRows(settingsFile()), 0);
    // The workstations' role, not the administrator's: the audit is append-only.
    EXPECT_TRUE(workstationRefusal(settingsFile(), QStringLiteral("DELETE FROM JAILTRANSLOG"))
                    .contains(QStringLiteral("permission denied")));

    // Every program ID's row on the server names the server as that role.
    const auto rows = administrator(*s_database)->exec(
        QStringLiteral("SELECT programid, connstring FROM jaillog.connectlib"));
    // The demo is expected to write exactly nine program IDs into connectlib.
    EXPECT_EQ(rows.rows(), 9);
    for (int i = 0; i < rows.rows(); ++i) {
        // Each row's connection string is the settings ConnStr with only the catalog swapped for
        // that row's program ID; for example, the JAIL row has to end in Initial Catalog=JAIL.
        QString expected = connStr;
        expected.replace(QStringLiteral("Initial Catalog=CFG"),
                         QStringLiteral("Initial Catalog=") + rows.text(i, 0));
        EXPECT_EQ(rows.text(i, 1), expected);
        expectNoPassword(rows.text(i, 1), "ConnectLib");
    }
    // The warning sound is the installation's.
    EXPECT_EQ(administrator(*s_database)->value(QStringLiteral(
                  "SELECT variablevalue FROM jaillog.sharedini WHERE variableid = "
                  "'WatchExpireWarningSound'")),
              *s_folder + QStringLiteral("/Tessaryn.App/WatchWarning.wav"));
}

TEST_F(ServerDemo, ShowsNoPasswordAndKeepsItsSecretsToItsOwner)
{
    ASSERT_EQ(s_run->exitCode, 0) << s_run->err.toStdString();
    expectNoPassword(s_run->out + s_run->err, "demo's output");
    // The three files in the settings folder that may hold connection details are checked for both
    // passwords.
    for (const char *name : {"Tessaryn.ini", "administration.conninfo", "ErrorReporting.ini"})
        expectNoPassword(fileText(settingsFolder() + QLatin1Char('/') + QLatin1String(name)),
                         name);
    // An empty path stands for the installation folder itself: folders are 0700 and files 0600
    // when no group is given.
    const struct {
        const char *path;
        int mode;
    } modes[] = {
        {"", 0700},
        {"/Tessaryn.Cfg", 0700},
        {"/Tessaryn.Cfg/Tessaryn.ini", 0600},
        {"/Tessaryn.Cfg/workstation.password", 0600},
        {"/Tessaryn.Cfg/administration.conninfo", 0600},
        {"/Tessaryn.Cfg/administration.pgpass", 0600},
    };
    for (const auto &expected : modes) {
        EXPECT_EQ(modeOf(*s_folder + QLatin1String(expected.path)), expected.mode)
            << expected.path;
    }
    // No database file, and no staged copy of the demo left behind.
    EXPECT_FALSE(QFileInfo::exists(*s_folder + QStringLiteral("/Data")));
    // The installation folder holds only subfolders, with no plain or hidden file left over.
    EXPECT_EQ(QDir(*s_folder).entryList(QDir::Files | QDir::Hidden).size(), 0);
    // Beside the installation folder there is nothing else in the temporary directory, so no
    // staged copy of the demo remains.
    EXPECT_EQ(QDir(s_dir->path()).entryList(QDir::AllEntries | QDir::Hidden
                                            | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("jail")});
}

TEST_F(ServerDemo, EveryOtherCommandWorksUnchanged)
{
    ASSERT_EQ(s_run->exitCode, 0) << s_run->err.toStdString();
    const QString dir = *s_folder;
    // The steps share one installation and depend on earlier ones. The second user-add fails
    // because NEWBIE already exists. After passwd with --change-at-login the old password is
    // refused, and the new one is accepted only as far as saying it must be changed, which still
    // exits with 1.
    const struct {
        QStringList arguments;
        QByteArray input;
        int exitCode;
        const char *says;
    } steps[] = {
        {{"sql", dir, "JAIL", "SELECT COUNT(*) AS Entries FROM JBLOG"}, {}, 0, "300"},
        {{"users", dir}, {}, 0, "MWHITFIELD\t"},
        {{"login", dir, "MWHITFIELD"}, "ON-DUTY-2026\n", 0, "Login accepted for MWHITFIELD"},
        {{"login", dir, "MWHITFIELD"}, "ON-DUTY-2025\n", 1, "Login refused"},
        {{"user-add", dir, "NEWBIE", "9001"}, "Quiet-Harbor-48\n", 0, "Added the user NEWBIE"},
        {{"user-add", dir, "NEWBIE", "9001"}, "Quiet-Harbor-48\n", 1, ""},
        {{"grant", dir, "9001", "JAIL", "JAILLOG", "LOG", "FA"}, {}, 0, "Granted FA"},
        {{"sql", dir, "CFG", "SELECT LEVEL FROM ACCESSv4 WHERE PERNO = '9001'"}, {}, 0, "FA"},
        {{"login", dir, "NEWBIE"}, "Quiet-Harbor-48\n", 0, "Login accepted for NEWBIE"},
        {{"passwd", dir, "NEWBIE", "--change-at-login"}, "Amber-Lantern-93\n", 0,
         "must be changed at the next login"},
        {{"login", dir, "NEWBIE"}, "Quiet-Harbor-48\n", 1, "Login refused"},
        {{"login", dir, "NEWBIE"}, "Amber-Lantern-93\n", 1, "must be changed"},
        {{"migrate", dir}, {}, 0, "already at schema version"},
        {{"sql", dir, "JAIL", "SELECT COUNT(*) AS Entries FROM JBLOG"}, {}, 0, "300"},
    };
    // An empty says matches any output, since QString::contains on an empty string is true.
    for (const auto &step : steps) {
        const CommandRun run = jaillogDb(step.arguments, step.input);
        // The command line, joined with spaces, tells the failure messages which step went wrong.
        const std::string line = step.arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(run.exitCode, step.exitCode) << line << '\n' << run.err.toStdString();
        EXPECT_TRUE(run.out.contains(QLatin1String(step.says))) << line << '\n'
                                                                << run.out.toStdString();
        expectNoPassword(run.out + run.err, "a command's output");
    }
    // The passwords went to the server as hashes, where the workstations
    // cannot read them; the history names who set it.
    const auto admin = administrator(*s_database);
    // The history must hold exactly one PASSWORD SET row for NEWBIE.
    EXPECT_EQ(admin->value(QStringLiteral("SELECT count(*) FROM jaillog.loginhistory WHERE "
                                          "username = 'NEWBIE' AND outcome = 'PASSWORD SET'")),
              QStringLiteral("1"));
    // No user has a value in encryptedpassword, so no password was kept in that column.
    EXPECT_EQ(admin->value(QStringLiteral("SELECT count(*) FROM jaillog.users WHERE "
                                          "encryptedpassword IS NOT NULL")),
              QStringLiteral("0"));
}

TEST_F(ServerDemo, SecondInitOnTheSameDatabaseIsRefused)
{
    ASSERT_EQ(s_run->exitCode, 0) << s_run->err.toStdString();
    // A second folder for init on the demo's database, which must not be created.
    const QString other = s_dir->filePath(QStringLiteral("second"));
    const CommandRun run = jaillogDb({QStringLiteral("init"), other, QStringLiteral("--postgres"),
                                      pgtest::Cluster::shared().conninfo(*s_database)});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("already holds an installation")))
        << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("migrate")));
    // The refusal comes before anything is written to disk.
    EXPECT_FALSE(QFileInfo::exists(other));
    // What was there is untouched: the workstations still get in and see the jail.
    EXPECT_GT(viewRows(settingsFile()), 0);
}

// Shared with the officers' group: the workstations' password is readable by
// the group (libpq would refuse such a pgpass file, the program's own key
// does not), the administrator's connection stays the owner's.
TEST(ServerInstallation, SharedWithAGroupKeepsTheAdministratorsFilesPrivate)
{
    // Looks up the name of the process's own group with the reentrant call and a fixed buffer;
    // both asserts stop the test if it cannot be found.
    std::vector<char> buffer(16384);
    group entry {};
    group *found = nullptr;
    ASSERT_EQ(::getgrgid_r(::getgid(), &entry, buffer.data(), buffer.size(), &found), 0);
    ASSERT_NE(found, nullptr);
    const QString groupName = QString::fromLocal8Bit(found->gr_name);

    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("site"));
    const pgtest::ScopedDatabase database;
    // --group with the process's own group, so the group modes can be set without special rights.
    const CommandRun run = jaillogDb({QStringLiteral("init"), folder, QStringLiteral("--group"),
                                      groupName, QStringLiteral("--postgres"),
                                      database.conninfo()});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const struct {
        const char *path;
        int mode;
    } modes[] = {
        {"/Tessaryn.Cfg", 02770},
        {"/Tessaryn.Cfg/Tessaryn.ini", 0660},
        {"/Tessaryn.Cfg/workstation.password", 0660},
        {"/Tessaryn.Cfg/administration.conninfo", 0600},
        {"/Tessaryn.Cfg/administration.pgpass", 0600},
    };
    for (const auto &expected : modes)
        EXPECT_EQ(modeOf(folder + QLatin1String(expected.path)), expected.mode) << expected.path;
    const QString settings = folder + QStringLiteral("/Tessaryn.Cfg/Tessaryn.ini");
    // init makes an empty installation, unlike demo, so the view opens but has no rows.
    EXPECT_EQ(viewRows(settings), 0);

    // migrate --group puts the group's modes right again, the owner's files too.
    ::chmod(QFile::encodeName(folder + QStringLiteral("/Tessaryn.Cfg/administration.conninfo")),
            0660);
    // Before this, administration.conninfo was loosened to 0660; migrate --group must set every
    // mode in the table back to its value.
    const CommandRun migrate = jaillogDb({QStringLiteral("migrate"), folder,
                                          QStringLiteral("--group"), groupName});
    EXPECT_EQ(migrate.exitCode, 0) << migrate.err.toStdString();
    for (const auto &expected : modes)
        EXPECT_EQ(modeOf(folder + QLatin1String(expected.path)), expected.mode) << expected.path;
}

// The administrator gave no password in the connection (it is in a pgpass
// file of their own): the installation names that file and writes none.
TEST(ServerInstallation, KeepsTheAdministratorsOwnPasswordFile)
{
    const auto &cluster = pgtest::Cluster::shared();
    QTemporaryDir dir;
    const QString passfile = dir.filePath(QStringLiteral("admin.pgpass"));
    // Owner-only permissions, because libpq ignores a password file that the group or others may
    // read.
    QFile file(passfile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // One pgpass line for the administrator with any host, port and database, in libpq's
    // host:port:database:user:password order.
    file.write(QStringLiteral("*:*:*:%1:%2\n").arg(cluster.adminUser(), cluster.adminPassword())
                   .toUtf8());
    file.close();
    const QString database = freshDatabaseName();
    const QString folder = dir.filePath(QStringLiteral("site"));
    // The password is only reached through passfile, never given in the URI itself.
    const QString uri = QStringLiteral("postgresql://%1@127.0.0.1:%2/%3?passfile=%4")
                            .arg(cluster.adminUser()).arg(cluster.port()).arg(database, passfile);
    const CommandRun run = jaillogDb({QStringLiteral("init"), folder, QStringLiteral("--postgres"),
                                      uri});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // Since the administrator brought a password file, init writes none of its own and the stored
    // conninfo names the given file.
    EXPECT_FALSE(
        QFileInfo::exists(folder + QStringLiteral("/Tessaryn.Cfg/administration.pgpass")));
    EXPECT_TRUE(fileText(folder + QStringLiteral("/Tessaryn.Cfg/administration.conninfo"))
                    .contains(QStringLiteral("passfile='%1'").arg(passfile)));
    const CommandRun users = jaillogDb({QStringLiteral("users"), folder});
    EXPECT_EQ(users.exitCode, 0) << users.err.toStdString();
    // init creates no users, so users prints only the header line.
    EXPECT_EQ(users.out, QStringLiteral("UserName\tPerNo\tLocked\n"));
}

} // namespace
