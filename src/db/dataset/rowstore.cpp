#include "rowstore.h"

#include "db/errors.h"
#include "db/serialdate.h"

#include <limits>

namespace jl::db {

namespace {

// A NULL reads as a null text value, as it always has for the dataset's fields.
QVariant nullValue()
{
    return QVariant(QMetaType::fromType<QString>());
}

QVariant rawValue(ValueKind kind, qint64 integer, double real, QByteArrayView bytes)
{
    switch (kind) {
    case ValueKind::Null:
        return nullValue();
    case ValueKind::Integer:
        return QVariant(integer);
    case ValueKind::Real:
        return QVariant(real);
    case ValueKind::Text:
        // Empty text is an empty string, never a null one.
        return QVariant(bytes.isEmpty() ? QStringLiteral("") : QString::fromUtf8(bytes));
    case ValueKind::Blob:
        return QVariant(bytes.toByteArray());
    }
    return nullValue();
}

} // namespace

QByteArrayView withoutTrailingBlanks(QByteArrayView text)
{
    qsizetype end = text.size();
    while (end > 0 && text[end - 1] == ' ')
        --end;
    return text.first(end);
}

QVariant valueOfCell(ValueKind kind, qint64 integer, double real, QByteArrayView bytes,
                     jl::schema::ColumnType type)
{
    const bool numeric = kind == ValueKind::Integer || kind == ValueKind::Real;
    switch (type) {
    case jl::schema::ColumnType::DateTime:
        if (numeric)
            return jl::serialdate::toDateTime(kind == ValueKind::Real ? real : double(integer));
        break;
    case jl::schema::ColumnType::Bit: {
        // Only 0 and 1 are flags; anything else is passed on as it is. A real
        // rounds the way QVariant has always turned it into a whole number.
        if (!numeric)
            break;
        const qint64 n = kind == ValueKind::Real ? qRound64(real) : integer;
        if (n == 0 || n == 1)
            return QVariant(n == 1);
        break;
    }
    default:
        break;
    }
    return rawValue(kind, integer, real, bytes);
}

void RowStore::reset(int columnCount)
{
    m_columnCount = columnCount;
    m_rowCount = 0;
    m_cells.clear();
    m_kinds.clear();
    m_arena.clear();
    // A view refreshed again and again reuses its room: memory the allocator
    // handed back to the system costs a page fault per page to get again.
    // Room beyond what a bounded view needs is given back.
    if (memoryReserved() > kKeptBytes) {
        m_cells = {};
        m_kinds = {};
        m_arena = {};
    }
}

qsizetype RowStore::memoryReserved() const
{
    return qsizetype(m_cells.capacity() * sizeof(Cell) + m_kinds.capacity() * sizeof(ValueKind)
                     + m_arena.capacity());
}

void RowStore::append(const ResultRows &rows, const std::vector<bool> &trimText)
{
    if (m_cells.capacity() == 0) {
        m_cells.reserve(size_t(kFirstRows) * size_t(m_columnCount));
        m_kinds.reserve(size_t(kFirstRows) * size_t(m_columnCount));
        m_arena.reserve(kFirstRows * 256);
    }
    for (int c = 0; c < m_columnCount; ++c) {
        const ValueKind kind = rows.kind(c);
        Cell cell{};
        switch (kind) {
        case ValueKind::Null:
            break;
        case ValueKind::Integer:
            cell.integer = rows.integer(c);
            break;
        case ValueKind::Real:
            cell.real = rows.real(c);
            break;
        case ValueKind::Text:
        case ValueKind::Blob: {
            QByteArrayView data = rows.bytes(c);
            if (kind == ValueKind::Text && c < int(trimText.size()) && trimText[c])
                data = withoutTrailingBlanks(data);
            if (m_arena.size() + size_t(data.size()) > std::numeric_limits<quint32>::max())
                throw EDatabaseError(QStringLiteral("The result is too large to hold."));
            cell.span.offset = quint32(m_arena.size());
            cell.span.length = quint32(data.size());
            m_arena.insert(m_arena.end(), data.begin(), data.end());
            break;
        }
        }
        m_cells.push_back(cell);
        m_kinds.push_back(kind);
    }
    ++m_rowCount;
}

void RowStore::squeeze()
{
    // Only a result far larger than a view is worth copying into less room.
    if (memoryReserved() <= kKeptBytes)
        return;
    m_cells.shrink_to_fit();
    m_kinds.shrink_to_fit();
    m_arena.shrink_to_fit();
}

qint64 RowStore::integer(int row, int column) const
{
    return m_cells[cellIndex(row, column)].integer;
}

double RowStore::real(int row, int column) const
{
    return m_cells[cellIndex(row, column)].real;
}

QByteArrayView RowStore::bytes(int row, int column) const
{
    const qsizetype i = cellIndex(row, column);
    if (m_kinds[i] != ValueKind::Text && m_kinds[i] != ValueKind::Blob)
        return {};
    const Cell &cell = m_cells[i];
    return QByteArrayView(m_arena.data() + cell.span.offset, cell.span.length);
}

QVariant RowStore::value(int row, int column, jl::schema::ColumnType type) const
{
    const qsizetype i = cellIndex(row, column);
    const Cell &cell = m_cells[i];
    switch (m_kinds[i]) {
    case ValueKind::Null:
        return nullValue();
    case ValueKind::Integer:
        return valueOfCell(ValueKind::Integer, cell.integer, 0.0, {}, type);
    case ValueKind::Real:
        return valueOfCell(ValueKind::Real, 0, cell.real, {}, type);
    case ValueKind::Text:
    case ValueKind::Blob:
        return valueOfCell(m_kinds[i], 0, 0.0, bytes(row, column), type);
    }
    return nullValue();
}

} // namespace jl::db
