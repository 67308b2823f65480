/*
 * Runs one statement over a PgConnection and reads its text-format results. Bind calls store each
 * parameter as bytes in m_bound under its number. run hands those to the connection, records each
 * result column's form from its type OID, and next then steps through the rows. The readers
 * convert the cell text according to that form: integers and booleans directly; float, numeric,
 * date, time and timestamp columns into serial days counted from 1900-01-01; and bytea columns
 * decoded once per row into m_decoded. The parsing helpers in the unnamed namespace read the
 * server's ISO text without regard to locale.
 */
#include "pgstatement.h"

#include "pgplaceholders.h"
#include "pgsqlstate.h"

#include "db/schema/schemadef.h"
#include "db/serialdate.h"

#include <QDate>
#include <QHash>
#include <QTimeZone>

#include <charconv>

#include <libpq-fe.h>

namespace jl::pg {

namespace {

// Type OIDs of the server's built-in types (pg_type.dat).
enum : Oid {
    // Fixed OIDs of built-in types; columnFormOf maps them to forms, and bindBlob sends the bytea
    // one with binary values.
    kBoolOid = 16,
    kByteaOid = 17,
    kInt8Oid = 20,
    kInt2Oid = 21,
    kInt4Oid = 23,
    kOidOid = 26,
    kFloat4Oid = 700,
    kFloat8Oid = 701,
    kDateOid = 1082,
    kTimeOid = 1083,
    kTimestampOid = 1114,
    kTimestampTzOid = 1184,
    kNumericOid = 1700,
};

// Microseconds in a day, used to turn a time of day into a day fraction: 12:00:00 gives 43200e6 /
// 86400e6 = 0.5.
constexpr double kMicrosecondsPerDay = 86400.0 * 1e6;
// Day 0 of the serial scale: the Julian day of 1900-01-01.
const qint64 kEpochJulianDay = QDate(1900, 1, 1).toJulianDay();

// The server folds unquoted names to lower case; the program's readers know
// the columns as the schema spells them.
QString catalogueSpelling(const QString &name)
{
    // Built once, on first use, from the current schema and then kept; when several columns
    // lower-case to the same name, the first spelling met wins.
    static const QHash<QString, QString> spellings = [] {
        QHash<QString, QString> map;
        const jl::schema::Schema &schema = jl::schema::currentSchema();
        auto add = [&map](const jl::schema::Column &column) {
            const QString key = column.name.toLower();
            if (!map.contains(key))
                map.insert(key, column.name);
        };
        for (const auto &table : schema.tables) {
            for (const auto &column : table.columns)
                add(column);
        }
        for (const auto &view : schema.views) {
            for (const auto &column : view.columns)
                add(column);
        }
        for (const auto &column : schema.computedColumns)
            add(column);
        return map;
    }();
    // Names with no schema column come back as the server gave them.
    return spellings.value(name.toLower(), name);
}

// Reads `count` digits at `pos`; false when they are not all there.
bool readDigits(QByteArrayView text, qsizetype &pos, int count, int &value)
{
    value = 0;
    for (int i = 0; i < count; ++i, ++pos) {
        // On failure pos is left at the offending character; on success it ends just past the last
        // digit.
        if (pos >= text.size() || text[pos] < '0' || text[pos] > '9')
            return false;
        value = value * 10 + (text[pos] - '0');
    }
    return true;
}

bool expect(QByteArrayView text, qsizetype &pos, char c)
{
    if (pos >= text.size() || text[pos] != c)
        return false;
    ++pos;
    return true;
}

// HH:MM:SS[.ffffff] at pos, as microseconds since midnight.
bool readTime(QByteArrayView text, qsizetype &pos, qint64 &micros)
{
    int h = 0;
    int m = 0;
    int s = 0;
    if (!readDigits(text, pos, 2, h) || !expect(text, pos, ':') || !readDigits(text, pos, 2, m)
        || !expect(text, pos, ':') || !readDigits(text, pos, 2, s)) {
        return false;
    }
    qint64 fraction = 0;
    // At most six fraction digits count, and any more are read and dropped; fewer are padded, so
    // '.5' gives 500000 microseconds.
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        int digits = 0;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
            if (digits < 6) {
                fraction = fraction * 10 + (text[pos] - '0');
                ++digits;
            }
            ++pos;
        }
        for (; digits < 6; ++digits)
            fraction *= 10;
    }
    // For example, 01:02:03.5 gives ((1*60+2)*60+3)*1000000 + 500000 = 3723500000.
    micros = ((qint64(h) * 60 + m) * 60 + s) * 1000000 + fraction;
    return true;
}

