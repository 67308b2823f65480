#include "db/routines/stringroutines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string s(const QString &text)
{
    return text.toStdString();
}

std::vector<std::string> v(const QStringList &list)
{
    std::vector<std::string> result;
    for (const QString &item : list)
        result.push_back(item.toStdString());
    return result;
}

TEST(StringRoutines, SmallHelpers)
{
    EXPECT_EQ(s(AllTrim(QStringLiteral(" \t a b  "))), "a b");
    EXPECT_EQ(s(Replicate(QStringLiteral("ab"), 3)), "ababab");
    EXPECT_EQ(s(Replicate(QStringLiteral("ab"), 0)), "");
    EXPECT_EQ(s(Replicate(QStringLiteral("ab"), -2)), "");
    EXPECT_EQ(s(LeftStr(QStringLiteral("ABCDEF"), 3)), "ABC");
    EXPECT_EQ(s(LeftStr(QStringLiteral("AB"), 5)), "AB");
    EXPECT_EQ(s(LeftStr(QStringLiteral("AB"), -1)), "");
    EXPECT_EQ(s(UpperStr(QStringLiteral("aBc1"))), "ABC1");
}

TEST(StringRoutines, SpacesNeverEmpty)
{
    const struct
    {
        int count;
        const char *expected;
    } cases[] = {{3, "   "}, {1, " "}, {0, " "}, {-5, " "}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(s(Spaces(c.count)), c.expected);
    }
}

struct SplitCaseRow
{
    const char *text;
    const char *delimiters;
    SplitCase letterCase;
    bool trim;
    std::vector<std::string> expected;
};

