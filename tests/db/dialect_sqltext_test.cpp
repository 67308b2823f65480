// The tokenizer and the statement-text helpers built on it.

#include "support/printers.h"
#include "db/dialect/sqltext.h"
#include "db/dialect/sqltokenizer.h"

#include <gtest/gtest.h>

namespace {

using jl::sql::TokenKind;

// Holds the kind and text of one token by value, so the expected tokens can be written as literals
// in the tables below.
struct Lexed
{
    TokenKind kind;
    QString text;
    bool operator==(const Lexed &o) const { return kind == o.kind && text == o.text; }
};

// Drops only whitespace tokens; comments stay. A token gives its text through t.text(text), so it
// must be handed the same string it was cut from, and toString() copies the piece so that Lexed
// owns it.
std::vector<Lexed> significantTokens(const QString &text)
{
    std::vector<Lexed> out;
    for (const auto &t : jl::sql::tokenize(text)) {
        if (t.kind != TokenKind::Whitespace)
            out.push_back({t.kind, t.text(text).toString()});
    }
    return out;
}

TEST(DialectTokenizer, GivesTheTextBackUnchanged)
{
    // Mixes doubled quotes, ]] escapes, a nested comment, CR LF, a parameter, a macro and
    // @@ROWCOUNT.
    const QString text = QStringLiteral(
        "SELECT N'x''y', [a]]b], \"c\"\"d\" /* /* nested */ */ --tail\r\n:P1 &M1 @@ROWCOUNT");
    QString joined;
    // Whitespace and comments are included, so the joined pieces must equal the input exactly,
    // which shows that tokens neither skip nor overlap characters.
    for (const auto &t : jl::sql::tokenize(text))
        joined += t.text(text);
    EXPECT_EQ(joined, text);
}

TEST(DialectTokenizer, EdgeCases)
{
    struct Case
    {
        const char *text;
        std::vector<Lexed> tokens;
    };
    const Case cases[] = {
        {"'it''s' 'a--b' '/*'",
         {{TokenKind::String, "'it''s'"}, {TokenKind::String, "'a--b'"},
          {TokenKind::String, "'/*'"}}},
        {"N'abc' n'x'", {{TokenKind::String, "N'abc'"}, {TokenKind::String, "n'x'"}}},
        {"[a]]b].[c d]", {{TokenKind::BracketName, "[a]]b]"}, {TokenKind::Dot, "."},
                          {TokenKind::BracketName, "[c d]"}}},
        {"x::int :Name :a_1", {{TokenKind::Word, "x"}, {TokenKind::Operator, "::"},
                               {TokenKind::Word, "int"}, {TokenKind::Parameter, ":Name"},
                               {TokenKind::Parameter, ":a_1"}}},
        {"a -- c 'x\nb", {{TokenKind::Word, "a"}, {TokenKind::LineComment, "-- c 'x"},
                          {TokenKind::Word, "b"}}},
        {"/* a /* b */ c */d", {{TokenKind::BlockComment, "/* a /* b */ c */"},
                                {TokenKind::Word, "d"}}},
        {"&UserFilter a&b", {{TokenKind::Macro, "&UserFilter"}, {TokenKind::Word, "a"},
                             {TokenKind::Macro, "&b"}}},
        {"1.5e3 .5 0x1F 12", {{TokenKind::Number, "1.5e3"}, {TokenKind::Number, ".5"},
                              {TokenKind::Number, "0x1F"}, {TokenKind::Number, "12"}}},
        {"#tmp ##LOCK @v @@ROWCOUNT", {{TokenKind::Word, "#tmp"}, {TokenKind::Word, "##LOCK"},
                                       {TokenKind::Variable, "@v"},
                                       {TokenKind::Variable, "@@ROWCOUNT"}}},
        {"a<>b!=c<=d>=e!<f||g", {{TokenKind::Word, "a"}, {TokenKind::Operator, "<>"},
                                 {TokenKind::Word, "b"}, {TokenKind::Operator, "!="},
                                 {TokenKind::Word, "c"}, {TokenKind::Operator, "<="},
                                 {TokenKind::Word, "d"}, {TokenKind::Operator, ">="},
                                 {TokenKind::Word, "e"}, {TokenKind::Operator, "!<"},
                                 {TokenKind::Word, "f"}, {TokenKind::Operator, "||"},
                                 {TokenKind::Word, "g"}}},
    };
    for (const Case &c : cases) {
        const auto tokens = significantTokens(QString::fromUtf8(c.text));
        // Checking the count first stops the index loop from reading past the shorter list.
        ASSERT_EQ(tokens.size(), c.tokens.size()) << c.text;
        for (size_t i = 0; i < tokens.size(); ++i) {
            EXPECT_EQ(tokens[i].kind, c.tokens[i].kind) << c.text << " token " << i;
            EXPECT_EQ(tokens[i].text, c.tokens[i].text) << c.text << " token " << i;
        }
    }
}

TEST(DialectTokenizer, MarksUnterminatedRuns)
{
    // Each opener without its closer swallows the rest of the text into one token flagged
    // unterminated.
    for (const char *text : {"'open", "[open", "\"open", "/* open"}) {
        const auto tokens = jl::sql::tokenize(QString::fromUtf8(text));
        ASSERT_EQ(tokens.size(), 1u) << text;
        EXPECT_TRUE(tokens[0].unterminated) << text;
    }
}

TEST(DialectTokenizer, UnquotesLiteralsAndNames)
{
    const QString text = QStringLiteral("N'it''s' [a]]b] \"c\"\"d\"");
    QStringList values;
    for (const auto &t : jl::sql::tokenize(text)) {
        if (t.kind != TokenKind::Whitespace)
            values << jl::sql::unquotedText(t, text);
    }
    // The N prefix and outer quotes are removed, and each doubled quote or ]] becomes one
    // character.
    EXPECT_EQ(values, (QStringList{QStringLiteral("it's"), QStringLiteral("a]b"),
                                   QStringLiteral("c\"d")}));
}

TEST(DialectSqlText, ParameterNamesInOrderOnce)
{
    // Only :Name tokens outside strings, comments and brackets count, and :: is not one. Names are
    // deduplicated regardless of case, keeping the first spelling in order of first use, so
    // facicode adds nothing after FACICODE.
    EXPECT_EQ(jl::sql::parameterNames(QStringLiteral(
                  "SELECT ':NotOne', x::int FROM t /* :Nor */ WHERE a = :FACICODE AND "
                  "b = :DormCode -- :NoComment\n AND c = :facicode AND [:x] = 1")),
              (QStringList{QStringLiteral("FACICODE"), QStringLiteral("DormCode")}));
}

// Decides whether a statement reads only or takes the write lock first.
TEST(DialectSqlText, TellsAQueryByItsFirstWord)
{
    // The first word after any comments must be SELECT on its own, in any case. SELECTED_ROWS and
    // SELECT_1 are other words, a leading parenthesis or an unterminated comment means no query,
    // and a SELECT inside a nested comment does not count.
    const struct
    {
        const char *statement;
        bool query;
    } cases[] = {
        {"SELECT 1", true},
        {"select\n* FROM x", true},
        {"  -- a comment\n  SELECT 1", true},
        {"/* a\ncomment */SELECT 1", true},
        {"/* nested /* comment */ still */ SELECT 1", true},
        {"/* nested /* comment */ SELECT */ UPDATE x SET y = 1", false},
        {"SELECT", true},
        {"SELECTED_ROWS()", false},
        {"SELECT_1", false},
        {"UPDATE x SET y = 1 -- SELECT", false},
        {"/* SELECT */ DELETE FROM x", false},
        {"-- SELECT", false},
        {"/* unterminated SELECT", false},
        {"(SELECT 1)", false},
        {"", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(jl::sql::isQuery(QString::fromUtf8(c.statement)), c.query) << c.statement;
}

TEST(DialectSqlText, ExpandsMacrosOutsideLiterals)
{
    const QHash<QString, QString> macros{
        {QStringLiteral("UserFilter"), QStringLiteral(" AND FACICODE = 'A&B'")},
    };
    // Macro names match regardless of case, and the replacement goes in verbatim with its leading
    // space, hence the double space. The &B inside its quoted literal stays as written.
    EXPECT_EQ(jl::sql::expandMacros(QStringLiteral("WHERE 1 = 1 &userfilter ORDER BY x"), macros),
              QStringLiteral("WHERE 1 = 1  AND FACICODE = 'A&B' ORDER BY x"));
    // Inside a string literal &UserFilter stays as it is; an unknown macro expands to nothing,
    // leaving the space before it.
    EXPECT_EQ(jl::sql::expandMacros(QStringLiteral("SELECT '&UserFilter' &Missing"), macros),
              QStringLiteral("SELECT '&UserFilter' "));
}

TEST(DialectSqlText, ReadsTheFinalTopLevelOrderBy)
{
    struct Case
    {
        const char *statement;
        const char *list;
    };
    // The list is trimmed and ends before a trailing comment or a semicolon. ORDER BY inside
    // parentheses, OVER (...), strings or comments is ignored, and after a UNION the final clause
    // belongs to the whole statement.
    const Case cases[] = {
        {"SELECT a FROM t ORDER BY EntryDateTime DESC", "EntryDateTime DESC"},
        {"SELECT a FROM t\nORDER BY\n  LNAME, FNAME  \n", "LNAME, FNAME"},
        {"SELECT a FROM (SELECT TOP 5 b FROM u ORDER BY b) x", ""},
        {"SELECT ROW_NUMBER() OVER (ORDER BY a) FROM t ORDER BY c", "c"},
        {"SELECT 'ORDER BY x' FROM t -- ORDER BY y", ""},
        {"SELECT a FROM t UNION SELECT b FROM u ORDER BY 1", "1"},
        {"SELECT a FROM t ORDER BY a; SELECT b FROM u", "a"},
        {"SELECT a FROM t order by a -- last", "a"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(jl::sql::orderByClause(QString::fromUtf8(c.statement)),
                  QString::fromUtf8(c.list))
            << c.statement;
}

TEST(DialectSqlText, RewritesTheFinalOrderBy)
{
    struct Case
    {
        const char *statement;
        const char *list;
        const char *result;
    };
    // The list is replaced in place, with a trailing comment kept after it, and an empty list
    // removes the keywords too. When there is no clause, one is added before a trailing line
    // comment, where it would otherwise be commented out; a subquery's ORDER BY is left alone.
    const Case cases[] = {
        {"SELECT a FROM t ORDER BY a", "LNAME DESC,FNAME ASC",
         "SELECT a FROM t ORDER BY LNAME DESC,FNAME ASC"},
        {"SELECT a FROM t ORDER BY a -- note", "b", "SELECT a FROM t ORDER BY b -- note"},
        {"SELECT a FROM t\nORDER BY a\n", "", "SELECT a FROM t\n"},
        {"SELECT a FROM t", "b", "SELECT a FROM t ORDER BY b"},
        {"SELECT a FROM t -- end", "b", "SELECT a FROM t ORDER BY b -- end"},
        {"SELECT a FROM (SELECT b FROM u ORDER BY b) x", "a",
         "SELECT a FROM (SELECT b FROM u ORDER BY b) x ORDER BY a"},
        {"SELECT a FROM t", "", "SELECT a FROM t"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(
            jl::sql::setOrderByClause(QString::fromUtf8(c.statement), QString::fromUtf8(c.list)),
            QString::fromUtf8(c.result))
            << c.statement;
    }
}

TEST(DialectSqlText, QuotesStrings)
{
    // Embedded quotes are doubled.
    EXPECT_EQ(jl::sql::quotedString(QStringLiteral("O'Brien")), QStringLiteral("'O''Brien'"));
    // A null string gives an empty literal.
    EXPECT_EQ(jl::sql::quotedString(QString()), QStringLiteral("''"));
    // A value's line breaks and NUL never reach the statement text itself.
    EXPECT_EQ(jl::sql::quotedString(QStringLiteral("a\r\nb'")),
              QStringLiteral("'a' + CHAR(13) + CHAR(10) + 'b'''"));
    // Control characters become CHAR() calls joined by +, as in 'a' + CHAR(13) + CHAR(10) + 'b'''
    // above.
    EXPECT_EQ(jl::sql::quotedString(QString(QChar(0))), QStringLiteral("'' + CHAR(0)"));
}

} // namespace
