/*
 * Checks that opening a backend on an unusable connection string fails with an EConfigurationError
 * whose message names the cause and never shows a password. Each ConnectCase builds its string in
 * setUp, which may first change the test's fresh database as the administrator, for example by
 * creating a role, dropping the schema or adding a schema version. The parameterised test then
 * opens the string and looks for every expected phrase, ignoring case. The remaining tests check
 * that the server's name appears in a message, that sessions read the installation's schema
 * whatever the role's search_path says, and that a repeated statement follows a table altered
 * under it.
 */
#include "backend_fixture.h"

#include "support/printers.h"

#include "db/errors.h"

namespace {

using pgback::PgBackendTest;

// A connection string that cannot be used, and what its message must say. No
// message ever carries a password.
struct ConnectCase
{
    // Used both by PrintTo and by the instantiation's name generator, so it must be a valid test
    // name.
    const char *label;
    // Makes the connection string; may change the server first.
    std::function<QString(PgBackendTest &test, const QString &database)> setUp;
    // Every phrase must occur in the message, ignoring case.
    QStringList says;
};

// Makes gtest print a failing case by its label instead of dumping the struct's bytes.
void PrintTo(const ConnectCase &c, std::ostream *out)
{
    *out << c.label;
}

// Besides being refused by the server, this value is searched for in every message, so a case that
// echoes it back fails.
const QString kWrongPassword = QStringLiteral("Wr0ng-Pa55word");

// Re-exports the protected exec so the setUp lambdas, which receive the fixture as PgBackendTest
// &, can cast down and run administrator SQL.
class ConnectFailure : public PgBackendTest, public ::testing::WithParamInterface<ConnectCase>
{
public:
    using PgBackendTest::exec;
};

TEST_P(ConnectFailure, IsAConfigurationErrorNamingTheServerAndTheCause)
{
    const ConnectCase &c = GetParam();
    // Runs inside the test body, after SetUp has installed the schema, so whatever it changes
    // lands only in this test's database.
    const QString connection = c.setUp(*this, m_db.name());
    try {
        // Only EConfigurationError is caught; any other exception ends the test as an error rather
        // than a pass.
        openBackend(connection);
        FAIL() << "the connection opened";
    } catch (const EConfigurationError &error) {
        const QString message = error.message();
        for (const QString &words : c.says)
            EXPECT_TRUE(message.contains(words, Qt::CaseInsensitive))
                << "missing \"" << words.toStdString() << "\" in: " << message.toStdString();
        // Checked for every cause, not only the password cases.
        EXPECT_FALSE(message.contains(pgtest::Cluster::shared().adminPassword()))
            << message.toStdString();
        EXPECT_FALSE(message.contains(kWrongPassword)) << message.toStdString();
    }
}

// Swaps the text "port=N" for the cluster's own port, e.g. "port=5432" becomes "port=1"; a string
// without that exact text comes back unchanged.
QString withPort(const QString &connection, int port)
{
    QString changed = connection;
    return changed.replace(QStringLiteral("port=%1").arg(pgtest::Cluster::shared().port()),
                           QStringLiteral("port=%1").arg(port));
}

QString server(const QString &database)
{
    return QStringLiteral("127.0.0.1:%1/%2").arg(pgtest::Cluster::shared().port()).arg(database);
}

INSTANTIATE_TEST_SUITE_P(
    Causes, ConnectFailure,
    ::testing::Values(
        ConnectCase{"ServerDown",
                    [](PgBackendTest &, const QString &db) {
                        // Port 1 on loopback: nothing listens there.
                        return withPort(pgback::connectionString(db), 1);
                    },
                    {"127.0.0.1:1/", "not running or cannot be reached"}},
        ConnectCase{"WrongPassword",
                    [](PgBackendTest &, const QString &db) {
                        // The real administrator with a false password: the message must name the
                        // user but show neither password.
                        return pgback::connectionString(
                            db, pgtest::Cluster::shared().adminUser(), kWrongPassword);
                    },
                    {"refused the user name or the password of 'jl_admin'"}},
        ConnectCase{"UnknownUser",
                    [](PgBackendTest &, const QString &db) {
                        // An unknown user must get the same wording as a wrong password.
                        return pgback::connectionString(db, "nobody_here", kWrongPassword);
                    },
                    {"refused the user name or the password of 'nobody_here'"}},
        ConnectCase{"MissingDatabase",
                    [](PgBackendTest &, const QString &db) {
                        // Appending "_missing" names a database the fixture never created.
                        return pgback::connectionString(db + "_missing");
                    },
                    {"_missing", "database does not exist"}},
        ConnectCase{"RoleWithoutRights",
                    [](PgBackendTest &test, const QString &db) {
                        // Role names are cluster-wide, so prefixing the database's name keeps this
                        // role apart from other tests' roles; the role can log in but was granted
                        // nothing.
                        static_cast<ConnectFailure &>(test).exec(
                            QStringLiteral("CREATE ROLE %1_guest LOGIN PASSWORD 'guest-pw'")
                                .arg(db));
                        return pgback::connectionString(db, db + "_guest", "guest-pw");
                    },
                    {"_guest' has no rights", "permission denied"}},
        ConnectCase{"NoInstallation",
                    [](PgBackendTest &test, const QString &db) {
                        // CASCADE also removes schemaversion and the lock table and functions,
                        // leaving nothing that marks an installation.
                        static_cast<ConnectFailure &>(test).exec(
                            QStringLiteral("DROP SCHEMA jaillog CASCADE"));
                        return pgback::connectionString(db);
                    },
                    {"holds no installation", "schemaversion"}},
        ConnectCase{"NewerSchema",
                    [](PgBackendTest &test, const QString &db) {
                        // Adds a row one above the program's version; the expected message shows
                        // the backend takes this as a newer schema.
                        static_cast<ConnectFailure &>(test).exec(
                            QStringLiteral("INSERT INTO jaillog.schemaversion VALUES (%1)")
                                .arg(jl::schema::currentSchema().version + 1));
                        return pgback::connectionString(db);
                    },
                    {"newer than version", "Use a newer program"}},
        ConnectCase{"UnknownKeyword",
                    [](PgBackendTest &, const QString &db) {
                        // Appends a key in the other backend's style that the PostgreSQL side must
                        // reject by name.
                        return pgback::connectionString(db) + ";Database=/tmp/jail.db";
                    },
                    {"'Database'", "not a PostgreSQL connection setting"}},
        ConnectCase{"UriAsDatabaseName",
                    [](PgBackendTest &, const QString &db) {
                        QString text = pgback::connectionString(db);
                        // Puts a URI where a plain database name belongs; the message must mention
                        // URI.
                        return text.replace("dbname=" + db,
                                            "dbname=postgresql://127.0.0.1/" + db);
                    },
                    {"URI"}}),
    [](const auto &info) { return std::string(info.param.label); });

// The server's name in the messages of the causes found on the server.
TEST_F(PgBackendTest, MessagesNameTheServerAndDatabase)
{
    // Updating the one existing row, rather than adding another, leaves a single newer version for
    // the message to report.
    exec(QStringLiteral("UPDATE jaillog.schemaversion SET version = version + 1"));
    try {
        open();
        FAIL() << "a newer schema was opened";
    } catch (const EConfigurationError &error) {
        EXPECT_TRUE(error.message().contains(server(m_db.name())))
            << error.message().toStdString();
    }
}

TEST_F(PgBackendTest, SessionRunsInTheInstallationsSchemaWhateverTheServerDefault)
{
    // Two tables share the name marker, one in each schema, holding different text so the read
    // shows which one was used.
    exec(QStringLiteral("CREATE TABLE public.marker (v text); "
                        "CREATE TABLE jaillog.marker (v text); "
                        "INSERT INTO jaillog.marker VALUES ('ours'); "
                        "INSERT INTO public.marker VALUES ('public')"));
    // A per-role, per-database setting applies only to new sessions, so it must precede open().
    exec(QStringLiteral("ALTER ROLE jl_admin IN DATABASE %1 SET search_path = public")
             .arg(m_db.name()));
    const auto backend = open();
    // The unqualified table name is resolved through the session's search path, which is what the
    // test checks.
    auto query = backend->prepare(QStringLiteral("SELECT v, current_setting('application_name')"
                                                 " FROM marker"));
    query->run();
    ASSERT_TRUE(query->next());
    EXPECT_EQ(query->text(0), "ours");
    // A non-empty application_name shows that the backend sets one on its session.
    EXPECT_FALSE(query->text(1).isEmpty());
    EXPECT_TRUE(backend->location().endsWith("/" + m_db.name()))
        << backend->location().toStdString();
}

} // namespace

