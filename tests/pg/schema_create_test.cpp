// The PostgreSQL schema made from the one definition: every object present,
// migration idempotent, keys and indexes comparing text as the program does.

#include "pgschema_fixture.h"

#include "db/schema/schemadef.h"

#include <gtest/gtest.h>

namespace {

using jl::admin::pg::EServerError;
using pgschematest::InstalledDatabase;

// On a fresh installation nothing is missing and the version matches the definition's. Migrating
// again over it must add no index and no second schemaversion row, and the database-wide setting
// must hold random_page_cost alone.
TEST(PgSchema, CreatesEveryObjectAndMigratesIdempotently)
{
    InstalledDatabase db;
    EXPECT_EQ(jl::admin::pg::missingSchemaObjects(*db.admin), QStringList());
    EXPECT_EQ(jl::admin::pg::schemaVersion(*db.admin), jl::schema::currentSchema().version);

    // The index count is taken before the repeated migration so it can be compared afterward.
    const auto indexes = db.admin->value(QStringLiteral(
        "SELECT count(*) FROM pg_indexes WHERE schemaname = 'jaillog'"));
    jl::admin::pg::createOrMigrateSchema(*db.admin, jl::schema::currentSchema(),
                                         jl::admin::pg::defaultSchemaOptions());
    EXPECT_EQ(jl::admin::pg::missingSchemaObjects(*db.admin), QStringList());
    EXPECT_EQ(db.admin->value(QStringLiteral(
                  "SELECT count(*) FROM pg_indexes WHERE schemaname = 'jaillog'")),
              indexes);
    EXPECT_EQ(db.admin->value(QStringLiteral("SELECT count(*) FROM schemaversion")),
              QStringLiteral("1"));
    // The installation's sessions cost index pages as pages in memory.
    EXPECT_EQ(db.admin->value(
                  QStringLiteral("SELECT array_to_string(setconfig, ',') FROM pg_db_role_setting s "
                                 "JOIN pg_database d ON d.oid = s.setdatabase "
                                 "WHERE d.datname = current_database() AND s.setrole = 0")),
              QStringLiteral("random_page_cost=1.1"));
}

} // namespace

namespace {

// A watch's cell and latest check follow the rows they come from, however
// those rows are written; keys match as the program compares them.
TEST(PgSchema, KeepsTheWatchesDerivedColumnsOnEveryWrite)
{
    // The steps run in order on one installation, and the derived columns are checked after each
    // one. derived() shows NULL as - and times to the minute.
    InstalledDatabase db;
    auto derived = [&] {
        return db.admin->value(QStringLiteral(
                   "SELECT coalesce(bookcellkey, '-') || ' ' || "
                   "coalesce(to_char(lastcheck, 'HH24:MI'), '-') FROM jbwatchlog"))
            .value_or(QString());
    };
    // The rows show several rules. bookno 'b1 ' matches B1 despite its case and trailing blank,
    // and a bookcellkey given on insert (WRONG) is replaced by the booking's cell. A jblog row
    // without watchlogfkey leaves lastcheck alone. lastcheck is the latest remaining check, so
    // moving J2 to 07:00 brings back J1's 08:00, and deleting J1 leaves 07:00. Deleting the
    // booking clears the cell but keeps lastcheck.
    const struct {
        const char *what;
        const char *sql;
        const char *expected;
    } steps[] = {
        {"watch of a booking", "INSERT INTO jailbook (bookno, cellkey) VALUES ('B1', 'C1');"
                               "INSERT INTO jbwatchlog (uniquekey, bookno, bookcellkey) "
                               "VALUES ('W1', 'b1 ', 'WRONG')", "C1 -"},
        {"a check", "INSERT INTO jblog (jaillogno, occurrencedatetime, watchlogfkey) "
                    "VALUES ('J1', '2026-01-01 08:00', 'w1')", "C1 08:00"},
        {"a later check", "INSERT INTO jblog (jaillogno, occurrencedatetime, watchlogfkey) "
                          "VALUES ('J2', '2026-01-01 09:30', 'W1')", "C1 09:30"},
        {"an activity entry", "INSERT INTO jblog (jaillogno, occurrencedatetime) "
                              "VALUES ('J3', '2026-01-01 11:00')", "C1 09:30"},
        {"check moved", "UPDATE jblog SET occurrencedatetime = '2026-01-01 07:00' "
                        "WHERE jaillogno = 'J2'", "C1 08:00"},
        {"check removed", "DELETE FROM jblog WHERE jaillogno = 'J1'", "C1 07:00"},
        {"booking moved", "UPDATE jailbook SET cellkey = 'C2'", "C2 07:00"},
        {"booking removed", "DELETE FROM jailbook", "- 07:00"},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.what);
        db.admin->runScript(QString::fromLatin1(step.sql));
        EXPECT_EQ(derived(), QString::fromLatin1(step.expected));
    }
}

} // namespace
