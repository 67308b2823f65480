// Server installations that cannot be made or used: clear messages, no
// password in them, and nothing left half made, on the server or on disk.

#include "installation_server_fixture.h"

#include "admin/installationbuild.h"
#include "db/connection/databasebackend.h"
#include "db/errors.h"
#include "db/schema/schemadef.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

using namespace pginstall;

// A port nothing listens on: one the kernel gave out and took back.
int closedPort()
{
    // Binding to port 0 on loopback lets the kernel pick a free port, getsockname reads back which
    // one it was, and closing the socket gives it up again, so nothing listens there when init
    // tries to connect.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address));
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
    ::close(fd);
    // sin_port is held in network byte order, so ntohs turns it into the plain number that goes
    // into the conninfo.
    return ntohs(address.sin_port);
}

// Builds a conninfo on the shared test cluster for a role that the NoCreate cases make with this
// same password, which the test then requires to appear in no output.
QString roleConninfo(const QString &role, const QString &database)
{
    const auto &cluster = pgtest::Cluster::shared();
    return QStringLiteral("host=127.0.0.1 port=%1 user=%2 password=Role-Pass-51 dbname=%3")
        .arg(cluster.port()).arg(role, database);
}

// One case of the parameterised suite: label names the case in test names, conninfo prepares the
// server and returns the string given to init, and every fragment in says must appear in the error
// output.
struct InitFault
{
    const char *label;
    // Prepares the server; answers the CONNINFO for the database given.
    std::function<QString(const QString &database)> conninfo;
    QStringList says;
};

// Makes googletest print a case by its label rather than as a byte dump of a struct that holds a
// std::function.
void PrintTo(const InitFault &fault, std::ostream *out)
{
    *out << fault.label;
}

class ServerInitFault : public ::testing::TestWithParam<InitFault>
{};

// Every case runs init into a new temporary folder and expects failure with the case's words, no
// secret in any output, and nothing left behind on disk or on the server.
TEST_P(ServerInitFault, SaysWhyAndMakesNothing)
{
    const InitFault &fault = GetParam();
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("site"));
    // A new name for each case, so the database and the role checked at the end can only exist if
    // this run of init made them.
    const QString database = freshDatabaseName();
    // Called before init runs, so the cases that create roles have them in place first.
    const QString conninfo = fault.conninfo(database);
    const CommandRun run = jaillogDb({QStringLiteral("init"), folder,
                                      QStringLiteral("--postgres"), conninfo});
    EXPECT_EQ(run.exitCode, 1);
    for (const QString &words : fault.says)
        EXPECT_TRUE(run.err.contains(words)) << words.toStdString() << '\n'
                                             << run.err.toStdString();
    // Three texts must appear nowhere in stdout or stderr: the cluster administrator's password,
    // the password of the roles made by the NoCreate cases, and the shared prefix of the wrong
    // passwords in ServerDown, WrongPassword and the malformed URI.
    for (const QString &secret : {pgtest::Cluster::shared().adminPassword(),
                                  QStringLiteral("Role-Pass-51"), QStringLiteral("Wr0ng")})
        EXPECT_FALSE((run.out + run.err).contains(secret));
    // The temporary directory must be empty afterwards: neither the site folder nor any hidden
    // entry may be left behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden
                                         | QDir::NoDotAndDotDot),
              QStringList());
    // The role checked is the database's name with "_workstation" appended, the name init gives
    // the workstations' role.
    EXPECT_FALSE(databaseExists(database));
    EXPECT_FALSE(roleExists(database + QStringLiteral("_workstation")));
}

