/*
 * Installs T-SQL-style scalar functions, a LIKE override and a case-insensitive collation on one
 * SQLite connection. Each fn callback reads its arguments through small helpers that turn
 * sqlite3_value into Qt strings or serial-day numbers. It writes its result or error back through
 * resultText or resultError. Dates are doubles counted in days: the integer part is the day and
 * the fraction is the time of day. registerSqliteFunctions installs every name and arity through
 * define, passing the clock to GETDATE and the catalog to COLUMNPROPERTY as user data, so both
 * must outlive the handle; any install failure throws EDatabaseError.
 */
#include "sqlitefunctions.h"

#include "db/dialect/tsqlfunctions.h"

#include "db/errors.h"
#include "db/schema/catalog.h"
#include "db/serialdate.h"
#include "db/backends/sqlite/passwordfunctions.h"
#include "db/uniqueid.h"

#include <QDateTime>
#include <QUuid>

#include <sqlite3.h>

#include <cmath>

using namespace jl::dialect;

namespace {

// The view points into memory SQLite owns. The text pointer is fetched before the byte count, so
// the count is that of the UTF-8 form. The view is valid only within the current callback.
QByteArrayView textOf(sqlite3_value *value)
{
    const auto *data = reinterpret_cast<const char *>(sqlite3_value_text(value));
    return QByteArrayView(data, sqlite3_value_bytes(value));
}

QString stringOf(sqlite3_value *value)
{
    const QByteArrayView text = textOf(value);
    return QString::fromUtf8(text.data(), text.size());
}

// Most callbacks call this first to follow the NULL-in, NULL-out rule; with argc 0 it returns
// false.
bool anyNull(int argc, sqlite3_value **argv)
{
    for (int i = 0; i < argc; ++i) {
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL)
            return true;
    }
    return false;
}

