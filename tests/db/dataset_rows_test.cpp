/*
 * Checks that a dataset over a table the schema does not describe reads back each kind of column
 * value the same way through the grid's valueAt and through the current row's fields. It also
 * checks this after each of a series of edits, cancels, posts, inserts and transaction rollbacks.
 * setup creates and fills Shelf, storedRows holds the values expected after opening, and shelf
 * declares four column types and a page size of two so the third row lies past the first fetch.
 * expectRows compares both read paths row by row, and a second test checks that
 * options().TrimVarChar decides whether short text keeps its trailing blanks.
 */
#include "db/connection/qvsqldatabase.h"
#include "db/dataset/qvmsquery.h"
#include "db/serialdate.h"
#include "support/tempdatabase.h"

#include <functional>

#include <gtest/gtest.h>

namespace {

// Each kind of value a row can hold, read back through the fields and through
// the grid's valueAt while rows are edited, posted, cancelled, inserted and
// rolled back. The schema knows none of these columns: LABEL, QTY, RATE, PHOTO
// and MIXED take the type of their first non-null value, the rest are declared.
enum Column { Key, Title, Label, Qty, Rate, Booked, Flag, Photo, Mixed, Remark, Columns };

// Stored in K1's BOOKED as serial days and expected back as this exact QDateTime.
const QDateTime kBooked(QDate(2026, 12, 1), QTime(9, 30));

QStringList setup()
{
    // Seventeen significant digits are enough to round-trip a double exactly, so the serial read
    // back converts to kBooked and not to a neighbouring instant.
    const QString serial = QString::number(jl::serialdate::fromDateTime(kBooked), 'g', 17);
    return {
        "CREATE TABLE Shelf (UNIQUEKEY TEXT PRIMARY KEY, TITLE TEXT, LABEL TEXT, QTY INTEGER, "
        "RATE REAL, BOOKED DATETIME, FLAG INTEGER, PHOTO BLOB, MIXED, REMARK TEXT)",
        "INSERT INTO Shelf VALUES ('K1', 'Alpha   ', NULL, NULL, NULL, " + serial
            + ", 1, NULL, NULL, 'memo  ')",
        "INSERT INTO Shelf VALUES ('K2', NULL, 'Zoë  ', 5, 2.5, NULL, 0, x'00FF20', 7, NULL)",
        "INSERT INTO Shelf VALUES ('K3', '   ', '', -9000000000000000, -0.125, 'soon', 2, x'', "
        "'x  ', '')",
    };
}

// Only nullness is compared for expected nulls in expectSame, so the QString type carried here
// never has to match the column's type.
QVariant null()
{
    return QVariant(QMetaType::fromType<QString>());
}

using Rows = QList<QVariantList>;

// Expected values in Column order after opening: trimming is on by default, so K1's TITLE and K2's
// LABEL lose their trailing blanks, while the Memo REMARK keeps them. The Bit FLAG reads 0 and 1
// as bool.
Rows storedRows()
{
    return {
        {"K1", "Alpha", null(), null(), null(), kBooked, true, null(), null(), "memo  "},
        {"K2", null(), "Zoë", qint64(5), 2.5, null(), false, QByteArray("\x00\xff\x20", 3),
         qint64(7), null()},
        // A flag other than 0 and 1 and a date that is not a number pass as they
        // are; text in a column typed by an earlier number keeps its blanks.
        {"K3", "", "", qint64(-9000000000000000), -0.125, "soon", qint64(2), QByteArray(), "x  ",
         ""},
    };
}

// With a page size of two, opening fetches K1 and K2 only, so every step that touches K3 or
// appends K4 also exercises fetching the rest.
std::unique_ptr<TQvMSQuery> shelf(TQvSQLDatabase &db)
{
    auto q = db.CreateDataSet();
    q->setObjectName("qryShelf");
    q->setSQLText("SELECT * FROM Shelf ORDER BY UNIQUEKEY");
    q->setFieldType("TITLE", FieldType::Text);
    q->setFieldType("BOOKED", FieldType::DateTime);
    q->setFieldType("FLAG", FieldType::Bit);
    q->setFieldType("REMARK", FieldType::Memo);
    q->setPageSize(2);
    return q;
}

// Beyond equality the meta types must match, so an int where qint64 is expected, or text where a
// QDateTime is expected, fails even if QVariant would convert one into the other.
void expectSame(const QVariant &actual, const QVariant &expected, const std::string &where)
{
    if (expected.isNull()) {
        EXPECT_TRUE(actual.isNull()) << where << ": " << actual.toString().toStdString();
        return;
    }
    EXPECT_EQ(actual.metaType(), expected.metaType()) << where;
    EXPECT_EQ(actual, expected) << where << ": " << actual.toString().toStdString();
}

void expectRows(TQvMSQuery &q, const Rows &expected, const std::string &step)
{
    // These are asserts, so a wrong row or field count stops the check before expected[r][c] is
    // indexed out of range.
    ASSERT_EQ(q.recordCount(), expected.size()) << step;
    ASSERT_EQ(q.fieldCount(), int(Columns)) << step;
    for (int r = 0; r < expected.size(); ++r) {
        for (int c = 0; c < Columns; ++c) {
            expectSame(q.valueAt(r, c), expected[r][c],
                       step + ", grid row " + std::to_string(r) + " column "
                           + q.fields(c).fieldName().toStdString());
        }
    }
    // The grid pass reads by position without moving the cursor, whereas this pass walks first to
    // eof through the fields, so both read paths are compared against the same expectation.
    int r = 0;
    for (q.first(); !q.eof(); q.next(), ++r) {
        for (int c = 0; c < Columns; ++c) {
            expectSame(q.fields(c).value(), expected[r][c],
                       step + ", field row " + std::to_string(r) + " column "
                           + q.fields(c).fieldName().toStdString());
        }
    }
    // Catches a walk that reaches eof before every expected row has been seen.
    EXPECT_EQ(r, expected.size()) << step;
}

TEST(DataSetRows, EveryKindOfValueReadsBackThroughEditsInsertsAndRollbacks)
{
    TempDatabase temp(setup());
    auto db = temp.connect();
    auto q = shelf(*db);
    q->open();

    // MIXED comes out Integer because, in key order, its first non-null value is K2's 7; K3's text
    // 'x  ' is still returned as text.
    const std::pair<Column, FieldType> types[] = {
        {Title, FieldType::Text}, {Label, FieldType::Text},      {Qty, FieldType::Integer},
        {Rate, FieldType::Float}, {Booked, FieldType::DateTime}, {Flag, FieldType::Bit},
        {Photo, FieldType::Blob}, {Mixed, FieldType::Integer},   {Remark, FieldType::Memo},
    };
    for (const auto &[column, type] : types) {
        EXPECT_EQ(q->fields(column).dataType(), type)
            << q->fields(column).fieldName().toStdString();
    }

    const QDateTime later(QDate(2027, 1, 2), QTime(18, 45));
    // act drives the dataset, and expect applies the same change to the expected rows so the
    // comparison after each step is cumulative.
    struct Step
    {
        const char *what;
        std::function<void(TQvMSQuery &)> act;
        std::function<void(Rows &)> expect; // how the rows change
    };
    const Step steps[] = {
        {"opened", [](TQvMSQuery &) {},
         [](Rows &) {
         }},
        {"edit cancelled",
         [](TQvMSQuery &q) {
             ASSERT_TRUE(q.locate("UNIQUEKEY", "K2"));
             q.edit();
             q.fieldByName("QTY").setValue(99);
             // While in Edit the grid already shows the pending value for the current row (row 1
             // is K2), and cancel must restore 5.
             EXPECT_EQ(q.valueAt(1, Qty), QVariant(qint64(99)));
             q.cancel();
         },
         [](Rows &) {
         }},
        {"edit posted",
         [](TQvMSQuery &q) {
             // K3 is the row past the first page of two.
             ASSERT_TRUE(q.locate("UNIQUEKEY", "K3"));
             q.edit();
             q.fieldByName("QTY").setValue(6);
             q.fieldByName("LABEL").setAsString("Six");
             q.fieldByName("FLAG").setAsBoolean(true);
             q.post();
         },
         [](Rows &rows) {
             rows[2][Qty] = qint64(6);
             rows[2][Label] = "Six";
             // Writing true through the Bit field replaces the stored 2, so the row now reads back
             // as bool.
             rows[2][Flag] = true;
         }},
        {"edit posted in a transaction rolled back",
         [&](TQvMSQuery &q) {
             // The expectation is left unchanged, so after the rollback the dataset must show K1's
             // BOOKED and TITLE as they were before the post.
             db->startTransaction();
             ASSERT_TRUE(q.locate("UNIQUEKEY", "K1"));
             q.edit();
             q.fieldByName("BOOKED").setAsDateTime(later);
             q.fieldByName("TITLE").clear();
             q.post();
             EXPECT_EQ(q.fieldByName("BOOKED").asDateTime(), later);
             db->rollback();
         },
         [](Rows &) {
         }},
        {"insert posted",
         [&](TQvMSQuery &q) {
             q.append();
             q.fieldByName("UNIQUEKEY").setAsString("K4");
             q.fieldByName("TITLE").setAsString("Four");
             q.fieldByName("QTY").setValue(4);
             q.fieldByName("BOOKED").setAsDateTime(later);
             q.fieldByName("FLAG").setAsBoolean(false);
             q.post();
         },
         [&](Rows &rows) {
             // K4 sorts last under ORDER BY UNIQUEKEY; the columns never set read back null.
             rows.append(
                 {"K4", "Four", null(), qint64(4), null(), later, false, null(), null(), null()});
         }},
        {"insert posted in a transaction rolled back",
         [&](TQvMSQuery &q) {
             // K5 is posted and then rolled back, so it must not appear in the rows that follow.
             db->startTransaction();
             q.append();
             q.fieldByName("UNIQUEKEY").setAsString("K5");
             q.post();
             db->rollback();
         },
         [](Rows &) {
         }},
        {"reopened",
         [](TQvMSQuery &q) {
             // Reopening reads everything from the database again, so this confirms that the
             // posted K3 and K4 changes were stored and that the rolled-back ones were not.
             q.close();
             q.open();
         },
         [](Rows &) {
         }},
    };
    Rows expected = storedRows();
    for (const Step &step : steps) {
        step.act(*q);
        step.expect(expected);
        // After every step, including the cancelled and rolled-back ones, the dataset must be back
        // in Browse.
        EXPECT_EQ(q->state(), DataSetState::Browse) << step.what;
        expectRows(*q, expected, step.what);
    }
}

TEST(DataSetRows, TextKeepsItsBlanksWhenTrimmingIsOff)
{
    TempDatabase temp(setup());
    auto db = temp.connect();
    // A fresh dataset is created on each pass because TrimVarChar is set before open.
    for (const bool trim : {true, false}) {
        auto q = shelf(*db);
        q->options().TrimVarChar = trim;
        q->open();
        EXPECT_EQ(q->fieldByName("TITLE").asString(), trim ? "Alpha" : "Alpha   ");
        EXPECT_EQ(q->fieldByName("REMARK").asString(), "memo  "); // long text never
        // Moves to K2, whose LABEL has two trailing blanks.
        q->next();
        EXPECT_EQ(q->fieldByName("LABEL").asString(), trim ? "Zoë" : "Zoë  ");
    }
}

} // namespace
