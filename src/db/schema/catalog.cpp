#include "catalog.h"

namespace jl::schema {

namespace {
// On a name clash between tables the more specific type wins: a value that
// does not fit it is passed through unchanged when read.
int specificity(ColumnType type)
{
    switch (type) {
    case ColumnType::DateTime: return 3;
    case ColumnType::Bit: return 2;
    default: return 1;
    }
}
} // namespace

Catalog::Catalog(const Schema &schema)
{
    auto add = [this](const Column &column) {
        const QString key = column.name.toUpper();
        auto it = m_columns.find(key);
        if (it == m_columns.end()) {
            m_columns.insert(key, {column.type, column.width});
        } else if (specificity(column.type) > specificity(it->type)) {
            *it = {column.type, column.width};
        } else if (it->type == column.type && column.width > it->width) {
            it->width = column.width;
        }
    };
    for (const Table &table : schema.tables) {
        m_tables.insert(table.name.toUpper(), &table);
        for (const Column &column : table.columns)
            add(column);
    }
    for (const View &view : schema.views) {
        for (const Column &column : view.columns)
            add(column);
    }
    for (const Column &column : schema.computedColumns)
        add(column);
}

const Catalog &Catalog::instance()
{
    static const Catalog catalog(currentSchema());
    return catalog;
}

std::optional<ColumnType> Catalog::columnType(const QString &columnName) const
{
    const auto it = m_columns.constFind(columnName.toUpper());
    if (it == m_columns.constEnd())
        return std::nullopt;
    return it->type;
}

int Catalog::columnWidth(const QString &columnName) const
{
    const auto it = m_columns.constFind(columnName.toUpper());
    return it == m_columns.constEnd() ? 0 : it->width;
}

const Table *Catalog::table(const QString &tableName) const
{
    return m_tables.value(tableName.toUpper(), nullptr);
}

const Column *Table::column(const QString &columnName) const
{
    for (const Column &c : columns) {
        if (c.name.compare(columnName, Qt::CaseInsensitive) == 0)
            return &c;
    }
    return nullptr;
}

const Table *Schema::table(const QString &tableName) const
{
    for (const Table &t : tables) {
        if (t.name.compare(tableName, Qt::CaseInsensitive) == 0)
            return &t;
    }
    return nullptr;
}

const View *Schema::view(const QString &viewName) const
{
    for (const View &v : views) {
        if (v.name.compare(viewName, Qt::CaseInsensitive) == 0)
            return &v;
    }
    return nullptr;
}

} // namespace jl::schema