void resultText(sqlite3_context *ctx, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because utf8 is destroyed when
    // this function returns.
    sqlite3_result_text(ctx, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

void resultError(sqlite3_context *ctx, const QString &message)
{
    const QByteArray utf8 = message.toUtf8();
    // The length is in bytes of the UTF-8 form; SQLite copies the message.
    sqlite3_result_error(ctx, utf8.constData(), int(utf8.size()));
}

// A datetime argument as serial days: numbers are serials already, text is
// read as a datetime literal. False for NULL and for text that is no date.
bool serialArg(sqlite3_context *ctx, sqlite3_value *value, double *serial)
{
    switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        *serial = sqlite3_value_double(value);
        return true;
    case SQLITE_TEXT: {
        // Read with the default style, unlike tsql_datetime, which passes its own.
        const auto parsed = serialFromText(stringOf(value));
        if (parsed) {
            *serial = *parsed;
            return true;
        }
        // The result is already set on every false return, so callers simply return; setting
        // another result would replace this error.
        resultError(ctx, QStringLiteral("Conversion failed when converting date and/or time "
                                        "from character string."));
        return false;
    }
    // Covers NULL and also BLOB, both of which give a NULL result rather than an error.
    default:
        sqlite3_result_null(ctx);
        return false;
    }
}

bool datePartArg(sqlite3_context *ctx, sqlite3_value *value, DatePart *part)
{
    // An unknown name sets the error itself, so callers stop on false without writing another
    // result.
    const auto parsed = datePartFromName(stringOf(value));
    if (!parsed) {
        resultError(ctx, QStringLiteral("Invalid datepart '%1'.").arg(stringOf(value)));
        return false;
    }
    *part = *parsed;
    return true;
}

void fnGetDate(sqlite3_context *ctx, int, sqlite3_value **)
{
    // The user data is the ServerClock passed to define. A null pointer or an empty clock falls
    // back to the local system time.
    const auto *clock = static_cast<const ServerClock *>(sqlite3_user_data(ctx));
    const QDateTime now = (clock && *clock) ? (*clock)() : QDateTime::currentDateTime();
    sqlite3_result_double(ctx, jl::serialdate::fromDateTime(now));
}

void fnJustTheDate(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    double serial = 0;
    // The floor drops the time of day, e.g. 45000.75 becomes 45000 (midnight); a negative serial
    // such as -0.25 floors to -1.
    if (serialArg(ctx, argv[0], &serial))
        sqlite3_result_double(ctx, std::floor(serial));
}

void fnJustTheTime(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    double serial = 0;
    // Only the fraction is kept, e.g. 45000.75 gives 0.75; for -0.25 the floor is -1, so the
    // result is 0.75, never negative.
    if (serialArg(ctx, argv[0], &serial))
        sqlite3_result_double(ctx, serial - std::floor(serial));
}

void fnNewId(sqlite3_context *ctx, int, sqlite3_value **)
{
    // A fresh random GUID in upper case, without braces.
    resultText(ctx, QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
}

void fnGetUniqueId(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    // An empty key means the text was not taken as a GUID, which is reported as an error rather
    // than NULL.
    const QString key = UniqueKeyFromGuidText(stringOf(argv[0]));
    if (key.isEmpty()) {
        resultError(ctx, QStringLiteral("fnqv_GetUniqueID needs a GUID."));
        return;
    }
    resultText(ctx, key);
}

void fnSoundex(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    resultText(ctx, soundex(stringOf(argv[0])));
}

void fnLen(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    // Trailing spaces are dropped first, as LEN ignores them. Characters are then counted on the
    // UTF-8 bytes by skipping continuation bytes (10xxxxxx). For example, 'é  ' is C3 A9 20 20:
    // trimming leaves two bytes, and A9 is a continuation byte, so the count is 1.
    const QByteArrayView text = textOf(argv[0]);
    qsizetype end = text.size();
    while (end > 0 && text[end - 1] == ' ')
        --end;
    qint64 count = 0;
    for (qsizetype i = 0; i < end; ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            ++count;
    }
    sqlite3_result_int64(ctx, count);
}

void fnCharIndex(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    const QString needle = stringOf(argv[0]);
    const QString haystack = stringOf(argv[1]);
    // The optional third argument is a 1-based start, and values below 1 count as 1.
    qint64 start = argc > 2 ? sqlite3_value_int64(argv[2]) : 1;
    if (start < 1)
        start = 1;
    // An empty needle, or a start past the end of the haystack (measured in UTF-16 units), gives 0
    // rather than a match.
    if (needle.isEmpty() || start > haystack.size()) {
        sqlite3_result_int64(ctx, 0);
        return;
    }
    // Case-insensitive search from the 0-based start. For example, CHARINDEX('b','abcb',3)
    // searches from index 2, finds index 3 and returns 4; no match returns 0.
    const qsizetype found = haystack.indexOf(needle, start - 1, Qt::CaseInsensitive);
    sqlite3_result_int64(ctx, found < 0 ? 0 : found + 1);
}

void fnUpper(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    resultText(ctx, stringOf(argv[0]).toUpper());
}

void fnLower(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    resultText(ctx, stringOf(argv[0]).toLower());
}

void fnRight(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    const qint64 n = sqlite3_value_int64(argv[1]);
    if (n < 0) {
        resultError(ctx, QStringLiteral("Invalid length parameter passed to the right function."));
        return;
    }
    // Works on code points, so a surrogate pair is never split. For RIGHT('abcde',2), take is 2
    // and copying starts at index 3, giving "de". An n larger than the length returns the whole
    // string.
    const QList<uint> cps = stringOf(argv[0]).toUcs4();
    const qsizetype take = std::min<qsizetype>(cps.size(), n);
    resultText(ctx, QString::fromUcs4(reinterpret_cast<const char32_t *>(cps.constData())
                                          + (cps.size() - take),
                                      take));
}

void fnRounding(sqlite3_context *ctx, sqlite3_value **argv, double (*op)(double))
{
    // Integers pass through unchanged and stay integers, which keeps large int64 values exact. For
    // example, tsql_ceiling(2) is 2, while tsql_ceiling(2.1) is 3.0 as a real. Text and blobs are
    // converted through sqlite3_value_double.
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_NULL:
        sqlite3_result_null(ctx);
        break;
    case SQLITE_INTEGER:
        sqlite3_result_int64(ctx, sqlite3_value_int64(argv[0]));
        break;
    default:
        sqlite3_result_double(ctx, op(sqlite3_value_double(argv[0])));
        break;
    }
}

void fnCeiling(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // A lambda without captures converts to the plain function pointer fnRounding expects.
    fnRounding(ctx, argv, [](double v) { return std::ceil(v); });
}

void fnFloor(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    fnRounding(ctx, argv, [](double v) { return std::floor(v); });
}

void fnDateDiff(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    DatePart part;
    double a = 0;
    double b = 0;
    // The checks run in order and stop at the first failure, which has already set the error or
    // NULL result.
    if (datePartArg(ctx, argv[0], &part) && serialArg(ctx, argv[1], &a)
        && serialArg(ctx, argv[2], &b))
        sqlite3_result_int64(ctx, dateDiff(part, a, b));
}

void fnDateAdd(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    DatePart part;
    double date = 0;
    if (!datePartArg(ctx, argv[0], &part) || !serialArg(ctx, argv[2], &date))
        return;
    // The server truncates a fractional number.
    const qint64 number = qint64(std::trunc(sqlite3_value_double(argv[1])));
    // For example, 2.9 becomes 2 and -2.9 becomes -2.
    sqlite3_result_double(ctx, dateAdd(part, number, date));
}

void fnDatePart(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    DatePart part;
    double date = 0;
    if (datePartArg(ctx, argv[0], &part) && serialArg(ctx, argv[1], &date))
        sqlite3_result_int(ctx, datePart(part, date));
}

// One instance per part is registered as YEAR, MONTH and DAY. A NULL argument gets its NULL result
// from serialArg.
template<DatePart Part>
void fnDateField(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    double date = 0;
    if (serialArg(ctx, argv[0], &date))
        sqlite3_result_int(ctx, datePart(Part, date));
}

void fnDateText(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    double serial = 0;
    if (!serialArg(ctx, argv[0], &serial))
        return;
    // A NULL width reads as 0 and yields empty text; only a negative width keeps the whole text.
    const int style = argc > 1 ? sqlite3_value_int(argv[1]) : 0;
    const int width = argc > 2 ? sqlite3_value_int(argv[2]) : -1;
    const auto text = dateText(serial, style);
    if (!text) {
        resultError(ctx, QStringLiteral("%1 is not a valid style number when converting from "
                                        "datetime to a character string.").arg(style));
        return;
    }
    // left(width) keeps at most width characters, e.g. width 5 keeps the first five.
    resultText(ctx, width >= 0 ? text->left(width) : *text);
}

void fnToDateTime(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_NULL:
        sqlite3_result_null(ctx);
        return;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        // Numbers are already serial days and are returned unchanged.
        sqlite3_result_double(ctx, sqlite3_value_double(argv[0]));
        return;
    default:
        break;
    }
    const int style = argc > 1 ? sqlite3_value_int(argv[1]) : 0;
    // Text and blobs are parsed with the given style, or style 0 for the one-argument form.
    const auto serial = serialFromText(stringOf(argv[0]), style);
    if (!serial) {
        resultError(ctx, QStringLiteral("Conversion failed when converting date and/or time "
                                        "from character string."));
        return;
    }
    sqlite3_result_double(ctx, *serial);
}

