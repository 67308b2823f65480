// The search condition of a log view: values with line breaks or NUL, then a
// column sort, a refresh and another search, on a demo jail. Whatever is
// typed, the view never shows an entry outside its own dorm and log.

#include "core/jaillog/data/jaillogstatements.h"
#include "core/jaillog/main/logviewfilter.h"
#include "core/search/filterlist.h"
#include "core/search/filterliteral.h"
#include "core/search/stringfilter.h"
#include "admin/adminconnection.h"
#include "db/routines/datasetroutines.h"
#include "search_demo.h"
#include "search_fakes.h"
#include "search_jaillog_controls.h"
#include "support/printers.h"

#include <QSet>

#include <gtest/gtest.h>

namespace {

// One search of a view: the value typed into the field the search is about.
using Search = std::function<void(TQvCustomMSQuery &view, const QString &value)>;

Search onPage(int page, std::function<void(JailLogSearch &, const QString &)> type)
{
    return [=](TQvCustomMSQuery &view, const QString &value) {
        JailLogSearch s(&view);
        s.set.PageChanged(page, false);
        type(s, value);
        s.set.ExecuteSearch();
    };
}

// A list of one string filter on a column of the view.
Search ownList(const QString &column, std::function<void(TStringFilter &)> setUp)
{
    return [=](TQvCustomMSQuery &view, const QString &value) {
        TFilterList list;
        list.setDataSet(&view);
        auto *filter = list.Add(std::make_unique<TStringFilter>(column, QString()));
        setUp(*filter);
        filter->setFieldString(value);
        filter->setEnabled(true);
        list.ApplyFilter();
    };
}

struct NamedSearch
{
    const char *name;
    Search search;
};

// Every way a typed text reaches a condition.
const QList<NamedSearch> &textSearches()
{
    using Set = TJailLogFilterSet;
    static const QList<NamedSearch> searches = {
        {"inmate last name (sub-query, begins with)",
         onPage(Set::InmateNamePage,
                [](JailLogSearch &s, const QString &v) { s.edtInmLastName.shown = v; })},
        {"inmate last name by soundex",
         onPage(Set::InmateNamePage,
                [](JailLogSearch &s, const QString &v) {
                    s.edtInmLastName.shown = v;
                    s.ckInmSoundex.checked = true;
                })},
        {"nickname (sub-query)",
         onPage(Set::InmateNamePage,
                [](JailLogSearch &s, const QString &v) {
                    s.edtNickname.shown = v;
                    s.ckIncludeAKAs.checked = true;
                })},
        {"officer last name (sub-query)",
         onPage(Set::OfficerNamePage,
                [](JailLogSearch &s, const QString &v) { s.edtOffLastName.shown = v; })},
        {"log number (begins with)",
         onPage(Set::IDNumbersPage,
                [](JailLogSearch &s, const QString &v) { s.edtJailLogNo.shown = v; })},
        {"log code (exact)",
         onPage(Set::OccurrencePage,
                [](JailLogSearch &s, const QString &v) { s.wdlcLogCode.setKeyValue(v); })},
        {"narrative (format mask)",
         ownList("LOGENTRY", [](TStringFilter &f) { f.setFormatMask("%[VALUE]%"); })},
        {"log codes (multiple values)",
         ownList("LOGCODE", [](TStringFilter &f) { f.setMultipleValues(true); })},
    };
    return searches;
}

struct LineBreak
{
    const char *name;
    const char *text;
    int rotation;  // pairs each text search with another follow-up
};

void PrintTo(const LineBreak &lineBreak, std::ostream *os)
{
    *os << lineBreak.name;
}

class ConditionOnDemo : public SearchDemo
{
protected:
    void SetUp() override
    {
        SearchDemo::SetUp();
        useGermanWorkstation();
        const QStringList dorm = plain(
            "SELECT DOORMSCODE || ',' || FACICODE FROM JBLOG WHERE " + kActivity
            + " GROUP BY DOORMSCODE, FACICODE ORDER BY COUNT(*) DESC LIMIT 1");
        ASSERT_EQ(dorm.size(), 1);
        m_dorm = dorm.first().section(',', 0, 0);
        m_facility = dorm.first().section(',', 1);
        const QStringList scope = plain("SELECT JAILLOGNO FROM JBLOG WHERE " + kActivity
                                        + " AND " + dormCondition());
        m_scope = QSet<QString>(scope.begin(), scope.end());
        const int all = plain("SELECT JAILLOGNO FROM JBLOG").size();
        ASSERT_GT(m_scope.size(), 0);
        ASSERT_LT(m_scope.size(), all) << "the demo needs entries outside the view";
    }