// YYYY-MM-DD HH:MM:SS[.ffffff] at the start of text.
bool readTimestamp(QByteArrayView text, qsizetype &pos, QDate &date, qint64 &micros)
{
    pos = 0;
    int year = 0;
    int digits = 0;
    // The year may have more than four digits, but fewer than four fail.
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        year = year * 10 + (text[pos] - '0');
        ++pos;
        ++digits;
    }
    int month = 0;
    int day = 0;
    if (digits < 4 || !expect(text, pos, '-') || !readDigits(text, pos, 2, month)
        || !expect(text, pos, '-') || !readDigits(text, pos, 2, day)
        || !expect(text, pos, ' ') || !readTime(text, pos, micros)) {
        return false;
    }
    // An impossible day, such as day 30 of month 2, makes the QDate invalid, and the read fails.
    date = QDate(year, month, day);
    return date.isValid();
}

} // namespace

ColumnForm columnFormOf(unsigned int typeOid)
{
    switch (typeOid) {
    case kInt2Oid:
    case kInt4Oid:
    case kInt8Oid:
    case kOidOid:
        return ColumnForm::Integer;
    case kBoolOid:
        return ColumnForm::Boolean;
    case kFloat4Oid:
    case kFloat8Oid:
    case kNumericOid:
        return ColumnForm::Real;
    case kTimestampOid:
        return ColumnForm::Timestamp;
    case kTimestampTzOid:
        return ColumnForm::TimestampTz;
    case kDateOid:
        return ColumnForm::Date;
    case kTimeOid:
        return ColumnForm::Time;
    case kByteaOid:
        return ColumnForm::Bytes;
    default:
        // Every other type, such as text, varchar or json, is read as text.
        return ColumnForm::Text;
    }
}

std::optional<double> serialDaysOfTimestamp(QByteArrayView text)
{
    qsizetype pos = 0;
    QDate date;
    qint64 micros = 0;
    // A timestamp without time zone must end right after its time; any trailing text rejects it.
    if (!readTimestamp(text, pos, date, micros) || pos != text.size())
        return std::nullopt;
    // Whole days since 1900-01-01 plus the time as a fraction: the second day of 1900 at 06:00:00
    // gives 1.25.
    return double(date.toJulianDay() - kEpochJulianDay) + double(micros) / kMicrosecondsPerDay;
}

std::optional<double> serialDaysOfTimestampTz(QByteArrayView text)
{
    qsizetype pos = 0;
    QDate date;
    qint64 micros = 0;
    // A timestamptz must go on with its offset, written +HH, +HH:MM or +HH:MM:SS.
    if (!readTimestamp(text, pos, date, micros) || pos >= text.size())
        return std::nullopt;
    const char sign = text[pos++];
    if (sign != '+' && sign != '-')
        return std::nullopt;
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
    if (!readDigits(text, pos, 2, hours))
        return std::nullopt;
    if (pos < text.size() && (!expect(text, pos, ':') || !readDigits(text, pos, 2, minutes)))
        return std::nullopt;
    if (pos < text.size() && (!expect(text, pos, ':') || !readDigits(text, pos, 2, seconds)))
        return std::nullopt;
    if (pos != text.size())
        return std::nullopt;
    // The offset is subtracted to reach UTC, so 10:00:00+02 becomes 08:00 UTC, which is then
    // converted to local time before becoming serial days.
    const qint64 offset = (qint64(hours) * 3600 + minutes * 60 + seconds) * (sign == '-' ? -1 : 1);
    const QDateTime utc = QDateTime(date, QTime(0, 0), QTimeZone::utc())
                              .addMSecs(micros / 1000 - offset * 1000);
    return jl::serialdate::fromDateTime(utc.toLocalTime());
}

std::optional<double> dayFractionOfTime(QByteArrayView text)
{
    qsizetype pos = 0;
    qint64 micros = 0;
    if (!readTime(text, pos, micros) || pos != text.size())
        return std::nullopt;
    return double(micros) / kMicrosecondsPerDay;
}

PgStatement::PgStatement(std::weak_ptr<PgConnection> connection, QString sql,
                         std::shared_ptr<const NumberedStatement> numbered)
    : m_connection(std::move(connection))
    , m_sql(std::move(sql))
    , m_numbered(std::move(numbered))
    , m_bound(size_t(m_numbered->names.size()))
{}

PgStatement::~PgStatement() = default;

int PgStatement::parameterCount() const
{
    return int(m_numbered->names.size());
}

QString PgStatement::parameterName(int index) const
{
    // Indexes are 1-based; one out of range gives a null string.
    return index >= 1 && index <= parameterCount() ? m_numbered->names[index - 1] : QString();
}

