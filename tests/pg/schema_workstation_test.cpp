// What the workstation role may and may not do on an installation: it reads
// no password hash, appends to the audit tables without changing them, writes
// Users only by a new password or through the procedures, and owns nothing.

#include "pgschema_fixture.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

using jl::admin::pg::EServerError;
using pgschematest::InstalledDatabase;

// Each test gets a fresh installation. SetUp writes, as administrator, one locked user (five
// failures, locked for ten more minutes), one audit row and one login history row, and only then
// opens ws under the workstation role.
class PgWorkstationRole : public ::testing::Test
{
protected:
    void SetUp() override
    {
        db.admin->runScript(QStringLiteral(
            "INSERT INTO users (username, perno, windowsusername, encryptedpassword, "
            "pwdlastchanged, failedlogins, lockeduntil, uniquekey) VALUES ('JDOE', 'P1', 'jdoe', "
            "fnqv_encryptpassword('RIVER-STONE-7'), localtimestamp, 5, "
            "localtimestamp + interval '10 minutes', 'K1');"
            "INSERT INTO jailtranslog (key1, note1, uniquekey) VALUES ('A', 'first', 'T1');"
            "INSERT INTO loginhistory (username, outcome, uniquekey) "
            "VALUES ('JDOE', 'LOGIN', 'H1')"));
        ws = db.connect(db.workstationConninfo());
    }

    // Runs the statements as the workstation role. It returns the server's SQLSTATE if an
    // EServerError is thrown and allowed otherwise; any other exception passes through to the
    // test.
    QString refusal(const QString &sql)
    {
        try {
            ws->runScript(sql);
        } catch (const EServerError &error) {
            return error.sqlState();
        }
        return QStringLiteral("allowed");
    }

    InstalledDatabase db;
    std::unique_ptr<jl::admin::pg::AdminConnection> ws;
};

// Every statement must fail with SQLSTATE 42501, PostgreSQL's insufficient_privilege. The password
// rows show that a hash may not be set or stored without a check first, even for a user who does
// not exist yet.
TEST_F(PgWorkstationRole, IsRefusedWhatItMustNotDo)
{
    const struct {
        const char *what;
        const char *sql;
    } refused[] = {
        {"read the hashes", "SELECT encryptedpassword FROM jl_password_hashes"},
        {"change the audit", "UPDATE jailtranslog SET note1 = 'changed'"},
        {"delete the audit", "DELETE FROM jailtranslog"},
        {"truncate the audit", "TRUNCATE jailtranslog"},
        {"change login history", "UPDATE loginhistory SET outcome = 'LOGOUT'"},
        {"delete login history", "DELETE FROM loginhistory"},
        {"truncate login history", "TRUNCATE loginhistory"},
        {"relink a user", "UPDATE users SET perno = 'P2'"},
        {"clear a lockout", "UPDATE users SET failedlogins = 0, lockeduntil = NULL"},
        {"renew a password's date", "UPDATE users SET pwdlastchanged = localtimestamp"},
        {"add a user", "INSERT INTO users (username, uniquekey) VALUES ('X', 'KX')"},
        {"delete a user", "DELETE FROM users"},
        {"rewind numbers", "UPDATE qvnextnumber SET lastnumber = 0"},
        {"lower the hash cost", "UPDATE jl_settings SET value = '4'"},
        {"write lock holders", "DELETE FROM jl_lock_holders"},
        {"create a table", "CREATE TABLE jaillog.mine (x integer)"},
        {"create in public", "CREATE TABLE public.mine (x integer)"},
        {"change the schema", "ALTER TABLE jblog ADD COLUMN x integer"},
        {"drop a table", "DROP TABLE cfglog"},
        {"read password proofs", "SELECT * FROM jl_password_proofs"},
        {"forge a password proof", "SELECT jl_password_proved('JDOE')"},
        {"set a password unchecked",
         "UPDATE users SET encryptedpassword = fnqv_encryptpassword('MINE-NOW-123'), "
         "pwdlastchanged = localtimestamp WHERE username = 'JDOE'"},
        {"store a hash unchecked",
         "SELECT jl_store_password_hash('JDOE', fnqv_encryptpassword('MINE-NOW-123'))"},
        {"plant a future user's hash",
         "SELECT jl_store_password_hash('FUTURE', fnqv_encryptpassword('MINE-NOW-123'))"},
    };
    for (const auto &r : refused) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(refusal(QString::fromLatin1(r.sql)), QStringLiteral("42501"));
    }
    // The refused statements changed nothing: the audit still has its one row and JDOE keeps P1.
    EXPECT_EQ(db.admin->value(QStringLiteral("SELECT count(*) FROM jailtranslog")),
              QStringLiteral("1"));
    EXPECT_EQ(db.admin->value(QStringLiteral("SELECT perno FROM users")), QStringLiteral("P1"));
}