    // The activity view of the officer's dorm, as the main window opens it.
    std::unique_ptr<TQvMSQuery> activityView()
    {
        auto view = db.CreateDataSet();
        view->setSQL(jl::jaillog::LogViewStatement(TJailLogKind::Activity));
        view->setMacro("UserFilter", jl::jaillog::ActivityUserFilter(m_facility, m_dorm, ""));
        return view;
    }

    QString dormCondition() const
    {
        return "DOORMSCODE = '" + m_dorm + "' AND FACICODE = '" + m_facility + "'";
    }

    // Plain SQL on the database file: no dialect, no filters.
    QStringList plain(const QString &sql) { return install.firstColumn(sql); }

    static QStringList rows(TQvCustomMSQuery &view)
    {
        QStringList entries;
        for (view.first(); !view.eof(); view.next())
            entries << view.fieldByName("JAILLOGNO").asString();
        return entries;
    }

    // The entries shown that lie outside the view's dorm and log.
    int outside(TQvCustomMSQuery &view)
    {
        int count = 0;
        for (const QString &entry : rows(view))
            count += m_scope.contains(entry) ? 0 : 1;
        return count;
    }

    static QString conditionLine(const TQvCustomMSQuery &view)
    {
        const QStringList lines = view.sql();
        return lines.value(lines.indexOf("WHERE") + 1);
    }

    // Every text search refuses the value with a message naming the fault,
    // and a view that showed rows goes on showing them.
    void expectEveryTextSearchRefuses(const QString &typed, const QString &fault)
    {
        auto view = activityView();
        textSearches()[4].search(*view, QString());
        const QStringList before = rows(*view);
        ASSERT_FALSE(before.isEmpty());
        for (const NamedSearch &search : textSearches()) {
            SCOPED_TRACE(search.name);
            try {
                search.search(*view, typed);
                ADD_FAILURE() << "the value was searched for";
            } catch (const EQvError &e) {
                EXPECT_TRUE(e.message().contains(fault)) << e.message().toStdString();
            }
            EXPECT_TRUE(view->active());
            EXPECT_TRUE(rows(*view) == before) << "the view changed";
            EXPECT_EQ(outside(*view), 0);
        }
    }

    static bool holdsRawBreak(const QString &text)
    {
        return text.contains('\r') || text.contains('\n') || text.contains(QChar(0));
    }

