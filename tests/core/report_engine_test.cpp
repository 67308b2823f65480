/*
 * Checks how ReportEngine places bands on pages, using small definitions built in this file and no
 * real report content. numbered builds the rows, and band, definition and group put together the
 * bands around them. Each test runs layout() and then reads the result through placedBands,
 * pageCount and paintPage. expectInsidePages and detailRows are the shared checks: bands must stay
 * within the page body, and each page's detail rows come back in order. The cases cover page
 * counts, repeated and kept-together group headers, groups that force a new page, memos split over
 * pages, and cancelling the layout from its progress callback.
 */
#include "core/reports/reportengine.h"

#include <QPicture>
#include <QPainter>

#include <gtest/gtest.h>

// The engine alone, on definitions built here: where bands go, not what they say.
namespace {

// The page footer's height. It is taken off the page body to give the lowest point any other band
// may reach.
constexpr qreal kFooter = 30;
// The body of a Letter page between the margins, less the page footer.
const qreal kLimit = ReportPageGeometry().body().height() - kFooter;

// N is the row index and G is r / perGroup, so each run of perGroup consecutive rows forms one
// group. For example, with perGroup 5, rows 0 to 4 have G 0. NOTE is left empty.
ReportTable numbered(int rows, int perGroup)
{
    ReportTable table({QStringLiteral("N"), QStringLiteral("G"), QStringLiteral("NOTE")}, {});
    for (int r = 0; r < rows; ++r)
        table.appendRow({r, r / perGroup, QString()});
    return table;
}

// Each band shows its row's N in one field, at most 12 high so it fits inside the band.
ReportBand band(const QString &name, qreal height)
{
    ReportBand b;
    b.name = name;
    b.height = height;
    b.elements.append(ReportElement::field(
        QRectF(0, 0, 100, std::min<qreal>(height, 12)),
        [](const ReportScope &s) { return s.value(QStringLiteral("N")).toString(); }));
    return b;
}

// Page header 20, page footer kFooter, and no groups unless a test adds them.
ReportDefinition definition(const ReportTable *table, qreal detail)
{
    ReportDefinition def;
    def.table = table;
    def.pageHeader = band(QStringLiteral("PageHeader"), 20);
    def.detail = band(QStringLiteral("Detail"), detail);
    def.pageFooter = band(QStringLiteral("PageFooter"), kFooter);
    return def;
}

// Breaks whenever the G value changes from one row to the next.
ReportGroup group(qreal headerHeight)
{
    ReportGroup g;
    g.name = QStringLiteral("G");
    g.breakKey = [](const ReportScope &s) {
        return s.value(QStringLiteral("G")).toString();
    };
    g.headers.append(band(QStringLiteral("GroupHeader"), headerHeight));
    return g;
}

// Every band of every page lies between the top of the body and the footer,
// and bands of a page do not overlap.
void expectInsidePages(const ReportEngine &engine)
{
    // Each page starts from zero. The footer is skipped since it lies below kLimit by design. The
    // 1e-3 allows for sums of fractional heights such as 17.5.
    for (int page = 0; page < engine.pageCount(); ++page) {
        qreal bottom = 0;
        for (const auto &b : engine.placedBands(page)) {
            if (b.band == QLatin1String("PageFooter"))
                continue;
            EXPECT_GE(b.top + 1e-3, bottom) << "page " << page << " band " << b.band.toStdString();
            EXPECT_LE(b.top + b.height, kLimit + 1e-3)
                << "page " << page << " band " << b.band.toStdString();
            bottom = b.top + b.height;
        }
    }
}

// Rows of the detail bands placed on the page, in the order they were placed.
QList<int> detailRows(const ReportEngine &engine, int page)
{
    QList<int> rows;
    for (const auto &b : engine.placedBands(page)) {
        if (b.band == QLatin1String("Detail"))
            rows.append(b.row);
    }
    return rows;
}

TEST(ReportEngine, BreaksPagesBetweenBandsAndCountsThem)
{
    struct Case
    {
        int rows;
        qreal height;
    };
    const Case cases[] = {{1, 50}, {14, 50}, {15, 50}, {100, 50}, {7, 333}, {40, 17.5}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows << " rows of " << c.height);
        const ReportTable table = numbered(c.rows, 1000);
        ReportEngine engine(definition(&table, c.height));
        ASSERT_TRUE(engine.layout());
        // The first page has no page header; the others start below it.
        const int first = int(kLimit / c.height);
        const int other = int((kLimit - 20) / c.height);
        // Rows beyond the first page fill further pages of other rows each, rounded up. For
        // example, if first were 14 and other 13, 15 rows would give 1 + (1 + 12) / 13 = 2 pages.
        const int expected = c.rows <= first ? 1 : 1 + (c.rows - first + other - 1) / other;
        EXPECT_EQ(engine.pageCount(), expected);
        QList<int> all;
        for (int p = 0; p < engine.pageCount(); ++p)
            all += detailRows(engine, p);
        QList<int> wanted;
        for (int r = 0; r < c.rows; ++r)
            wanted.append(r);
        // Every row is placed once, in order, with none dropped or repeated over page breaks.
        EXPECT_EQ(all, wanted);
        expectInsidePages(engine);
    }
}

