/*
 * Checks the PostgreSQL backend's handling of values and statements. It covers how
 * numberParameters turns named and ? placeholders into $n, and how each kind of value comes back
 * from a column of its type. It also checks that text holding a NUL is refused, which kinds and
 * names result columns read with, and what rowsAffected and next() give when one prepared
 * statement is run again. The parameterized suites take their cases from tables of structs and
 * print and name each instance by its label. The value tests run on the vals table their fixture
 * creates.
 */
#include "backend_fixture.h"

#include "support/printers.h"

#include "db/backends/postgresql/pgplaceholders.h"
#include "db/dialect/sqldialect.h"
#include "db/errors.h"
#include "db/serialdate.h"

#include <QDateTime>

#include <limits>

namespace {

using jl::db::ValueKind;
using pgback::PgBackendTest;

// ------------------------------------------------------------ parameters

struct NumberingCase
{
    const char *label;
    const char *sql;
    // The expected text after numbering, compared as UTF-8 bytes.
    const char *numbered;
    // One entry per $n, in number order. It holds the name as first written, an empty QString for
    // a ?, or the digits for a $n already in the text.
    QStringList names;
};

// Prints only the label in failure output, not a dump of the whole struct.
void PrintTo(const NumberingCase &c, std::ostream *out)
{
    *out << c.label;
}

class ParameterNumbering : public ::testing::TestWithParam<NumberingCase>
{};

TEST_P(ParameterNumbering, NumbersEachNameOnceAndLeavesTextAlone)
{
    const NumberingCase &c = GetParam();
    const jl::pg::NumberedStatement numbered = jl::pg::numberParameters(QString::fromUtf8(c.sql));
    EXPECT_EQ(numbered.text, QByteArray(c.numbered));
    EXPECT_EQ(numbered.names, c.names);
}

// The cases show the rules. A name met again in any case, as :key after :Key, keeps its first
// number and its first spelling. Each ? gets a number of its own, and :: is a cast. Nothing inside
// quoted strings, quoted names, E'' strings, line comments, nested block comments or dollar quotes
// is touched. $1 and $2 already in the text keep their numbers and :x follows as $3. $0, $65536
// and $99999999999 stay as written and are not counted, so :x still gets $1.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParameterNumbering,
    ::testing::Values(
        NumberingCase{"SameNameSameNumber",
                      "SELECT a FROM t WHERE b = :Key OR c = :key AND d = :Other",
                      "SELECT a FROM t WHERE b = $1 OR c = $1 AND d = $2",
                      {"Key", "Other"}},
        NumberingCase{"Anonymous",
                      "INSERT INTO t VALUES (?, ?)",
                      "INSERT INTO t VALUES ($1, $2)",
                      {QString(), QString()}},
        NumberingCase{
            "CastIsNoParameter", "SELECT :A::int, x::text", "SELECT $1::int, x::text", {"A"}},
        NumberingCase{"InsideStringsAndNames",
                      "SELECT ':a', 'it''s :b', \":c\", E'\\':d', :e",
                      "SELECT ':a', 'it''s :b', "
                      "\":c\", E'\\':d', $1",
                      {"e"}},
        NumberingCase{"InsideComments",
                      "SELECT 1 -- :a ?\n/* :b /* ? */ :c */ + :d",
                      "SELECT 1 -- :a ?\n/* :b /* ? */ :c */ + $1",
                      {"d"}},
        NumberingCase{"DollarQuoted",
                      "SELECT $q$ :a ? $q$, $$?$$, :b",
                      "SELECT $q$ :a ? $q$, $$?$$, $1",
                      {"b"}},
        NumberingCase{
            "NumbersAlreadyThere", "SELECT $2, $1, :x", "SELECT $2, $1, $3", {"1", "2", "x"}},
        NumberingCase{"Unicode", "SELECT 'é中' || :Name", "SELECT 'é中' || $1", {"Name"}},
        // Numbers the server refuses stay as written, for its own error.
        NumberingCase{"NumbersOutOfRange",
                      "SELECT $0, $99999999999, $65536, :x",
                      "SELECT $0, $99999999999, $65536, $1",
                      {"x"}}),
    [](const auto &info) { return std::string(info.param.label); });