// The last argument names each instantiated test after its label, so each label has to be usable
// as a test name.
INSTANTIATE_TEST_SUITE_P(
    Faults, ServerInitFault,
    ::testing::Values(
        InitFault{"ServerDown",
                  [](const QString &database) {
                      // A port that nothing listens on; the message has to give the host with its
                      // port and say the server is not running.
                      return QStringLiteral("host=127.0.0.1 port=%1 user=jl_admin "
                                            "password=Wr0ng-1 dbname=%2")
                          .arg(closedPort()).arg(database);
                  },
                  {QStringLiteral("127.0.0.1:"), QStringLiteral("not running")}},
        InitFault{"WrongPassword",
                  [](const QString &database) {
                      // The right port with a wrong password for the administrator.
                      return QStringLiteral("host=127.0.0.1 port=%1 user=jl_admin "
                                            "password=Wr0ng-2 dbname=%2")
                          .arg(pgtest::Cluster::shared().port()).arg(database);
                  },
                  {QStringLiteral("refused the user name or the password")}},
        InitFault{"NoCreateRole",
                  [](const QString &database) {
                      // The role is dropped and made again so that one left by an earlier run
                      // cannot keep other attributes; it may create databases but not roles, and
                      // the error has to name both the role and CREATEROLE.
                      pgtest::Cluster::shared().exec(
                          QStringLiteral("postgres"),
                          QStringLiteral("DROP ROLE IF EXISTS jl_nocreaterole; CREATE ROLE "
                                         "jl_nocreaterole LOGIN CREATEDB PASSWORD "
                                         "'Role-Pass-51'"));
                      return roleConninfo(QStringLiteral("jl_nocreaterole"), database);
                  },
                  {QStringLiteral("jl_nocreaterole"), QStringLiteral("CREATEROLE")}},
        InitFault{"NoCreateDatabase",
                  [](const QString &database) {
                      // The reverse of the previous case: roles may be created but databases may
                      // not, so the new database does not exist and the message has to say so and
                      // name CREATEDB.
                      pgtest::Cluster::shared().exec(
                          QStringLiteral("postgres"),
                          QStringLiteral("DROP ROLE IF EXISTS jl_nocreatedb; CREATE ROLE "
                                         "jl_nocreatedb LOGIN CREATEROLE PASSWORD "
                                         "'Role-Pass-51'"));
                      return roleConninfo(QStringLiteral("jl_nocreatedb"), database);
                  },
                  {QStringLiteral("does not exist"), QStringLiteral("CREATEDB")}},
        InitFault{"NoDatabaseNamed",
                  [](const QString &) {
                      // No dbname at all; the database name the test chose is ignored.
                      return QStringLiteral("host=127.0.0.1 port=%1 user=jl_admin")
                          .arg(pgtest::Cluster::shared().port());
                  },
                  {QStringLiteral("must name the database")}},
        InitFault{"NotAConnectionString",
                  [](const QString &) {
                      // A URI whose bracketed host is never closed, so it cannot be parsed; it
                      // carries a wrong password that must not be echoed back in the error.
                      return QStringLiteral("postgresql://jl_admin:Wr0ng-3@[::1/x");
                  },
                  {QStringLiteral("not a libpq connection string or URI")}}),
    [](const auto &info) { return std::string(info.param.label); });

// A failure after the server was changed takes back what init made there:
// the database it created, or on a database that existed, the schema; and
// the role it created.
TEST(ServerInstallation, FailureAfterTheServerChangedUndoesIt)
{
    // The same failure is run twice, once where init creates the database and once on a database
    // that already existed.
    for (const bool databaseExisted : {false, true}) {
        SCOPED_TRACE(databaseExisted ? "existing database" : "new database");
        std::optional<pgtest::ScopedDatabase> existing;
        // Only the second pass makes the database beforehand, through ScopedDatabase.
        if (databaseExisted)
            existing.emplace();
        const QString database = existing ? existing->name() : freshDatabaseName();
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("site"));
        // Proves that the callback ran, so the undo checked below follows a real change on the
        // server and not an earlier failure.
        bool filled = false;
        try {
            jl::admin::buildServerInstallation(
                folder, QString(), pgtest::Cluster::shared().conninfo(database),
                [&](const jl::admin::InstallationPaths &, jl::admin::pg::AdminConnection &conn) {
                    filled = true;
                    // By the time the callback runs the workstations' role already exists, so
                    // there is something on the server to undo.
                    EXPECT_TRUE(conn.value(QStringLiteral(
                        "SELECT 1 FROM pg_roles WHERE rolname = $1"),
                        {database + QStringLiteral("_workstation")}).has_value());
                    // Throwing here makes the build fail after the server was changed; the test
                    // expects the error to come back out of buildServerInstallation as an EQvError
                    // starting with this text.
                    throw EDatabaseError(QStringLiteral("The disk is full."));
                });
            // Reached only if buildServerInstallation returned without throwing.
            ADD_FAILURE() << "the installation was made";
        } catch (const EQvError &error) {
            // startsWith rather than equality, so text added after the original message is
            // allowed.
            EXPECT_TRUE(error.message().startsWith(QStringLiteral("The disk is full.")))
                << error.message().toStdString();
        }
        EXPECT_TRUE(filled);
        // The database survives only when it existed before init; in that case its schema must be
        // gone instead.
        EXPECT_EQ(databaseExists(database), databaseExisted);
        if (databaseExisted) {
            EXPECT_FALSE(schemaExists(database));
        }
        EXPECT_FALSE(roleExists(database + QStringLiteral("_workstation")));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden
                                             | QDir::NoDotAndDotDot),
                  QStringList());
    }
}

