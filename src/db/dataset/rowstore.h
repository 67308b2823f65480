#pragma once

#include "db/connection/resultrows.h"
#include "db/schema/schemadef.h"

#include <QByteArrayView>
#include <QVariant>

#include <vector>

namespace jl::db {

// The rows a statement returned, kept in the engine's storage form: per cell
// a kind and a number, or a place in one UTF-8 byte arena for text and blobs.
// A value becomes a QVariant only when it is read. A view of 1000 rows costs
// a few hundred kilobytes instead of thousands of QVariant and QString blocks.
class RowStore
{
public:
    // Forgets every row and takes the column count of the next statement.
    void reset(int columnCount);
    void clear() { reset(0); }

    // Appends the current row of rows. A text cell of a column whose flag is
    // set in trimText loses its trailing blanks.
    void append(const ResultRows &rows, const std::vector<bool> &trimText);
    // Gives back the room reserved for rows that never came.
    void squeeze();

    int rowCount() const { return m_rowCount; }
    int columnCount() const { return m_columnCount; }

    ValueKind kind(int row, int column) const { return m_kinds[cellIndex(row, column)]; }
    qint64 integer(int row, int column) const;
    double real(int row, int column) const;
    QByteArrayView bytes(int row, int column) const;

    // The value in the program's form for a column of that type.
    QVariant value(int row, int column, jl::schema::ColumnType type) const;

    // Bytes held for the rows, arena included, used or not.
    qsizetype memoryReserved() const;

private:
    // Room kept between statements: a log view of 1000 rows and its text.
    static constexpr qsizetype kKeptBytes = 2 * 1024 * 1024;
    static constexpr int kFirstRows = 256;

    union Cell {
        qint64 integer;
        double real;
        struct
        {
            quint32 offset;
            quint32 length;
        } span;
    };

    qsizetype cellIndex(int row, int column) const
    {
        return qsizetype(row) * m_columnCount + column;
    }

    int m_columnCount = 0;
    int m_rowCount = 0;
    std::vector<Cell> m_cells;
    std::vector<ValueKind> m_kinds;
    std::vector<char> m_arena;
};

// Text as a text column keeps it: trailing blanks are not part of the value.
QByteArrayView withoutTrailingBlanks(QByteArrayView text);

// A value read from the engine, in the program's form for a column of that
// type: datetimes arrive as serial days, flags as 0 and 1.
QVariant valueOfCell(ValueKind kind, qint64 integer, double real, QByteArrayView bytes,
                     jl::schema::ColumnType type);

} // namespace jl::db