// ------------------------------------------------------------ values

// One value written into a column of its type and read back.
struct RoundTripCase
{
    const char *label;
    // The column of vals that the value is written to.
    const char *column;
    QVariant written;
    // The kind that select->kind(0) must report.
    ValueKind kind;
    QVariant read; // as Statement::value() gives it; invalid: the same as written
};

void PrintTo(const RoundTripCase &c, std::ostream *out)
{
    *out << c.label;
}

// Each test gets a vals table with one column per stored type. The serial id lets an insert name
// only the column under test, and the table then holds exactly one row.
class ValueRoundTrip : public PgBackendTest, public ::testing::WithParamInterface<RoundTripCase>
{
protected:
    void SetUp() override
    {
        PgBackendTest::SetUp();
        exec(QStringLiteral(
            "CREATE TABLE jaillog.vals (id serial PRIMARY KEY, t varchar(200), m text, "
            "i integer, b bigint, f double precision, flag smallint, dt timestamp(3), "
            "bin bytea)"));
    }
};

TEST_P(ValueRoundTrip, ReadsBackWhatWasWritten)
{
    const RoundTripCase &c = GetParam();
    const auto backend = open();
    const QString column = QString::fromLatin1(c.column);
    {
        auto insert = backend->prepare(
            QStringLiteral("INSERT INTO vals (%1) VALUES (:Value)").arg(column));
        // The single :Value placeholder is parameter 1 and keeps its name.
        ASSERT_EQ(insert->parameterCount(), 1);
        EXPECT_EQ(insert->parameterName(1), "Value");
        insert->bind(1, backend->dialect().toBackend(c.written));
        insert->run();
        EXPECT_EQ(insert->rowsAffected(), 1);
    }
    auto select = backend->prepare(QStringLiteral("SELECT %1 FROM vals").arg(column));
    select->run();
    ASSERT_TRUE(select->next());
    EXPECT_EQ(select->kind(0), c.kind);
    // An invalid read means the value must come back unchanged, as for BigIntMax.
    const QVariant expected = c.read.isValid() ? c.read : c.written;
    // A non-null datetime reads as a Real serial day. Converting it back with serialdate must give
    // the written moment to the millisecond that timestamp(3) keeps, for example 23:59:59.999 on
    // the last day of the year.
    if (c.written.metaType().id() == QMetaType::QDateTime && !c.written.isNull()) {
        EXPECT_EQ(jl::serialdate::toDateTime(select->real(0)), expected.toDateTime());
    } else if (expected.metaType().id() == QMetaType::Double) {
        EXPECT_EQ(select->real(0), expected.toDouble());
    } else {
        EXPECT_EQ(select->value(0), expected);
    }
    EXPECT_FALSE(select->next());
}

const QDateTime kMoment(QDate(2026, 12, 16), QTime(14, 5, 7, 123));

