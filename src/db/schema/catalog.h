#pragma once

#include "schemadef.h"

#include <QHash>

#include <optional>

namespace jl::schema {

// Types result columns by name where the driver cannot tell (the embedded
// engine returns a serial day as a plain number). Built once from the schema.
class Catalog
{
public:
    explicit Catalog(const Schema &schema);

    static const Catalog &instance();

    // Type of a column of that name in any table or view (case-insensitive).
    std::optional<ColumnType> columnType(const QString &columnName) const;
    // Declared width of a text column of that name; 0 when unknown.
    int columnWidth(const QString &columnName) const;
    const Table *table(const QString &tableName) const;

private:
    struct Entry { ColumnType type; int width; };
    QHash<QString, Entry> m_columns;
    QHash<QString, const Table *> m_tables;
};

} // namespace jl::schema
