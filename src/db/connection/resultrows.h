#pragma once

#include <QByteArrayView>
#include <QString>

// The rows a statement returns, read one at a time with each value in the
// engine's own storage form, so a reader converts only what it keeps.
namespace jl::db {

enum class ValueKind : quint8 { Null, Integer, Real, Text, Blob };

class ResultRows
{
public:
    virtual ~ResultRows() = default;

    // Moves to the next row; false after the last. Throws EDatabaseError when
    // the engine fails while reading.
    virtual bool next() = 0;

    virtual int columnCount() const = 0;
    virtual QString columnName(int column) const = 0;

    // The value of a column of the current row.
    virtual ValueKind kind(int column) const = 0;
    virtual qint64 integer(int column) const = 0;
    virtual double real(int column) const = 0;
    // Text as UTF-8, or the bytes of a blob; valid until next().
    virtual QByteArrayView bytes(int column) const = 0;
};

} // namespace jl::db