    const QString kActivity = "WatchLogFKey = '' AND (SupervisorLog = 0 OR SupervisorLog IS NULL)";
    QString m_dorm;
    QString m_facility;
    QSet<QString> m_scope;
};

// ---------------------------------------------------------------- line breaks

class LineBreakOnDemo : public ConditionOnDemo, public ::testing::WithParamInterface<LineBreak>
{
protected:
    // The searches that follow the typed break, one of each filter kind.
    QList<NamedSearch> followUps()
    {
        const QString logNo = plain("SELECT MAX(JAILLOGNO) FROM JBLOG WHERE " + kActivity
                                    + " AND " + dormCondition())
                                  .value(0);
        const QString name = plain("SELECT substr(MIN(b.LNAME), 1, 2) FROM JAILBOOK b JOIN "
                                   "JL_JB_XREF x ON x.BOOKNO = b.BOOKNO JOIN JBLOG l ON "
                                   "l.JAILLOGNO = x.JAILOGNO WHERE l.DOORMSCODE = '"
                                   + m_dorm + "'")
                                 .value(0);
        using Set = TJailLogFilterSet;
        return {
            {"high priority (boolean)",
             onPage(Set::OccurrencePage,
                    [](JailLogSearch &s, const QString &) {
                        s.ckHighPriorityEntry.checked = true;
                    })},
            {"entry date (date range)",
             onPage(Set::OccurrencePage,
                    [](JailLogSearch &s, const QString &) {
                        s.dtpEntryFromDate.value = QDate(2026, 12, 1);
                        s.dtpEntryToDate.value = QDate(2026, 12, 16);
                    })},
            {"entry time (time range)",
             onPage(Set::OccurrencePage,
                    [](JailLogSearch &s, const QString &) {
                        s.dtpEntryFromTime.value = QTime(8, 0);
                        s.dtpEntryToTime.value = QTime(20, 0);
                    })},
            {"log number (string)",
             onPage(Set::IDNumbersPage,
                    [=](JailLogSearch &s, const QString &) {
                        s.edtJailLogNo.shown = logNo.left(logNo.size() - 2);
                    })},
            {"inmate last name (sub-query)",
             onPage(Set::InmateNamePage,
                    [=](JailLogSearch &s, const QString &) { s.edtInmLastName.shown = name; })},
        };
    }
};

TEST_P(LineBreakOnDemo, SearchSortRefreshAndSearchAgainStayInTheView)
{
    const QString lineBreak = QString::fromLatin1(GetParam().text);
    // After the break, text that would widen the view if it became a line of
    // its own in front of the view's other conditions.
    const QString typed = "X" + lineBreak + "OR 1=1 OR 1=1 --";
    const QList<NamedSearch> next = followUps();
    const int offset = GetParam().rotation;

    for (int i = 0; i < textSearches().size(); ++i) {
        const NamedSearch &first = textSearches()[i];
        const NamedSearch &then = next[(i + offset) % next.size()];
        SCOPED_TRACE(std::string(first.name) + ", then " + then.name);

        auto view = activityView();
        first.search(*view, typed);
        EXPECT_FALSE(holdsRawBreak(conditionLine(*view))) << conditionLine(*view).toStdString();
        EXPECT_EQ(outside(*view), 0) << "search";

        SetDataSetOrder({view.get()}, "LOGCODE DESC");
        EXPECT_EQ(outside(*view), 0) << "sort";
        RefreshKeepingRow(*view);
        view->refresh();
        EXPECT_EQ(outside(*view), 0) << "refresh";

        then.search(*view, QString());
        const QStringList again = rows(*view);
        EXPECT_EQ(outside(*view), 0) << "search again";
        SetDataSetOrder({view.get()}, "DATE + TIME DESC");
        EXPECT_EQ(outside(*view), 0) << "sort again";

        // The same search on a view that never saw the break.
        auto fresh = activityView();
        then.search(*fresh, QString());
        SetDataSetOrder({fresh.get()}, "DATE + TIME DESC");
        const QStringList expected = rows(*fresh);
        EXPECT_FALSE(expected.isEmpty()) << "the follow-up finds nothing to compare";
        EXPECT_TRUE(rows(*view) == expected)
            << rows(*view).size() << " rows shown, " << expected.size() << " expected";
        QStringList sortedAgain = again;
        QStringList sortedExpected = expected;
        sortedAgain.sort();
        sortedExpected.sort();
        EXPECT_TRUE(sortedAgain == sortedExpected)
            << again.size() << " rows found, " << expected.size() << " expected";
    }
}

INSTANTIATE_TEST_SUITE_P(Breaks, LineBreakOnDemo,
                         ::testing::Values(LineBreak{"LF", "\n", 0}, LineBreak{"CR", "\r", 1},
                                           LineBreak{"CRLF", "\r\n", 2}),
                         [](const auto &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- the literal

struct LiteralCase
{
    const char *name;
    QString value;
    QString expected;
};

void PrintTo(const LiteralCase &c, std::ostream *os)
{
    *os << c.name;
}

class QuotedValue : public ::testing::TestWithParam<LiteralCase>
{};

TEST_P(QuotedValue, HoldsNoRawLineBreak)
{
    const QString literal = jl::search::quotedValue(GetParam().value);
    EXPECT_EQ(literal, GetParam().expected);
    EXPECT_FALSE(literal.contains('\r') || literal.contains('\n'));
}

INSTANTIATE_TEST_SUITE_P(
    Values, QuotedValue,
    ::testing::Values(LiteralCase{"Plain", "O'NEIL", "'O''NEIL'"},
                      LiteralCase{"Empty", "", "''"},
                      LiteralCase{"LF", "A\nB", "'A' + CHAR(10) + 'B'"},
                      LiteralCase{"CR", "A\rB", "'A' + CHAR(13) + 'B'"},
                      LiteralCase{"CRLF", "A'\r\nB", "'A''' + CHAR(13) + CHAR(10) + 'B'"},
                      // A literal first, so that "+" joins text and never adds numbers.
                      LiteralCase{"LeadingBreak", "\n'B", "'' + CHAR(10) + '''B'"},
                      LiteralCase{"OnlyBreaks", "\r\n", "'' + CHAR(13) + CHAR(10)"},
                      LiteralCase{"TrailingBreak", "A\n", "'A' + CHAR(10)"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(QuotedValueNul, IsRefused)
{
    for (const QString &value : {QString(QChar(0)), "A" + QString(QChar(0)) + "B"}) {
        try {
            jl::search::quotedValue(value);
            ADD_FAILURE() << "NUL passed";
        } catch (const EQvError &e) {
            EXPECT_TRUE(e.message().contains("NUL"));
        }
    }
}

// ---------------------------------------------------------------- what a break means

TEST_F(ConditionOnDemo, PastedLinesFindTheNarrativeThatHoldsThem)
{
    const QString mine = plain("SELECT MIN(JAILLOGNO) FROM JBLOG WHERE " + kActivity + " AND "
                               + dormCondition())
                             .value(0);
    const QString other = plain("SELECT MIN(JAILLOGNO) FROM JBLOG WHERE NOT (" + kActivity
                                + " AND " + dormCondition() + ")")
                              .value(0);
    ASSERT_FALSE(mine.isEmpty());
    ASSERT_FALSE(other.isEmpty());
    for (const QString &entry : {mine, other}) {
        install.connection().exec("UPDATE JBLOG SET LOGENTRY = 'Cell 4 quiet.' || char(13) || "
                                  "char(10) || 'Lights out.' WHERE JAILLOGNO = '" + entry + "'");
    }
    struct Case
    {
        QString typed;
        QStringList expected;
    };
    const QList<Case> cases = {
        {"quiet.\r\nLights", {mine}},
        {"Cell 4 quiet.\r\nLights out.", {mine}},
        {"quiet.\nLights", {}},  // the narrative holds CR LF
        {"quiet.\rLights", {}},
    };
    const NamedSearch &narrative = textSearches()[6];
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        auto view = activityView();
        narrative.search(*view, c.typed);
        EXPECT_EQ(rows(*view).join(','), c.expected.join(','));
    }
}

// ---------------------------------------------------------------- NUL

TEST_F(ConditionOnDemo, NulIsRefusedAndTheViewKeepsItsRows)
{
    expectEveryTextSearchRefuses("X" + QString(QChar(0)) + "Y", "NUL");
}

// A pasted page: 100,000 characters with a line break every 80 and quotes
// here and there. Up to the limit of breaks the text is searched as it
// stands, as is one line of 100,000 characters; beyond it every text search
// is refused plainly and the view keeps its rows.
TEST_F(ConditionOnDemo, APastedPageIsSearchedUpToTheLimitOfLineBreaks)
{
    const auto page = [](int lines) {
        QString text;
        for (int i = 0; i < lines; ++i)
            text += QString("O'BRIEN ") + QString(70, 'X') + "\r\n";
        return text;
    };
    const QString withinLimit = page(jl::search::MaxLineBreaks / 2);
    const QString hundredThousand = page(100000 / 80).left(100000);
    const QString oneLongLine = QString(100000, 'X');

    for (const NamedSearch &search : textSearches()) {
        SCOPED_TRACE(search.name);
        auto within = activityView();
        search.search(*within, withinLimit);
        EXPECT_FALSE(holdsRawBreak(conditionLine(*within)));
        EXPECT_EQ(outside(*within), 0);
        auto longLine = activityView();
        search.search(*longLine, oneLongLine);
        EXPECT_EQ(outside(*longLine), 0);
    }
    expectEveryTextSearchRefuses(hundredThousand, "line breaks");
}

} // namespace