TEST(ReportEngine, RepeatsTheGroupHeaderOnEachPageTheGroupContinuesOn)
{
    // Rows 0 to 29 form group 0 and rows 30 to 59 form group 1. At 40 per row, each group runs
    // over more than one page.
    const ReportTable table = numbered(60, 30); // two groups, each longer than a page
    ReportDefinition def = definition(&table, 40);
    def.groups.append(group(24));
    ReportEngine engine(std::move(def));
    ASSERT_TRUE(engine.layout());
    // Every page after the first must open with the page header, then a group header, then a
    // detail row.
    ASSERT_GE(engine.pageCount(), 4);
    for (int page = 1; page < engine.pageCount(); ++page) {
        const auto bands = engine.placedBands(page);
        ASSERT_GE(bands.size(), 3);
        EXPECT_EQ(bands.at(0).band, QStringLiteral("PageHeader"));
        EXPECT_EQ(bands.at(1).band, QStringLiteral("GroupHeader")) << "page " << page;
        // The header repeated is the one of the group its next row belongs to.
        EXPECT_EQ(bands.at(1).row / 30, bands.at(2).row / 30);
    }
    expectInsidePages(engine);
}

TEST(ReportEngine, KeepsAGroupTogetherWhenItFitsOnAPage)
{
    // Groups of 5 rows of 45 and a header of 20: two fit on the first page,
    // and four rows of the third.
    const ReportTable table = numbered(20, 5);
    for (const bool keep : {true, false}) {
        SCOPED_TRACE(keep ? "kept together" : "not kept together");
        ReportDefinition def = definition(&table, 45);
        def.groups.append(group(20));
        def.groups[0].keepTogether = keep;
        ReportEngine engine(std::move(def));
        ASSERT_TRUE(engine.layout());
        for (int page = 0; page < engine.pageCount(); ++page) {
            const QList<int> rows = detailRows(engine, page);
            ASSERT_FALSE(rows.isEmpty());
            if (keep) {
                // Every group starts and ends on the same page.
                EXPECT_EQ(rows.first() % 5, 0) << "page " << page;
                EXPECT_EQ(rows.last() % 5, 4) << "page " << page;
            }
        }
        if (!keep) { // page 1 filled up to its bottom: the third group split
            EXPECT_NE(detailRows(engine, 0).last() % 5, 4);
        }
        expectInsidePages(engine);
    }
}

TEST(ReportEngine, NeverLeavesAGroupHeaderAloneAtThePageBottom)
{
    // Each group is longer than a page, so it cannot be kept whole; its header
    // must still come with its first row.
    const ReportTable table = numbered(60, 20);
    ReportDefinition def = definition(&table, 45);
    def.groups.append(group(30));
    ReportEngine engine(std::move(def));
    ASSERT_TRUE(engine.layout());
    for (int page = 0; page < engine.pageCount(); ++page) {
        const auto bands = engine.placedBands(page);
        for (int i = 0; i < bands.size(); ++i) {
            if (bands.at(i).band == QLatin1String("GroupHeader")) {
                // A group header must be followed on the same page by a detail row, never be the
                // page's last band.
                ASSERT_LT(i + 1, bands.size());
                EXPECT_EQ(bands.at(i + 1).band, QStringLiteral("Detail")) << "page " << page;
            }
        }
    }
}

TEST(ReportEngine, StartsANewPageForEachGroupAskingForIt)
{
    // Outer and inner groups both start pages; together they start one.
    ReportTable table({QStringLiteral("N"), QStringLiteral("W"), QStringLiteral("C")}, {});
    // The W key changes at rows 3 and 5, and the C key at rows 2 and 5. At row 5 both change, yet
    // only one page is started.
    const QList<std::pair<int, int>> keys = {{1, 1}, {1, 1}, {1, 2}, {2, 2}, {2, 2}, {3, 1}};
    for (int r = 0; r < keys.size(); ++r)
        table.appendRow({r, keys.at(r).first, keys.at(r).second});
    ReportDefinition def = definition(&table, 20);
    for (const char *field : {"W", "C"}) {
        ReportGroup g;
        g.name = QLatin1String(field);
        const QString name = g.name;
        // The name is captured by value, since the lambda is copied into the definition and
        // outlives this loop.
        g.breakKey = [name](const ReportScope &s) {
            return s.value(name).toString();
        };
        g.headers.append(band(g.name + QStringLiteral("Header"), 30));
        g.newPage = true;
        def.groups.append(g);
    }
    ReportEngine engine(std::move(def));
    ASSERT_TRUE(engine.layout());
    ASSERT_EQ(engine.pageCount(), 4);
    const QList<QList<int>> expected = {{0, 1}, {2}, {3, 4}, {5}};
    for (int page = 0; page < 4; ++page) {
        EXPECT_EQ(detailRows(engine, page), expected.at(page)) << "page " << page;
        QStringList names;
        for (const auto &b : engine.placedBands(page))
            names << b.band;
        // A new page: the page header, the outer group's header (again on
        // page 2, where the same watch goes on), then the new cell's.
        if (page > 0) {
            EXPECT_EQ(names.mid(0, 3), (QStringList{"PageHeader", "WHeader", "CHeader"}));
        }
    }
}