// Some values change on the way back. A null text and a null datetime both read as a null QString,
// and an empty string stays a non-null Text. -42 and true come back as qlonglong -42 and 1, and 42
// written into a varchar reads as the text "42".
INSTANTIATE_TEST_SUITE_P(
    Values, ValueRoundTrip,
    ::testing::Values(
        RoundTripCase{"NullText", "t", QVariant(QMetaType::fromType<QString>()), ValueKind::Null,
                      QVariant(QMetaType::fromType<QString>())},
        RoundTripCase{"EmptyTextIsNotNull", "t", QString(""), ValueKind::Text, QString("")},
        RoundTripCase{"Quotes", "t", QString("O'Brien \"x\"; DROP TABLE vals; --"),
                      ValueKind::Text, {}},
        RoundTripCase{"PlaceholderLookalikes", "m", QString(":Value ? $1 $$ '"), ValueKind::Text,
                      {}},
        RoundTripCase{"Unicode", "m", QString::fromUtf8("Ünïcødé 中文 😀"), ValueKind::Text, {}},
        RoundTripCase{"TrailingBlanksKept", "t", QString("ab  "), ValueKind::Text, {}},
        RoundTripCase{"Integer", "i", -42, ValueKind::Integer, QVariant(qlonglong(-42))},
        RoundTripCase{"IntegerIntoText", "t", 42, ValueKind::Text, QString("42")},
        RoundTripCase{"BigIntMax", "b", std::numeric_limits<qlonglong>::max(),
                      ValueKind::Integer, {}},
        RoundTripCase{"BigIntMin", "b", std::numeric_limits<qlonglong>::min(),
                      ValueKind::Integer, {}},
        RoundTripCase{"Double", "f", 0.1, ValueKind::Real, {}},
        RoundTripCase{"DoubleHuge", "f", -1.2345678901234567e300, ValueKind::Real, {}},
        RoundTripCase{"DoubleTiny", "f", 4.9e-324, ValueKind::Real, {}},
        RoundTripCase{"FlagTrue", "flag", true, ValueKind::Integer, QVariant(qlonglong(1))},
        RoundTripCase{"DateTimeMilliseconds", "dt", kMoment, ValueKind::Real, {}},
        RoundTripCase{"DateTimeLastMillisecond", "dt",
                      QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59, 999)), ValueKind::Real,
                      {}},
        RoundTripCase{"DateTimeBeforeEpoch", "dt", QDateTime(QDate(1899, 12, 30), QTime(8, 0)),
                      ValueKind::Real, {}},
        RoundTripCase{"NullDateTime", "dt", QVariant(QMetaType::fromType<QDateTime>()),
                      ValueKind::Null, QVariant(QMetaType::fromType<QString>())},
        RoundTripCase{"Bytes", "bin", QByteArray("\x00\x01\xff\x5c\x27 x", 7), ValueKind::Blob,
                      {}},
        RoundTripCase{"EmptyBytes", "bin", QByteArray(""), ValueKind::Blob, {}}),
    [](const auto &info) { return std::string(info.param.label); });

TEST_F(PgBackendTest, TextWithANulCharacterIsRefused)
{
    const auto backend = open();
    exec(QStringLiteral("CREATE TABLE jaillog.notes (t text)"));
    auto insert = backend->prepare(QStringLiteral("INSERT INTO notes (t) VALUES (:T)"));
    try {
        // QString::fromUtf8 with length 12 keeps the NUL between "before" (6 characters) and
        // "after" (5 characters). Either the bind or the run throws EEngineError naming NUL, and
        // no row is inserted.
        insert->bindText(1, QString::fromUtf8("before\0after", 12));
        insert->run();
        FAIL() << "a text with a NUL character was bound";
    } catch (const jl::db::EEngineError &error) {
        EXPECT_TRUE(error.message().contains("NUL")) << error.message().toStdString();
    }
    auto count = backend->prepare(QStringLiteral("SELECT count(*) FROM notes"));
    count->run();
    ASSERT_TRUE(count->next());
    EXPECT_EQ(count->integer(0), 0);
}

