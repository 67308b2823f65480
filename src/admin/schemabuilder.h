#pragma once

#include <QStringList>

namespace jl::sqlite { class SqliteConnection; }

namespace jl::schema { struct Schema; }

namespace jl::admin {

// Brings an embedded database up to the current schema: creates every missing
// table, column, index, view and trigger, sets derived columns from the rows
// they follow, records the schema version and renews the planner's statistics
// (ANALYZE). Idempotent.
// The connection must be open, with the server functions registered.
void createOrMigrateSchema(jl::sqlite::SqliteConnection &db);
// The same for a given definition (tests build older databases with it).
void createOrMigrateSchema(jl::sqlite::SqliteConnection &db, const jl::schema::Schema &schema);

// The tables, columns, indexes, views and triggers of the definition that the
// database lacks, as "index IX_JBLOG_UNIQUEKEY of JBLOG"; empty when it has
// them all.
QStringList missingSchemaObjects(jl::sqlite::SqliteConnection &db);
QStringList missingSchemaObjects(jl::sqlite::SqliteConnection &db, const jl::schema::Schema &schema);

// The schema version recorded in the database; 0 for a new, empty file.
int schemaVersion(jl::sqlite::SqliteConnection &db);

} // namespace jl::admin