TEST(ReportEngine, SplitsALongMemoAcrossPagesAtLineBoundaries)
{
    ReportTable table({QStringLiteral("N"), QStringLiteral("NOTE")}, {});
    // Three notes of 100,000 characters: words with spaces, one word with no break, and non-Latin
    // text.
    const QString words = QStringLiteral("narrative ").repeated(10000);           // 100,000
    const QString noSpace = QStringLiteral("x").repeated(100000);                 // one word
    const QString mixed = QStringLiteral("Заключённый αβγ 囚犯 ").repeated(5000); // non-Latin
    for (const QString &note : {words, noSpace, mixed})
        table.appendRow({table.rowCount(), note});
    ReportDefinition def = definition(&table, 40);
    def.detail.elements.append(
        ReportElement::label(QRectF(0, 0, 40, 12), QStringLiteral("Entry:")));
    def.detail.elements.append(
        ReportElement::memo(QRectF(40, 12, 400, 12), [](const ReportScope &s) {
            return s.value(QStringLiteral("NOTE")).toString();
        }));
    // The label and the memo's first line fit in 28. The rest of the memo makes the band grow and
    // split.
    def.detail.height = 28;
    ReportEngine engine(std::move(def));
    ASSERT_TRUE(engine.layout());
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        int next = 0;
        int count = 0;
        int pages = 0;
        for (int page = 0; page < engine.pageCount(); ++page) {
            for (const auto &b : engine.placedBands(page)) {
                if (b.band != QLatin1String("Detail") || b.row != row)
                    continue;
                // On each page, a row's part starts at the line where its previous part stopped.
                EXPECT_EQ(b.lineFrom, next) << "lines continue where they stopped";
                next = b.lineTo;
                count = b.lineCount;
                ++pages;
            }
        }
        // The last part ends at the memo's total line count. The row spans more than five pages
        // and more than 100 lines.
        EXPECT_EQ(next, count);
        EXPECT_GT(pages, 5);
        EXPECT_GT(count, 100);
    }
    expectInsidePages(engine);

    // What is painted stays inside the page's body.
    for (int page = 0; page < engine.pageCount(); ++page) {
        QPicture picture;
        QPainter painter(&picture);
        // Layout units are points (1/72 inch), scaled to the picture's logical DPI.
        const qreal scale = picture.logicalDpiX() / 72.0;
        painter.scale(scale, scale);
        engine.paintPage(painter, page);
        painter.end();
        const QRectF bounds = QRectF(picture.boundingRect());
        const QRectF body = ReportPageGeometry().body();
        EXPECT_GE(bounds.left(), -1) << "page " << page;
        EXPECT_GE(bounds.top(), -1) << "page " << page;
        // Every painted mark must fit within the page body, with one unit of slack on each side.
        EXPECT_LE(bounds.right(), body.width() * scale + 1) << "page " << page;
        EXPECT_LE(bounds.bottom(), body.height() * scale + 1) << "page " << page;
    }
}

TEST(ReportEngine, ProgressCanCancelTheLayout)
{
    const ReportTable table = numbered(1000, 10);
    ReportEngine engine(definition(&table, 20));
    int calls = 0;
    // The callback is given the rows done and the total, and returns false to stop. On the third
    // call ++calls gives 3, 3 < 3 is false, and layout returns false.
    EXPECT_FALSE(engine.layout([&](int done, int total) {
        EXPECT_EQ(total, 1000);
        EXPECT_LE(done, total);
        return ++calls < 3;
    }));
    // A cancelled layout leaves the engine not laid out, and a second layout runs from the
    // beginning.
    EXPECT_FALSE(engine.isLaidOut());
    EXPECT_EQ(calls, 3);
    int last = -1;
    // The callback always returns true, since done is never negative. It records the last value
    // reported, which must be the full 1000.
    EXPECT_TRUE(engine.layout([&](int done, int) { return (last = done) >= 0; }));
    EXPECT_EQ(last, 1000);
    EXPECT_GT(engine.pageCount(), 1);
}

} // namespace
