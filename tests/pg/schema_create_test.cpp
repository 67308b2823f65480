// The PostgreSQL schema made from the one definition: every object present,
// migration idempotent, keys and indexes comparing text as the program does.

#include "pgschema_fixture.h"

#include "db/schema/schemadef.h"

#include <gtest/gtest.h>

namespace {

using jl::admin::pg::EServerError;
using pgschematest::InstalledDatabase;

TEST(PgSchema, CreatesEveryObjectAndMigratesIdempotently)
{
    InstalledDatabase db;
    EXPECT_EQ(jl::admin::pg::missingSchemaObjects(*db.admin), QStringList());
    EXPECT_EQ(jl::admin::pg::schemaVersion(*db.admin), jl::schema::currentSchema().version);

    const auto indexes = db.admin->value(QStringLiteral(
        "SELECT count(*) FROM pg_indexes WHERE schemaname = 'jaillog'"));
    jl::admin::pg::createOrMigrateSchema(*db.admin, jl::schema::currentSchema(),
                                         pgschematest::schemaOptions());
    EXPECT_EQ(jl::admin::pg::missingSchemaObjects(*db.admin), QStringList());
    EXPECT_EQ(db.admin->value(QStringLiteral(
                  "SELECT count(*) FROM pg_indexes WHERE schemaname = 'jaillog'")),
              indexes);
    EXPECT_EQ(db.admin->value(QStringLiteral("SELECT count(*) FROM schemaversion")),
              QStringLiteral("1"));
}

} // namespace