void fnToBit(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_NULL:
        sqlite3_result_null(ctx);
        return;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        // Any non-zero number is 1, e.g. 0.5 gives 1.
        sqlite3_result_int(ctx, sqlite3_value_double(argv[0]) != 0 ? 1 : 0);
        return;
    default:
        break;
    }
    // Text is trimmed and tried as a number first, so ' 2 ' gives 1 and '0.0' gives 0. Only then
    // are TRUE and FALSE accepted in any case; anything else is an error.
    const QString text = stringOf(argv[0]).trimmed();
    bool ok = false;
    const double number = text.toDouble(&ok);
    if (ok) {
        sqlite3_result_int(ctx, number != 0 ? 1 : 0);
    } else if (text.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0) {
        sqlite3_result_int(ctx, 1);
    } else if (text.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0) {
        sqlite3_result_int(ctx, 0);
    } else {
        resultError(ctx, QStringLiteral("Conversion failed when converting the varchar value "
                                        "'%1' to data type bit.").arg(text));
    }
}

// The last part of "db.dbo.[Name]", without brackets.
QString bareName(const QString &name)
{
    // Takes the part after the last dot and removes one pair of enclosing brackets, e.g.
    // "dbo.[Inmate]" gives "Inmate".
    QString last = name.section(QLatin1Char('.'), -1).trimmed();
    if (last.startsWith(QLatin1Char('[')) && last.endsWith(QLatin1Char(']')))
        last = last.mid(1, last.size() - 2);
    return last;
}

