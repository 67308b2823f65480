#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// The one definition of every table, view and index of the suite the program
// reaches. Everything that creates, migrates or types data reads it from here.
namespace jl::schema {

enum class ColumnType {
    Text,     // varchar(width)
    Memo,     // long text
    Integer,
    Float,
    Bit,      // boolean stored as 0/1
    DateTime,
    Blob,
};

struct Column
{
    QString name;
    ColumnType type = ColumnType::Text;
    int width = 0;            // text columns only
    bool notNull = false;
    QString defaultValue;     // SQL literal, empty for none
};

struct Index
{
    QString name;
    QStringList columns;      // column names, or expressions in parentheses
    bool unique = false;
    QString where;            // condition of a partial index (SQL); empty for none
    // Columns a server's index also holds, so that a statement reading them
    // with the key needs no row (the embedded engine's rows are near at hand).
    QStringList include;
};

struct Table
{
    QString name;
    QString database;         // logical database of the suite: JAIL, CFG, EMPMAST, ...
    std::vector<Column> columns;
    QStringList primaryKey;
    std::vector<Index> indexes;

    const Column *column(const QString &name) const;
};

struct View
{
    QString name;
    QString database;
    QString selectTsql;       // the view's SELECT, in the program's T-SQL
    std::vector<Column> columns; // result columns with their types
};

// Keeps data derived from other rows right, whoever writes those rows.
struct Trigger
{
    QString name;
    QString table;            // the table it fires on
    QString sql;              // the whole CREATE TRIGGER statement (SQLite)
};

struct Schema
{
    int version = 0;
    std::vector<Table> tables;
    std::vector<View> views;
    std::vector<Trigger> triggers;
    // Set derived columns from the rows they follow; run at every migration
    // once the triggers are in place, so a file of any age comes out right.
    QStringList derivedRefresh;
    // Result columns that statements compute under names of their own
    // (MAX(OccurrenceDateTime) AS LastEntry, ...), typed for the readers.
    std::vector<Column> computedColumns;

    const Table *table(const QString &name) const;
    const View *view(const QString &name) const;
};

// The schema of the current program version.
const Schema &currentSchema();

} // namespace jl::schema