void PgStatement::bindAt(int index, Bound bound)
{
    // An index outside 1 to parameterCount throws instead of binding.
    if (index < 1 || index > parameterCount()) {
        throw jl::db::EEngineError(sqlStateCode("08P01"),
                                   QStringLiteral("The statement has no parameter %1.")
                                       .arg(index));
    }
    m_bound[size_t(index - 1)] = std::move(bound);
}

void PgStatement::bindNull(int index)
{
    // A default Bound carries no value, and run passes a null pointer for it, which libpq sends as
    // NULL.
    bindAt(index, {});
}

// Numbers go as text of unspecified type, so the server takes them as the
// column or operand they meet needs (a number compared with a text column).
void PgStatement::bindInteger(int index, qint64 value)
{
    bindAt(index, {QByteArray::number(value)});
}

void PgStatement::bindReal(int index, double value)
{
    // The shortest text that reads back as the same double.
    bindAt(index, {QByteArray::number(value, 'g', QLocale::FloatingPointShortest)});
}

void PgStatement::bindText(int index, const QString &text)
{
    // Text parameters travel as C strings: a NUL would cut the value short
    // without a word, and the server's text cannot hold one anyway.
    if (text.contains(QChar(0))) {
        throw jl::db::EEngineError(kCharacterNotInRepertoire,
                                   QStringLiteral("A text value contains a NUL character, "
                                                  "which the database cannot store."));
    }
    bindAt(index, {text.toUtf8()});
}

void PgStatement::bindBlob(int index, const QByteArray &bytes)
{
    // Bytes go in binary format (1) typed as bytea, so they need no escaping and NULs survive.
    bindAt(index, {bytes, 1, kByteaOid});
}

void PgStatement::run()
{
    // All earlier result and cursor state is dropped first, so a run that throws leaves no stale
    // rows to read.
    m_result.reset();
    m_forms.clear();
    m_rows = 0;
    m_row = -1;
    m_rowsAffected = 0;
    const int count = parameterCount();
    std::vector<const char *> values(size_t(count), nullptr);
    std::vector<int> lengths(size_t(count), 0);
    std::vector<int> formats(size_t(count), 0);
    std::vector<Oid> types(size_t(count), 0);
    // The pointer arrays point into the byte arrays held by m_bound, which stay alive until
    // connection->run returns.
    for (size_t i = 0; i < size_t(count); ++i) {
        const Bound &bound = m_bound[i];
        if (bound.value) {
            values[i] = bound.value->constData();
            lengths[i] = int(bound.value->size());
        }
        formats[i] = bound.format;
        types[i] = bound.type;
    }
    // The statement holds its connection weakly; once the connection is destroyed, run throws
    // kConnectionLost.
    const auto connection = m_connection.lock();
    if (!connection) {
        throw jl::db::EEngineError(kConnectionLost,
                                   QStringLiteral("The database connection is closed."));
    }
    m_result = connection->run(m_numbered->text, count, values.data(), lengths.data(),
                                formats.data(), types.data());
    PGresult *result = m_result.get();
    // Only a result that returns rows gets column forms and decode slots; other statements leave
    // m_rows at 0.
    if (PQresultStatus(result) == PGRES_TUPLES_OK) {
        m_rows = PQntuples(result);
        const int columns = PQnfields(result);
        m_forms.reserve(size_t(columns));
        for (int c = 0; c < columns; ++c)
            m_forms.push_back(columnFormOf(PQftype(result, c)));
        m_decoded.assign(size_t(columns), std::nullopt);
    }
    const char *tuples = PQcmdTuples(result);
    // PQcmdTuples gives the affected row count as text, which is empty for commands that report
    // none; that case stays 0.
    m_rowsAffected = tuples && *tuples ? QByteArray(tuples).toLongLong() : 0;
}

bool PgStatement::next()
{
    // m_row starts at -1, so the first next moves to row 0; past the last row it stays at m_rows,
    // and every later call returns false.
    if (!m_result || m_row >= m_rows)
        return false;
    ++m_row;
    // Decoded bytea values belong to the current row, so they are dropped on every move.
    for (auto &decoded : m_decoded)
        decoded.reset();
    return m_row < m_rows;
}

int PgStatement::columnCount() const
{
    return m_result ? PQnfields(m_result.get()) : 0;
}

QString PgStatement::columnName(int column) const
{
    if (!m_result)
        return {};
    return catalogueSpelling(QString::fromUtf8(PQfname(m_result.get(), column)));
}

QByteArrayView PgStatement::cell(int column) const
{
    // With no result or no current row, an empty view is returned without calling libpq.
    if (!m_result || m_row < 0 || m_row >= m_rows)
        return {};
    return QByteArrayView(PQgetvalue(m_result.get(), m_row, column),
                          PQgetlength(m_result.get(), m_row, column));
}