TEST(StringRoutines, SplitText)
{
    const SplitCaseRow cases[] = {
        {"A,B,C", ",", SplitCase::Unchanged, false, {"A", "B", "C"}},
        {"A,B,", ",", SplitCase::Unchanged, false, {"A", "B"}},
        {"A,,B", ",", SplitCase::Unchanged, false, {"A", "", "B"}},
        {"A,,", ",", SplitCase::Unchanged, false, {"A", ""}},
        {",A", ",", SplitCase::Unchanged, false, {"", "A"}},
        {",", ",", SplitCase::Unchanged, false, {""}},
        {"", ",", SplitCase::Unchanged, false, {}},
        {"ABC", ",", SplitCase::Unchanged, false, {"ABC"}},
        {"a;b,c", ",;", SplitCase::Unchanged, false, {"a", "b", "c"}},
        {" a , b ", ",", SplitCase::Unchanged, false, {" a ", " b "}},
        {" a , b ", ",", SplitCase::Upper, true, {"A", "B"}},
        {"Ab,CD", ",", SplitCase::Lower, false, {"ab", "cd"}},
        // The text does not end with the delimiter, so the blank piece counts.
        {"A, ", ",", SplitCase::Unchanged, true, {"A", ""}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        QStringList list{QStringLiteral("left over")};
        const int count = SplitText(QString::fromLatin1(c.text),
                                    QString::fromLatin1(c.delimiters), list, c.letterCase,
                                    c.trim);
        EXPECT_EQ(v(list), c.expected);
        EXPECT_EQ(count, int(c.expected.size()));
    }
}

TEST(StringRoutines, JoinTextAddsSeparatorOnlyAfterNonEmptyResult)
{
    const struct
    {
        QStringList list;
        const char *expected;
    } cases[] = {
        {{}, ""},
        {{"A"}, "A"},
        {{"A", "B"}, "A, B"},
        {{"", "B"}, "B"},
        {{"", "", "B"}, "B"},
        {{"A", "", "B"}, "A, , B"},
        {{"A", ""}, "A, "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(s(JoinText(c.list, QStringLiteral(", "))), c.expected);
    }
}

struct TextCase
{
    const char *input;
    const char *expected;
};

TEST(StringRoutines, ToggleSortDirection)
{
    const TextCase cases[] = {
        {"LNAME", "LNAME DESC"},
        {"LNAME DESC", "LNAME ASC"},
        {"LNAME ASC", "LNAME DESC"},
        {"lname desc", "lname ASC"},
        {"lname Asc", "lname DESC"},
        {"DESCRIPTION", "DESCRIPTION DESC"},
        {"LNAMEDESC", "LNAMEDESC DESC"},
        {"UPPER(A + B) ASC", "UPPER(A + B) DESC"},
        {"", " DESC"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(s(ToggleSortDirection(QString::fromLatin1(c.input))), c.expected);
    }
}

TEST(StringRoutines, ReverseSortOrder)
{
    const TextCase cases[] = {
        {"LNAME, FNAME DESC", "LNAME DESC,FNAME ASC"},
        {" lname asc ", "LNAME DESC"},
        {"A,B", "A DESC,B DESC"},
        {"A DESC,B ASC,C", "A ASC,B DESC,C DESC"},
        {"", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(s(ReverseSortOrder(QString::fromLatin1(c.input))), c.expected);
    }
}

TEST(StringRoutines, StripSortDirection)
{
    const TextCase cases[] = {
        {"FNAME ASC", "FNAME"},
        {"FNAME desc", "FNAME"},
        {"FNAME", "FNAME"},
        {"DESCR", "DESCR"},
        {"A.DESCR DESC", "A.DESCR"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(s(StripSortDirection(QString::fromLatin1(c.input))), c.expected);
    }
}

TEST(StringRoutines, MergeSortFields)
{
    const struct
    {
        const char *primary;
        const char *secondary;
        const char *expected;
    } cases[] = {
        {"FNAME", "LNAME,FNAME ASC", "FNAME,LNAME"},
        {"LNAME DESC", "lname, fname desc", "LNAME DESC,FNAME DESC"},
        {"a asc", "b", "A ASC,B"},
        {"", "A, B", "A,B"},
        {"A, B", "", "A,B"},
        {"A", "AB", "A,AB"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.primary) + " | " + c.secondary);
        EXPECT_EQ(s(MergeSortFields(QString::fromLatin1(c.primary),
                                    QString::fromLatin1(c.secondary))),
                  c.expected);
    }
}

TEST(StringRoutines, FormatPersonName)
{
    const struct
    {
        const char *first;
        const char *middle;
        const char *last;
        int width;
        const char *title;
        const char *expected;
    } cases[] = {
        {"John", "", "Smith", 0, "", "Smith, John"},
        {"John", "Q", "Smith", 0, "", "Smith, John Q"},
        {"John", "Q", "Smith", 0, "Jr", "Smith Jr, John Q"},
        {" John ", " Q ", " Smith ", 0, " Jr ", "Smith Jr, John Q"},
        {"John", "  ", "Smith", 0, "   ", "Smith, John"},
        {"", "", "", 0, "", ","},
        {"John", "", "Smith", 15, "", "Smith, John    "},
        {"John", "Q", "Smith", 8, "", "Smith, J"},
        {"John", "Q", "Smith", 13, "", "Smith, John Q"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.last) + "/" + std::to_string(c.width));
        const QString name = FormatPersonName(QString::fromLatin1(c.first),
                                              QString::fromLatin1(c.middle),
                                              QString::fromLatin1(c.last), c.width,
                                              QString::fromLatin1(c.title));
        EXPECT_EQ(s(name), c.expected);
    }
}

// Captions and messages show a value as typed; only statement text encodes
// its line breaks.
TEST(QuotedText, QuotesForReadersNotForStatements)
{
    EXPECT_EQ(QuotedText(QStringLiteral("O'HARA")), QStringLiteral("'O''HARA'"));
    EXPECT_EQ(QuotedText(QString()), QStringLiteral("''"));
    EXPECT_EQ(QuotedText(QStringLiteral("A POD\nWEST")), QStringLiteral("'A POD\nWEST'"));
}

} // namespace