void fnColumnProperty(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    const auto *catalog = static_cast<const jl::schema::Catalog *>(sqlite3_user_data(ctx));
    // Only the PRECISION property is answered. Any NULL argument, a missing catalog, another
    // property, or an unknown table or column gives NULL.
    if (anyNull(argc, argv) || !catalog
        || stringOf(argv[2]).compare(QLatin1String("PRECISION"), Qt::CaseInsensitive) != 0) {
        sqlite3_result_null(ctx);
        return;
    }
    const jl::schema::Table *table = catalog->table(bareName(stringOf(argv[0])));
    const jl::schema::Column *column = table ? table->column(bareName(stringOf(argv[1])))
                                             : nullptr;
    if (!column) {
        sqlite3_result_null(ctx);
        return;
    }
    // Each column type maps to a fixed value, except Text, which reports the column's declared
    // width.
    switch (column->type) {
    case jl::schema::ColumnType::Text:
        sqlite3_result_int(ctx, column->width);
        break;
    case jl::schema::ColumnType::Integer:
        sqlite3_result_int(ctx, 10);
        break;
    case jl::schema::ColumnType::Float:
        sqlite3_result_int(ctx, 53);
        break;
    case jl::schema::ColumnType::Bit:
        sqlite3_result_int(ctx, 1);
        break;
    case jl::schema::ColumnType::DateTime:
        sqlite3_result_int(ctx, 23);
        break;
    case jl::schema::ColumnType::Memo:
    case jl::schema::ColumnType::Blob:
        sqlite3_result_int(ctx, -1);
        break;
    }
}

void deletePattern(void *p)
{
    // Destructor SQLite calls when it drops the cached pattern held as auxdata.
    delete static_cast<LikePattern *>(p);
}

void fnLike(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    // Registered as "like", this replaces the engine's LIKE. SQLite calls it as like(pattern,
    // text[, escape]), so the pattern is argv[0].
    const QByteArrayView patternText = textOf(argv[0]);
    char32_t escape = 0;
    if (argc > 2) {
        const QString esc = stringOf(argv[2]);
        if (esc.size() != 1) {
            resultError(ctx, QStringLiteral("The escape character must be one character."));
            return;
        }
        // Without an ESCAPE clause the escape stays 0.
        escape = esc.at(0).unicode();
    }
    // The compiled pattern is cached in auxdata slot 0 and reused across rows while both the
    // pattern text and the escape stay the same.
    auto *pattern = static_cast<LikePattern *>(sqlite3_get_auxdata(ctx, 0));
    if (!pattern || !pattern->sameAs(patternText, escape)) {
        pattern = new LikePattern(patternText, escape);
        sqlite3_set_auxdata(ctx, 0, pattern, deletePattern);
        // SQLite may drop the pattern at once; read it back before use.
        pattern = static_cast<LikePattern *>(sqlite3_get_auxdata(ctx, 0));
        if (!pattern) {
            // A pattern compiled for this one row only, used when SQLite kept no auxdata.
            const LikePattern local(patternText, escape);
            sqlite3_result_int(ctx, local.matches(textOf(argv[1])) ? 1 : 0);
            return;
        }
    }
    sqlite3_result_int(ctx, pattern->matches(textOf(argv[1])) ? 1 : 0);
}

int collateCaseInsensitive(void *, int n1, const void *s1, int n2, const void *s2)
{
    // Lengths are in bytes of UTF-8 text, since the collation is registered as SQLITE_UTF8. The
    // planner's prefix ranges compare in this collation.
    return compareCaseInsensitive(QByteArrayView(static_cast<const char *>(s1), n1),
                                  QByteArrayView(static_cast<const char *>(s2), n2));
}

