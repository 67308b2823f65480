#pragma once

#include "schemadef.h"

// Shorthands for writing the table definitions, and the pieces of the schema
// by logical database. Only the schemadef_*.cpp files include this.
namespace jl::schema::def {

inline Column text(const QString &name, int width)
{
    return Column{name, ColumnType::Text, width, false, {}};
}
inline Column memo(const QString &name) { return Column{name, ColumnType::Memo, 0, false, {}}; }
inline Column integer(const QString &name)
{
    return Column{name, ColumnType::Integer, 0, false, {}};
}
inline Column real(const QString &name) { return Column{name, ColumnType::Float, 0, false, {}}; }
inline Column bit(const QString &name) { return Column{name, ColumnType::Bit, 0, false, {}}; }
inline Column dateTime(const QString &name)
{
    return Column{name, ColumnType::DateTime, 0, false, {}};
}
inline Column blob(const QString &name) { return Column{name, ColumnType::Blob, 0, false, {}}; }

// Every row the program inserts carries one.
inline Column uniqueKey(const QString &name = QStringLiteral("UNIQUEKEY"))
{
    return text(name, 22);
}

inline Column withDefault(Column column, const QString &sqlLiteral)
{
    column.defaultValue = sqlLiteral;
    return column;
}
inline Column notNull(Column column)
{
    column.notNull = true;
    return column;
}
// Flags that are false unless set: rows written by other programs of the
// suite may leave them out.
inline Column flag(const QString &name, bool defaultValue = false)
{
    return withDefault(bit(name), defaultValue ? QStringLiteral("1") : QStringLiteral("0"));
}

// Index names are global in the embedded file, so they carry the table name.
inline Index index(const QString &table, const QString &suffix, const QStringList &columns,
                   bool unique = false)
{
    return Index{QStringLiteral("IX_%1_%2").arg(table, suffix), columns, unique, {}, {}};
}
// An index of the rows that meet a condition: the engine uses it only for
// statements whose WHERE clause holds that very condition.
inline Index partialIndex(const QString &table, const QString &suffix,
                          const QStringList &columns, const QString &where)
{
    return Index{QStringLiteral("IX_%1_%2").arg(table, suffix), columns, false, where, {}};
}

void addJailTables(Schema &schema);
void addConfigurationTables(Schema &schema);
void addCodeTables(Schema &schema);
void addPersonnelTables(Schema &schema);
void addPersonIndexTables(Schema &schema);

} // namespace jl::schema::def