// A database that a newer program migrated: migrate changes nothing, and the
// workstations are refused with the reason.
TEST(ServerInstallation, NewerSchemaIsRefused)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("site"));
    const pgtest::ScopedDatabase database;
    ASSERT_EQ(jaillogDb({QStringLiteral("init"), folder, QStringLiteral("--postgres"),
                         database.conninfo()}).exitCode, 0);
    // One version above the newest schema this program knows.
    const int newer = jl::schema::currentSchema().version + 1;
    // Records the newer version directly as the administrator, so the database looks like one a
    // newer program migrated.
    pgtest::Cluster::shared().exec(
        database.name(), QStringLiteral("INSERT INTO jaillog.schemaversion (version, appliedat) "
                                        "VALUES (%1, localtimestamp)").arg(newer));
    // Counts the relations in the program's schema and the version rows, joined as
    // "relations/versions", so a single compared value covers both.
    const QString countObjects = QStringLiteral(
        "SELECT (SELECT count(*) FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
        "WHERE n.nspname = 'jaillog') || '/' || (SELECT count(*) FROM jaillog.schemaversion)");
    // Taken before migrate, so the comparison below shows that the refused migrate changed neither
    // count.
    const auto before = administrator(database.name())->value(countObjects);

    const CommandRun migrate = jaillogDb({QStringLiteral("migrate"), folder});
    EXPECT_EQ(migrate.exitCode, 1);
    EXPECT_TRUE(migrate.err.contains(QStringLiteral("newer than version")))
        << migrate.err.toStdString();
    EXPECT_EQ(administrator(database.name())->value(countObjects), before);

    // The workstations' layer, running as the CFG program ID, must refuse this database and tell
    // the user to use a newer program.
    const CommandRun sql = jaillogDb({QStringLiteral("sql"), folder, QStringLiteral("CFG"),
                                      QStringLiteral("SELECT COUNT(*) AS N FROM ConnectLib")});
    EXPECT_EQ(sql.exitCode, 1);
    EXPECT_TRUE(sql.err.contains(QStringLiteral("Use a newer program"))) << sql.err.toStdString();
}

// The program's own key PasswordFile: the password of a file the owner (and a
// group) may read, never one every account may read, never shown.
TEST(ServerInstallation, PasswordFileIsUsedOnlyWhenPrivate)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("site"));
    const pgtest::ScopedDatabase database;
    ASSERT_EQ(jaillogDb({QStringLiteral("init"), folder, QStringLiteral("--postgres"),
                         database.conninfo()}).exitCode, 0);
    const QString passwordFile = folder + QStringLiteral("/Tessaryn.Cfg/workstation.password");
    const QString password = fileText(passwordFile).trimmed();
    const QString connStr = settingsConnStr(folder + QStringLiteral("/Tessaryn.Cfg/Tessaryn.ini"));
    // Adds an explicit password on top of the PasswordFile key, for the case that names both.
    const QString withPassword = connStr + QStringLiteral(";password=") + password;
    // An empty says means the backend must open without an error.
    const struct {
        const char *label;
        int mode;
        QString connection;
        const char *says;  // empty: it opens
    } cases[] = {
        {"owner only", 0600, connStr, ""},
        {"group may read", 0640, connStr, ""},
        {"every account may read", 0644, connStr, "may be read by every account"},
        {"no such file", 0600,
         QString(connStr).replace(QStringLiteral("workstation.password"),
                                  QStringLiteral("missing.password")),
         "does not exist"},
        {"a password as well", 0600, withPassword, "both a password and a PasswordFile"},
    };
    // Every case changes the mode of the same password file in turn; the "no such file" case
    // points the connection at a name that does not exist instead.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        // ASSERT stops the test if the mode cannot be set, since every later check depends on it.
        ASSERT_EQ(::chmod(QFile::encodeName(passwordFile).constData(), mode_t(c.mode)), 0);
        QString message;
        try {
            // message stays empty unless opening the backend throws an EQvError.
            openBackend(c.connection);
        } catch (const EQvError &error) {
            message = error.message();
        }
        // Tests for an empty C string, the marker for a case that must open.
        if (*c.says == '\0') {
            EXPECT_TRUE(message.isEmpty()) << message.toStdString();
        } else {
            EXPECT_TRUE(message.contains(QLatin1String(c.says))) << message.toStdString();
            // The refusal must not show the password read from the file.
            EXPECT_FALSE(message.contains(password));
        }
    }
}

} // namespace