std::optional<double> PgStatement::realOf(int column) const
{
    const QByteArrayView text = cell(column);
    switch (m_forms[size_t(column)]) {
    case ColumnForm::Real: {
        double value = 0;
        // from_chars parses independently of the program's locale, and the whole cell must be
        // consumed.
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error != std::errc() || end != text.data() + text.size())
            return std::nullopt;
        return value;
    }
    case ColumnForm::Timestamp:
        return serialDaysOfTimestamp(text);
    case ColumnForm::TimestampTz:
        return serialDaysOfTimestampTz(text);
    case ColumnForm::Date: {
        qsizetype pos = 0;
        QDate date;
        qint64 micros = 0;
        // A date reads as its midnight.
        const QByteArray midnight = text.toByteArray() + " 00:00:00";
        if (!readTimestamp(midnight, pos, date, micros) || pos != midnight.size())
            return std::nullopt;
        // For example, the 31st day of 1900 gives 30.
        return double(date.toJulianDay() - kEpochJulianDay);
    }
    case ColumnForm::Time:
        return dayFractionOfTime(text);
    // Integer, Boolean, Bytes and Text columns have no serial-day reading here.
    default:
        return std::nullopt;
    }
}

jl::db::ValueKind PgStatement::kind(int column) const
{
    // A missing result, no current row, and a NULL cell all read as Null.
    if (!m_result || m_row < 0 || m_row >= m_rows
        || PQgetisnull(m_result.get(), m_row, column)) {
        return jl::db::ValueKind::Null;
    }
    switch (m_forms[size_t(column)]) {
    case ColumnForm::Integer:
    case ColumnForm::Boolean:
        return jl::db::ValueKind::Integer;
    case ColumnForm::Real:
    case ColumnForm::Timestamp:
    case ColumnForm::TimestampTz:
    case ColumnForm::Date:
    case ColumnForm::Time:
        // NaN and infinity read as numbers; 'infinity' dates as their text.
        return realOf(column) ? jl::db::ValueKind::Real : jl::db::ValueKind::Text;
    case ColumnForm::Bytes:
        return jl::db::ValueKind::Blob;
    case ColumnForm::Text:
        break;
    }
    return jl::db::ValueKind::Text;
}

qint64 PgStatement::integer(int column) const
{
    const QByteArrayView text = cell(column);
    switch (m_forms[size_t(column)]) {
    case ColumnForm::Boolean:
        // Booleans arrive as 't' or 'f', so only a leading 't' gives 1.
        return !text.isEmpty() && text[0] == 't' ? 1 : 0;
    case ColumnForm::Integer: {
        qint64 value = 0;
        // value stays 0 when the cell has no leading number, for example when it is empty.
        std::from_chars(text.data(), text.data() + text.size(), value);
        return value;
    }
    default:
        // Other forms go through real and are truncated toward zero, so a timestamp gives its
        // whole serial day.
        return qint64(real(column));
    }
}

double PgStatement::real(int column) const
{
    // integer and real call each other only for forms the other handles directly, so the calls
    // never recurse past one step.
    switch (m_forms[size_t(column)]) {
    case ColumnForm::Integer:
    case ColumnForm::Boolean:
        return double(integer(column));
    default:
        return realOf(column).value_or(0.0);
    }
}

QByteArrayView PgStatement::bytes(int column) const
{
    // Columns that are not bytea give their text bytes as they are.
    if (m_forms[size_t(column)] != ColumnForm::Bytes)
        return cell(column);
    std::optional<QByteArray> &decoded = m_decoded[size_t(column)];
    if (!decoded) {
        const QByteArrayView text = cell(column);
        // The server's hex output is \x followed by two hex digits per byte; any other text goes
        // through libpq's escape-format decoder.
        if (text.startsWith("\\x")) {
            decoded = QByteArray::fromHex(text.sliced(2).toByteArray());
        } else {
            size_t length = 0;
            unsigned char *raw = PQunescapeBytea(
                reinterpret_cast<const unsigned char *>(cell(column).toByteArray().constData()),
                &length);
            decoded = QByteArray(reinterpret_cast<const char *>(raw), qsizetype(length));
            PQfreemem(raw);
        }
    }
    // The view points into m_decoded and stays valid until the next row or run.
    return *decoded;
}

QVariant PgStatement::programValue(int column) const
{
    // Timestamp, timestamptz and date cells that parse come back as date times; times of day and
    // all other kinds are left to value.
    const jl::db::ValueKind valueKind = kind(column);
    if (valueKind == jl::db::ValueKind::Real) {
        const ColumnForm form = m_forms[size_t(column)];
        if (form == ColumnForm::Timestamp || form == ColumnForm::TimestampTz
            || form == ColumnForm::Date) {
            return jl::serialdate::toDateTime(real(column));
        }
    }
    return value(column);
}

} // namespace jl::pg
