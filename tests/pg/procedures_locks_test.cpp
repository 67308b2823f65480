// Record lock holders on the server: one holder at a time, the others told
// who holds it, and a holder whose session ended replaced.

#include "pgschema_fixture.h"

#include <gtest/gtest.h>

namespace {

using pgschematest::InstalledDatabase;

QString take(jl::admin::pg::AdminConnection &conn, const QString &user)
{
    const auto row = conn.exec(QStringLiteral("SELECT taken, user_name, computer_name, "
                                              "program_name FROM jl_lock_take($1, $2, 'PC', "
                                              "'jaillog')"),
                               {QStringLiteral("JBLOG:J1"), user});
    return QStringList{row.text(0, 0), row.text(0, 1), row.text(0, 2), row.text(0, 3)}
        .join(QLatin1Char(' '));
}

TEST(PgRecordLocks, OneHolderAtATimeAndAGoneSessionFreesItsLock)
{
    InstalledDatabase db;
    const QString conninfo = db.workstationConninfo();
    auto first = db.connect(conninfo);
    auto second = db.connect(conninfo);
    EXPECT_EQ(take(*first, "ANNE"), QStringLiteral("t ANNE PC jaillog"));
    EXPECT_EQ(take(*first, "ANNE"), QStringLiteral("t ANNE PC jaillog"));  // already hers
    EXPECT_EQ(take(*second, "BOB"), QStringLiteral("f ANNE PC jaillog"));
    // The refusal says since when, on the server's clock.
    EXPECT_EQ(second->value(QStringLiteral("SELECT taken_at = (SELECT taken_at FROM "
                                           "jl_lock_holders) FROM jl_lock_take('JBLOG:J1', "
                                           "'BOB', 'PC', 'jaillog')")),
              QStringLiteral("t"));

    const QString release = QStringLiteral("SELECT jl_lock_release('JBLOG:J1')");
    EXPECT_EQ(second->value(release), QStringLiteral("f"));  // not his to release
    EXPECT_EQ(first->value(release), QStringLiteral("t"));
    EXPECT_EQ(take(*second, "BOB"), QStringLiteral("t BOB PC jaillog"));

    // The holder's session ends without a release: its row is stale. The
    // server ends the session after the client has gone; wait for that there.
    const QString pid
        = second->value(QStringLiteral("SELECT pg_backend_pid()")).value_or(QString());
    second.reset();
    db.admin->value(QStringLiteral("SELECT pg_terminate_backend(%1, 10000)").arg(pid));
    EXPECT_EQ(take(*first, "ANNE"), QStringLiteral("t ANNE PC jaillog"));
    EXPECT_EQ(db.admin->value(QStringLiteral("SELECT count(*) FROM jl_lock_holders")),
              QStringLiteral("1"));
}

// A row left by a session that died names a process id the server has since
// given to a new session: that session's take is a first take, not a second.
TEST(PgRecordLocks, AStaleRowWithAReusedProcessIdIsReplacedAndTheLockHeld)
{
    InstalledDatabase db;
    const QString conninfo = db.workstationConninfo();
    auto first = db.connect(conninfo);
    auto second = db.connect(conninfo);
    const QString pid
        = first->value(QStringLiteral("SELECT pg_backend_pid()")).value_or(QString());
    db.admin->exec(QStringLiteral("INSERT INTO jl_lock_holders (lock_name, user_name, "
                                  "computer_name, program_name, backend_pid, taken_at) "
                                  "VALUES ('JBLOG:J1', 'GONE', 'OLDPC', 'jaillog', $1, "
                                  "localtimestamp - interval '1 day')"),
                   {pid});
    EXPECT_EQ(take(*first, "ANNE"), QStringLiteral("t ANNE PC jaillog"));
    EXPECT_EQ(take(*second, "BOB"), QStringLiteral("f ANNE PC jaillog"));
    EXPECT_EQ(take(*first, "ANNE"), QStringLiteral("t ANNE PC jaillog"));
    // One release frees it, whatever the takes before.
    EXPECT_EQ(first->value(QStringLiteral("SELECT jl_lock_release('JBLOG:J1')")),
              QStringLiteral("t"));
    EXPECT_EQ(take(*second, "BOB"), QStringLiteral("t BOB PC jaillog"));
}

// A refused take says since when the lock is held, also on an installation
// made while the function answered without that column, once migrated.
TEST(PgRecordLocks, ARefusedTakeSaysSinceWhenAlsoAfterMigratingTheEarlierFunction)
{
    InstalledDatabase db;
    const QString conninfo = db.workstationConninfo();
    db.admin->runScript(QStringLiteral(
        "DROP FUNCTION jl_lock_take(text, text, text, text);"
        "CREATE FUNCTION jl_lock_take(lock_name text, holder_user text, holder_computer text, "
        "holder_program text) RETURNS TABLE (taken boolean, user_name text, "
        "computer_name text, program_name text) LANGUAGE sql AS "
        "'SELECT false, NULL::text, NULL::text, NULL::text'"));
    jl::admin::pg::createOrMigrateSchema(*db.admin, jl::schema::currentSchema(),
                                         jl::admin::pg::defaultSchemaOptions());
    jl::admin::pg::grantWorkstationRights(*db.admin,
                                          db.database.name() + QStringLiteral("_workstation"));

    auto first = db.connect(conninfo);
    auto second = db.connect(conninfo);
    EXPECT_EQ(take(*first, "ANNE"), QStringLiteral("t ANNE PC jaillog"));
    const QString since = QStringLiteral("SELECT taken_at FROM jl_lock_take('JBLOG:J1', 'BOB', "
                                         "'PC', 'jaillog')");
    const auto refused = second->value(since);
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused, db.admin->value(QStringLiteral("SELECT taken_at FROM jl_lock_holders")));
}

} // namespace