// Each type the server returns reads as the kind the dataset expects, under
// the name the schema gives the column.
TEST_F(PgBackendTest, ResultColumnsHaveTheirKindsAndTheSchemasNames)
{
    const auto backend = open();
    // Unquoted, numbertype comes back from the server in lower case, yet it must read as
    // NumberType. The quoted MixedCase keeps its case, and plain stays plain.
    auto select = backend->prepare(QStringLiteral(
        "SELECT 7::int2 AS numbertype, 8::int4 AS \"MixedCase\", 9::int8 AS plain, "
        "1.25::numeric AS n, 2.5::float4 AS f4, true AS yes, false AS no, "
        "'2026-01-02 03:04:05.678'::timestamp AS ts, '2026-01-02'::date AS d, "
        "'12:00:00'::time AS half, '\\x00ff'::bytea AS bin, 'x'::varchar AS v, "
        "NULL::integer AS nothing, 'infinity'::timestamp AS forever"));
    select->run();
    ASSERT_TRUE(select->next());

    struct Expected
    {
        const char *name;
        ValueKind kind;
        QVariant value;
    };
    // Integers and booleans read as Integer. numeric, float4 and the date and time types read as
    // Real serial days, and bytea reads as Blob. A time alone is a fraction of a day, so 12:00
    // gives 0.5. An infinite timestamp reads as the text infinity.
    const Expected expected[] = {
        {"NumberType", ValueKind::Integer, qlonglong(7)},
        {"MixedCase", ValueKind::Integer, qlonglong(8)},
        {"plain", ValueKind::Integer, qlonglong(9)},
        {"n", ValueKind::Real, 1.25},
        {"f4", ValueKind::Real, 2.5},
        {"yes", ValueKind::Integer, qlonglong(1)},
        {"no", ValueKind::Integer, qlonglong(0)},
        {"ts", ValueKind::Real,
         jl::serialdate::fromDateTime(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 678)))},
        {"d", ValueKind::Real, jl::serialdate::fromDate(QDate(2026, 1, 2))},
        {"half", ValueKind::Real, 0.5},
        {"bin", ValueKind::Blob, QByteArray("\x00\xff", 2)},
        {"v", ValueKind::Text, QString("x")},
        {"nothing", ValueKind::Null, QVariant(QMetaType::fromType<QString>())},
        {"forever", ValueKind::Text, QString("infinity")},
    };
    ASSERT_EQ(select->columnCount(), int(std::size(expected)));
    for (int c = 0; c < select->columnCount(); ++c) {
        const Expected &e = expected[c];
        SCOPED_TRACE(e.name);
        EXPECT_EQ(select->columnName(c), QString::fromLatin1(e.name));
        EXPECT_EQ(select->kind(c), e.kind);
        // Real columns are compared to within a few units in the last place, not exactly.
        if (e.kind == ValueKind::Real)
            EXPECT_DOUBLE_EQ(select->real(c), e.value.toDouble());
        else
            EXPECT_EQ(select->value(c), e.value);
    }
    EXPECT_FALSE(select->next());
}

TEST_F(PgBackendTest, RowsAffectedAndRowsAreThoseOfTheLastRun)
{
    const auto backend = open();
    // Table r holds k 1 to 5 with v 'v1' to 'v5'.
    exec(QStringLiteral("CREATE TABLE jaillog.r (k integer, v text);"
                        "INSERT INTO jaillog.r SELECT g, 'v' || g FROM generate_series(1, 5) g"));
    auto update = backend->prepare(QStringLiteral("UPDATE r SET v = :V WHERE k > :K"));
    update->bind(2, 2); // bound out of order and by position
    update->bind(1, QStringLiteral("changed"));
    update->run();
    // Parameter 2 is :K = 2 and parameter 1 is :V, so k 3, 4 and 5 change: 3 rows.
    EXPECT_EQ(update->rowsAffected(), 3);
    // Only :K is bound again. With k > 4 one row changes, k = 5, and :V is still 'changed'.
    update->bind(2, 4);
    update->run(); // the values stay bound between runs
    EXPECT_EQ(update->rowsAffected(), 1);

    auto select = backend->prepare(QStringLiteral("SELECT k FROM r WHERE v = ? ORDER BY k"));
    // After the updates, 'changed' is on k 3 to 5, 'v1' is on k 1 and 'none' is nowhere. Each run
    // starts the rows over, and next() stays false once they end.
    for (const auto &[value, rows] : {std::pair{QStringLiteral("changed"), 3},
                                      std::pair{QStringLiteral("v1"), 1},
                                      std::pair{QStringLiteral("none"), 0}}) {
        select->bind(1, value);
        select->run();
        int count = 0;
        while (select->next())
            ++count;
        EXPECT_EQ(count, rows) << value.toStdString();
        EXPECT_FALSE(select->next());
    }
    // hasTable finds the table r when asked for R. A table that does not exist gives false.
    EXPECT_TRUE(backend->hasTable(QStringLiteral("R")));
    EXPECT_FALSE(backend->hasTable(QStringLiteral("missing")));
}

} // namespace