using Function = void (*)(sqlite3_context *, int, sqlite3_value **);

// SQLITE_UTF8 is always added to the flags. The same name with a different argc installs a
// separate overload, as CHARINDEX does.
void define(sqlite3 *db, const char *name, int argc, Function fn, int flags, void *data = nullptr)
{
    const int rc = sqlite3_create_function_v2(db, name, argc, SQLITE_UTF8 | flags, data, fn,
                                              nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        throw EDatabaseError(QStringLiteral("The server function %1 cannot be installed: %2")
                                 .arg(QString::fromLatin1(name),
                                      QString::fromUtf8(sqlite3_errmsg(db))));
    }
}

} // namespace

void registerSqliteFunctions(sqlite3 *db, const ServerClock *clock)
{
    // Without an explicit catalog, COLUMNPROPERTY answers from the process-wide
    // Catalog::instance().
    registerSqliteFunctions(db, clock, &jl::schema::Catalog::instance());
}

void registerSqliteFunctions(sqlite3 *db, const ServerClock *clock,
                             const jl::schema::Catalog *catalog)
{
    if (!db)
        throw EDatabaseError(
            QStringLiteral("No database handle to install the server functions on."));
    // Deterministic lets the engine factor out repeated calls. Innocuous allows the function in
    // views and triggers when the schema is not trusted.
    constexpr int pure = SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    // Marked deterministic so the engine reads the clock once per statement, as
    // the server does, instead of once per row.
    define(db, "GETDATE", 0, fnGetDate, SQLITE_DETERMINISTIC, const_cast<ServerClock *>(clock));
    // Given no flags, so every call produces a new GUID, row by row.
    define(db, "NEWID", 0, fnNewId, 0);
    define(db, "JustTheDate", 1, fnJustTheDate, pure);
    define(db, "JustTheTime", 1, fnJustTheTime, pure);
    define(db, "fnqv_GetUniqueID", 1, fnGetUniqueId, pure);
    define(db, "SOUNDEX", 1, fnSoundex, pure);
    define(db, "LEN", 1, fnLen, pure);
    define(db, "CHARINDEX", 2, fnCharIndex, pure);
    define(db, "CHARINDEX", 3, fnCharIndex, pure);
    define(db, "UPPER", 1, fnUpper, pure);
    define(db, "LOWER", 1, fnLower, pure);
    define(db, "tsql_right", 2, fnRight, pure);
    define(db, "tsql_ceiling", 1, fnCeiling, pure);
    define(db, "tsql_floor", 1, fnFloor, pure);
    define(db, "DATEDIFF", 3, fnDateDiff, pure);
    define(db, "DATEADD", 3, fnDateAdd, pure);
    define(db, "DATEPART", 2, fnDatePart, pure);
    define(db, "YEAR", 1, fnDateField<DatePart::Year>, pure);
    define(db, "MONTH", 1, fnDateField<DatePart::Month>, pure);
    define(db, "DAY", 1, fnDateField<DatePart::Day>, pure);
    define(db, "tsql_datetext", 3, fnDateText, pure);
    define(db, "tsql_datetime", 1, fnToDateTime, pure);
    define(db, "tsql_datetime", 2, fnToDateTime, pure);
    define(db, "tsql_bit", 1, fnToBit, pure);
    define(db, "COLUMNPROPERTY", 3, fnColumnProperty, pure,
           const_cast<jl::schema::Catalog *>(catalog));
    define(db, "like", 2, fnLike, pure);
    define(db, "like", 3, fnLike, pure);
    // The password functions get the same clock, so they see the same time as GETDATE.
    jl::server::registerPasswordFunctions(db, clock);

    // No user data and no destructor are needed, because the comparison keeps no state.
    const int rc = sqlite3_create_collation_v2(db, "TSQL_CI", SQLITE_UTF8, nullptr,
                                               collateCaseInsensitive, nullptr);
    if (rc != SQLITE_OK) {
        throw EDatabaseError(QStringLiteral("The collation TSQL_CI cannot be installed: %1")
                                 .arg(QString::fromUtf8(sqlite3_errmsg(db))));
    }
}