TEST_F(PgWorkstationRole, RunsTheProgramsStatementsOnUsersAndTheAudit)
{
    // The program reads users whole; the hash is never in the row.
    const auto row = ws->exec(QStringLiteral("SELECT * FROM users WHERE "
                                             "tsql_ci(windowsusername) = tsql_ci($1)"),
                              {QStringLiteral("JDOE")});
    // tsql_ci on both sides lets JDOE match the stored jdoe. The loop then finds the
    // encryptedpassword column and requires it to be NULL.
    ASSERT_EQ(row.rows(), 1);
    for (int c = 0; c < row.columns(); ++c) {
        if (row.columnName(c) == QLatin1String("encryptedpassword")) {
            EXPECT_TRUE(row.isNull(0, c));
        }
    }
    // Appending to the audit is allowed, while changing or removing its rows is not.
    EXPECT_EQ(refusal(QStringLiteral("INSERT INTO jailtranslog (key1, uniquekey) "
                                     "VALUES ('B', 'T2')")), QStringLiteral("allowed"));
    // A user's new password, as the password dialog stores it after checking
    // the old one; one check allows one change, of that user alone.
    const auto check = QStringLiteral("SELECT fnqv_checkpassword($1, $2)");
    // SetUp left JDOE locked, so the lockout is cleared as administrator first. Without this, the
    // right password would be refused.
    db.admin->runScript(QStringLiteral("UPDATE users SET failedlogins = 0, lockeduntil = NULL"));
    EXPECT_EQ(ws->value(check, {QStringLiteral("JDOE"), QStringLiteral("RIVER-STONE-7")}),
              QStringLiteral("1"));
    // Allowed because of the successful check just before. The update stores the new hash and
    // clears the failure count and the lock.
    ws->exec(QStringLiteral("UPDATE users SET encryptedpassword = fnqv_encryptpassword($1), "
                            "pwdlastchanged = localtimestamp, pwdchangenow = 0, "
                            "failedlogins = 0, lockeduntil = NULL WHERE username = $2"),
             {QStringLiteral("NEW-PASSPHRASE-9"), QStringLiteral("JDOE")});
    // A second change without a new check is refused.
    EXPECT_EQ(refusal(QStringLiteral("UPDATE users SET encryptedpassword = "
                                     "fnqv_encryptpassword('SECOND-TRY-99') "
                                     "WHERE username = 'JDOE'")),
              QStringLiteral("42501"));
    // The new password also ends the lockout, as an administrator's does.
    EXPECT_EQ(ws->value(check, {QStringLiteral("jdoe"), QStringLiteral("new-passphrase-9")}),
              QStringLiteral("1"));
    // The old password no longer matches.
    EXPECT_EQ(ws->value(check, {QStringLiteral("JDOE"), QStringLiteral("RIVER-STONE-7")}),
              QStringLiteral("0"));
    // Even after the change, no row holds a hash in encryptedpassword, so the hash is kept outside
    // this column.
    EXPECT_EQ(db.admin->value(QStringLiteral("SELECT count(*) FROM users "
                                             "WHERE encryptedpassword IS NOT NULL")),
              QStringLiteral("0"));
}

TEST_F(PgWorkstationRole, OwnsNothingAndKeepsItsPasswordInAnOwnerOnlyFile)
{
    const QString role = db.database.name() + QStringLiteral("_workstation");
    // Sums the relations, functions, schemas and types the role owns; 0 means it owns none of
    // them.
    const auto owned = db.admin->value(
        QStringLiteral("SELECT (SELECT count(*) FROM pg_class WHERE relowner = r.oid) "
                       "+ (SELECT count(*) FROM pg_proc WHERE proowner = r.oid) "
                       "+ (SELECT count(*) FROM pg_namespace WHERE nspowner = r.oid) "
                       "+ (SELECT count(*) FROM pg_type WHERE typowner = r.oid) "
                       "FROM pg_roles r WHERE r.rolname = $1"), {role});
    EXPECT_EQ(owned, QStringLiteral("0"));
    // section with index 1 takes the text after the first passfile=, so this reads the path only
    // when passfile is the conninfo's last setting.
    const QString passfile = db.workstationConninfo().section(QStringLiteral("passfile="), 1);
    // The file must be readable by its owner and neither readable nor writable by group or others.
    const auto permissions = QFileInfo(passfile).permissions();
    EXPECT_TRUE(permissions.testFlag(QFileDevice::ReadOwner));
    EXPECT_FALSE(permissions & (QFileDevice::ReadGroup | QFileDevice::WriteGroup
                                | QFileDevice::ReadOther | QFileDevice::WriteOther));
}

} // namespace
