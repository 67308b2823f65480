// Prepared statements of a connection: what a statement leaves behind once it
// is handed back, and what the cache gives to a second user of the same text.

#include "db/connection/databasebackend.h"
#include "db/connection/qvsqldatabase.h"
#include "db/errors.h"
#include "support/tempdatabase.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using jl::db::Statement;
using jl::db::StatementHandle;

// Three rows; the third one's text is not JSON, so json(Doc) fails there.
const QStringList kRows = {
    "PRAGMA journal_mode=WAL",
    "CREATE TABLE Doc (Id INTEGER PRIMARY KEY, Body TEXT)",
    "INSERT INTO Doc VALUES (1, '[1]'), (2, '[2]'), (3, 'not json')",
};

int countOf(DatabaseBackend &backend)
{
    const auto count = backend.prepare(QStringLiteral("SELECT count(*) FROM Doc"));
    count->run();
    return count->next() ? int(count->integer(0)) : -1;
}

// A statement that read some rows and was then handed back (or failed) must
// not keep its read snapshot: a later statement of the same connection sees
// what another connection wrote meanwhile.
TEST(ConnectionStatement, AStatementHandedBackHoldsNoSnapshot)
{
    struct Case
    {
        const char *name;
        const char *sql;
        std::function<void(Statement &)> use;
    };
    const Case cases[] = {
        {"read to the end", "SELECT Id FROM Doc",
         [](Statement &s) { while (s.next()) {} }},
        {"dropped after the first row", "SELECT Id FROM Doc",
         [](Statement &s) { s.next(); }},
        {"failed on a later row", "SELECT json(Body) FROM Doc ORDER BY Id",
         [](Statement &s) { EXPECT_THROW(while (s.next()) {}, EDatabaseError); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempDatabase temp(kRows);
        auto reader = temp.connect();
        auto writer = temp.connect();
        DatabaseBackend &backend = reader->backend();
        {
            StatementHandle statement = backend.prepare(QString::fromLatin1(c.sql));
            statement->run();
            c.use(*statement);
            writer->execSql(QStringLiteral("INSERT INTO Doc VALUES (4, '[4]')"));
        }
        EXPECT_EQ(countOf(backend), 4);
    }
}

// While a statement is still open, the same text once more is a statement of
// its own: neither disturbs the rows of the other.
TEST(ConnectionStatement, TheSameTextTwiceAtOnceReadsTwoResults)
{
    TempDatabase temp(kRows);
    auto db = temp.connect();
    DatabaseBackend &backend = db->backend();
    const QString sql = QStringLiteral("SELECT Id FROM Doc WHERE Id >= ?1 ORDER BY Id");
    const auto first = backend.prepare(sql);
    first->bindInteger(1, 1);
    first->run();
    ASSERT_TRUE(first->next());
    EXPECT_EQ(first->integer(0), 1);
    {
        const auto second = backend.prepare(sql);
        second->bindInteger(1, 3);
        second->run();
        ASSERT_TRUE(second->next());
        EXPECT_EQ(second->integer(0), 3);
        EXPECT_FALSE(second->next());
    }
    QList<qint64> rest;
    while (first->next())
        rest << first->integer(0);
    EXPECT_EQ(rest, (QList<qint64>{2, 3}));
}

// A statement taken from the cache starts without the values its last user
// bound, and runs again from its first row.
TEST(ConnectionStatement, ACachedStatementForgetsItsParametersAndRows)
{
    TempDatabase temp(kRows);
    auto db = temp.connect();
    DatabaseBackend &backend = db->backend();
    const QString sql = QStringLiteral("SELECT ?1, Id FROM Doc ORDER BY Id");
    {
        const auto used = backend.prepare(sql);
        used->bindText(1, QStringLiteral("secret"));
        used->run();
        ASSERT_TRUE(used->next());
        EXPECT_EQ(used->text(0), "secret");
    }
    const auto again = backend.prepare(sql);
    again->run();
    ASSERT_TRUE(again->next());
    EXPECT_EQ(again->kind(0), jl::db::ValueKind::Null);
    EXPECT_EQ(again->integer(1), 1);
}

// A statement taken again keeps its compiled form and the values still bound
// to it, but what each use reads is what that use bound, and nothing else.
TEST(ConnectionStatement, EachUseReadsWhatItBound)
{
    TempDatabase temp(kRows);
    auto db = temp.connect();
    DatabaseBackend &backend = db->backend();
    const QString sql = QStringLiteral("SELECT ?1, ?2 FROM Doc WHERE Id = 1");
    const struct
    {
        QVariant first; // invalid: left unbound
        QVariant second;
        const char *expected;
    } uses[] = {
        {QStringLiteral("A"), 7, "A|7"},
        {QStringLiteral("A"), 7, "A|7"},
        {QStringLiteral("B"), 7, "B|7"},
        {QVariant(), 7, "null|7"},
        {QStringLiteral("B"), QVariant(), "B|null"},
        {QStringLiteral("B"), 7.5, "B|7.5"},
        {QByteArray("B"), 7.5, "B|7.5"},
    };
    for (const auto &use : uses) {
        const auto statement = backend.prepare(sql);
        const QVariant values[] = {use.first, use.second};
        for (int i = 0; i < 2; ++i) {
            if (values[i].isValid())
                statement->bind(i + 1, values[i]);
        }
        statement->run();
        ASSERT_TRUE(statement->next());
        QStringList read;
        for (int i = 0; i < 2; ++i) {
            read << (statement->kind(i) == jl::db::ValueKind::Null
                         ? QStringLiteral("null")
                         : QString::fromUtf8(statement->bytes(i).toByteArray()));
        }
        EXPECT_EQ(read.join('|'), QString::fromLatin1(use.expected));
    }
}

// A statement bound and run again with new values reads the new values,
// however far its last run was read.
TEST(ConnectionStatement, ARunStatementTakesNewValues)
{
    const struct
    {
        const char *name;
        std::function<void(Statement &)> read;
    } cases[] = {
        {"not read", [](Statement &) {}},
        {"first row read", [](Statement &s) { s.next(); }},
        {"read to the end", [](Statement &s) { while (s.next()) {} }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TempDatabase temp(kRows);
        auto db = temp.connect();
        const auto statement = db->backend().prepare(
            QStringLiteral("SELECT Id FROM Doc WHERE Id >= ?1 ORDER BY Id"));
        for (qint64 from : {1, 2, 2, 3}) {
            statement->bindInteger(1, from);
            statement->run();
            ASSERT_TRUE(statement->next());
            EXPECT_EQ(statement->integer(0), from);
            c.read(*statement);
        }
    }
}

// Null text and bytes are NULL in the database; empty ones are empty values.
TEST(ConnectionStatement, NullTextAndBytesAreBoundAsNull)
{
    const struct
    {
        const char *name;
        QVariant value;
        const char *expected;
    } cases[] = {
        {"null text", QVariant(QString()), "null"},
        {"empty text", QVariant(QStringLiteral("")), "text:"},
        {"null bytes", QVariant(QByteArray()), "null"},
        {"empty bytes", QVariant(QByteArray("")), "blob:"},
        {"text", QVariant(QStringLiteral("x")), "text:x"},
    };
    TempDatabase temp(kRows);
    auto db = temp.connect();
    db->execSql(QStringLiteral("CREATE TABLE Kept (V)"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        db->execSql(QStringLiteral("DELETE FROM Kept"));
        db->execSql(QStringLiteral("INSERT INTO Kept (V) VALUES (:V)"), {{"V", c.value}});
        const auto read = db->backend().prepare(QStringLiteral("SELECT typeof(V), V FROM Kept"));
        read->run();
        ASSERT_TRUE(read->next());
        const QString type = read->text(0);
        EXPECT_EQ(type == "null" ? type : type + ':' + read->text(1),
                  QString::fromLatin1(c.expected));
    }
}

// The values of a row as the engine stores them, and the program's forms of them.
TEST(ConnectionStatement, ValuesComeBackInTheEnginesKinds)
{
    TempDatabase temp(kRows);
    auto db = temp.connect();
    const auto row = db->backend().prepare(
        QStringLiteral("SELECT 7, 2.5, 'Zoë', x'00ff', NULL AS \"Quoted\""));
    row->run();
    ASSERT_TRUE(row->next());
    struct Expect
    {
        jl::db::ValueKind kind;
        QVariant value;
    };
    const Expect expected[] = {
        {jl::db::ValueKind::Integer, QVariant(qlonglong(7))},
        {jl::db::ValueKind::Real, QVariant(2.5)},
        {jl::db::ValueKind::Text, QVariant(QStringLiteral("Zoë"))},
        {jl::db::ValueKind::Blob, QVariant(QByteArray("\x00\xff", 2))},
        {jl::db::ValueKind::Null, QVariant(QMetaType::fromType<QString>())},
    };
    ASSERT_EQ(row->columnCount(), 5);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(row->kind(i), expected[i].kind);
        EXPECT_EQ(row->value(i), expected[i].value);
        EXPECT_EQ(row->value(i).metaType(), expected[i].value.metaType());
    }
    EXPECT_EQ(row->columnName(4), "Quoted");
    EXPECT_FALSE(row->next());
}

} // namespace