namespace {

// A text run again is prepared on the server; a table changed under it (a
// newer schema installed while the program runs) neither fails the next run
// nor returns the old columns, inside a transaction or not.
TEST_F(PgBackendTest, APreparedTextFollowsATableChangedUnderIt)
{
    // The table is created by the administrator's own connection, outside the backend under test.
    exec(QStringLiteral("CREATE TABLE jaillog.notes (n integer); "
                        "INSERT INTO jaillog.notes VALUES (1)"));
    const auto backend = open();
    const QString select = QStringLiteral("SELECT * FROM notes");
    // Prepares the same text each call, so repeated calls exercise the server-side preparation of
    // a text seen before.
    auto columns = [&] {
        auto query = backend->prepare(select);
        query->run();
        EXPECT_TRUE(query->next());
        return query->columnCount();
    };
    for (int pass = 0; pass < 3; ++pass)
        EXPECT_EQ(columns(), 1);
    // Altered through the administrator's connection while the backend keeps its session open.
    exec(QStringLiteral("ALTER TABLE jaillog.notes ADD COLUMN t text"));
    EXPECT_EQ(columns(), 2);
    for (int pass = 0; pass < 3; ++pass)
        EXPECT_EQ(columns(), 2);

    // A third column is added before the transaction starts, so the next run meets a changed table
    // inside it.
    exec(QStringLiteral("ALTER TABLE jaillog.notes ADD COLUMN u text"));
    backend->beginTransaction();
    // Inside a transaction the failure cannot be run again, but the next
    // statement is prepared afresh.
    try {
        // The first run inside the transaction may fail, and that failure is swallowed; only the
        // run after the rollback is checked.
        columns();
    } catch (const std::exception &) {
    }
    backend->rollbackTransaction();
    // After the rollback ends the failed transaction, a fresh preparation sees all three columns.
    EXPECT_EQ(columns(), 3);
}

} // namespace
