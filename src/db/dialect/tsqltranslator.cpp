#include "tsqltranslator.h"

#include "sqltokenizer.h"

#include "db/errors.h"
#include "db/schema/catalog.h"
#include "db/serialdate.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <vector>

namespace jl::dialect {

namespace {

using jl::sql::Token;
using jl::sql::TokenKind;

// What an expression yields, as far as the text tells.
enum class ValueType : unsigned char { Unknown, Text, Number, DateTime };

struct NamePart
{
    QStringView raw;            // as written, quotes included
    TokenKind kind = TokenKind::Word;
};

// One element of a statement: a token, a dotted name, a parenthesised group
// or text the translation put in.
struct Node
{
    enum Kind : unsigned char { Tok, Name, Group, Raw };

    Kind kind = Tok;
    TokenKind tok = TokenKind::Other;
    bool removed = false;
    bool done = false;                 // group already translated
    ValueType type = ValueType::Unknown;
    QStringView view;                  // source text of a token
    QString text;                      // replacement; used when not null
    QString serial;                    // a date-shaped literal as a serial day
    std::array<NamePart, 4> parts{};
    unsigned char partCount = 0;
    unsigned short kw = 0;             // keyword index of a one-word name, 0 for none
    std::vector<Node> kids;            // group content

    bool isTrivia() const
    {
        return kind == Tok
               && (tok == TokenKind::Whitespace || tok == TokenKind::LineComment
                   || tok == TokenKind::BlockComment);
    }
    bool significant() const { return !removed && !isTrivia(); }
};

Node rawNode(const QString &text, ValueType type = ValueType::Unknown)
{
    Node n;
    n.kind = Node::Raw;
    n.text = text;
    n.type = type;
    return n;
}

QString partText(const NamePart &part)
{
    if (part.kind == TokenKind::Word)
        return part.raw.toString();
    Token t;
    t.kind = part.kind;
    t.pos = 0;
    t.len = part.raw.size();
    return jl::sql::unquotedText(t, part.raw);
}

// Every word the translation looks for, upper case and sorted; index 0 is
// "no keyword". Names get their index once, so keyword tests are cheap.
std::vector<QLatin1String> makeKeywordTable()
{
    // Every word that a rule tests for must be listed here.
    std::vector<QLatin1String> words = {
        QLatin1String("ABS"), QLatin1String("ALL"), QLatin1String("ALTER"), QLatin1String("AND"),
        QLatin1String("ANY"), QLatin1String("APPLY"), QLatin1String("APP_NAME"),
        QLatin1String("AS"), QLatin1String("AVG"), QLatin1String("BETWEEN"),
        QLatin1String("BIGINT"), QLatin1String("BINARY_CHECKSUM"), QLatin1String("BIT"),
        QLatin1String("BULK"), QLatin1String("BY"), QLatin1String("CASE"), QLatin1String("CAST"),
        QLatin1String("CEILING"), QLatin1String("CHANGES"), QLatin1String("CHAR"),
        QLatin1String("CHARINDEX"), QLatin1String("CHECKSUM"), QLatin1String("CHOOSE"),
        QLatin1String("COALESCE"), QLatin1String("COLUMNPROPERTY"), QLatin1String("CONCAT"),
        QLatin1String("CONTAINS"), QLatin1String("CONTAINSTABLE"), QLatin1String("CONVERT"),
        QLatin1String("COUNT"), QLatin1String("CREATE"), QLatin1String("CROSS"),
        QLatin1String("CURRENT_TIMESTAMP"), QLatin1String("DATABASEPROPERTYEX"),
        QLatin1String("DATE"), QLatin1String("DATEADD"), QLatin1String("DATEDIFF"),
        QLatin1String("DATEFROMPARTS"), QLatin1String("DATENAME"), QLatin1String("DATEPART"),
        QLatin1String("DATETIME"), QLatin1String("DAY"), QLatin1String("DB_ID"),
        QLatin1String("DB_NAME"), QLatin1String("DECIMAL"), QLatin1String("DECLARE"),
        QLatin1String("DELETE"), QLatin1String("DIFFERENCE"), QLatin1String("DISTINCT"),
        QLatin1String("DROP"), QLatin1String("ELSE"), QLatin1String("EOMONTH"),
        QLatin1String("ESCAPE"), QLatin1String("EXCEPT"), QLatin1String("EXEC"),
        QLatin1String("EXECUTE"), QLatin1String("EXISTS"), QLatin1String("FASTFIRSTROW"),
        QLatin1String("FLOAT"), QLatin1String("FLOOR"), QLatin1String("FNQV_GETUNIQUEID"),
        QLatin1String("FORMAT"), QLatin1String("FREETEXT"), QLatin1String("FREETEXTTABLE"),
        QLatin1String("FROM"), QLatin1String("GETDATE"), QLatin1String("GETUTCDATE"),
        QLatin1String("GOTO"), QLatin1String("HASHBYTES"), QLatin1String("HAVING"),
        QLatin1String("HOLDLOCK"), QLatin1String("HOST_NAME"), QLatin1String("IDENTITY"),
        QLatin1String("IDENTITY_INSERT"), QLatin1String("IDENT_CURRENT"), QLatin1String("IFNULL"),
        QLatin1String("IN"), QLatin1String("INFORMATION_SCHEMA"), QLatin1String("INSERT"),
        QLatin1String("INT"), QLatin1String("INTEGER"), QLatin1String("INTERSECT"),
        QLatin1String("INTO"), QLatin1String("IS"), QLatin1String("ISDATE"),
        QLatin1String("ISNULL"), QLatin1String("ISNUMERIC"), QLatin1String("JOIN"),
        QLatin1String("JUSTTHEDATE"), QLatin1String("JUSTTHETIME"), QLatin1String("LEFT"),
        QLatin1String("LEN"), QLatin1String("LIKE"), QLatin1String("LOWER"),
        QLatin1String("LTRIM"), QLatin1String("MERGE"), QLatin1String("MONEY"),
        QLatin1String("MONTH"), QLatin1String("NCHAR"), QLatin1String("NEWID"),
        QLatin1String("NEWSEQUENTIALID"), QLatin1String("NOEXPAND"), QLatin1String("NOLOCK"),
        QLatin1String("NOT"), QLatin1String("NOWAIT"), QLatin1String("NTEXT"),
        QLatin1String("NULL"), QLatin1String("NUMERIC"), QLatin1String("NVARCHAR"),
        QLatin1String("OBJECT_ID"), QLatin1String("OBJECT_NAME"), QLatin1String("ON"),
        QLatin1String("OPENDATASOURCE"), QLatin1String("OPENQUERY"), QLatin1String("OPENROWSET"),
        QLatin1String("OPENXML"), QLatin1String("OPTION"), QLatin1String("OR"),
        QLatin1String("ORDER"), QLatin1String("OUTER"), QLatin1String("OUTPUT"),
        QLatin1String("PAGLOCK"), QLatin1String("PARSE"), QLatin1String("PATINDEX"),
        QLatin1String("PERCENT"), QLatin1String("PIVOT"), QLatin1String("QUOTENAME"),
        QLatin1String("RAISERROR"), QLatin1String("READCOMMITTED"), QLatin1String("READPAST"),
        QLatin1String("READTEXT"), QLatin1String("READUNCOMMITTED"), QLatin1String("REAL"),
        QLatin1String("REPEATABLEREAD"), QLatin1String("REPLACE"), QLatin1String("REPLICATE"),
        QLatin1String("RETURN"), QLatin1String("RIGHT"), QLatin1String("ROUND"),
        QLatin1String("ROWLOCK"), QLatin1String("RTRIM"), QLatin1String("SCOPE_IDENTITY"),
        QLatin1String("SELECT"), QLatin1String("SERIALIZABLE"), QLatin1String("SERVERPROPERTY"),
        QLatin1String("SET"), QLatin1String("SMALLDATETIME"), QLatin1String("SMALLINT"),
        QLatin1String("SMALLMONEY"), QLatin1String("SOME"), QLatin1String("SOUNDEX"),
        QLatin1String("SPACE"), QLatin1String("STR"), QLatin1String("STRING_AGG"),
        QLatin1String("STRING_SPLIT"), QLatin1String("STUFF"), QLatin1String("SUBSTR"),
        QLatin1String("SUBSTRING"), QLatin1String("SUM"), QLatin1String("SUSER_NAME"),
        QLatin1String("SUSER_SNAME"), QLatin1String("SYSDATETIME"),
        QLatin1String("SYSDATETIMEOFFSET"), QLatin1String("SYSNAME"),
        QLatin1String("SYSUTCDATETIME"), QLatin1String("TABLOCK"), QLatin1String("TABLOCKX"),
        QLatin1String("TEXT"), QLatin1String("THEN"), QLatin1String("TIES"), QLatin1String("TIME"),
        QLatin1String("TINYINT"), QLatin1String("TOP"), QLatin1String("TRY_CAST"),
        QLatin1String("TRY_CONVERT"), QLatin1String("TRY_PARSE"), QLatin1String("TSQL_BIT"),
        QLatin1String("TSQL_DATETEXT"), QLatin1String("TSQL_DATETIME"),
        QLatin1String("TSQL_RIGHT"), QLatin1String("UNION"), QLatin1String("UNIQUEIDENTIFIER"),
        QLatin1String("UNPIVOT"), QLatin1String("UPDATE"), QLatin1String("UPDATETEXT"),
        QLatin1String("UPDLOCK"), QLatin1String("UPPER"), QLatin1String("USER_NAME"),
        QLatin1String("VALUES"), QLatin1String("VARCHAR"), QLatin1String("WAITFOR"),
        QLatin1String("WHEN"), QLatin1String("WHERE"), QLatin1String("WITH"),
        QLatin1String("WRITETEXT"), QLatin1String("XLOCK"), QLatin1String("YEAR")
    };
    std::sort(words.begin(), words.end());
    words.insert(words.begin(), QLatin1String(""));
    return words;
}

const std::vector<QLatin1String> kKeywords = makeKeywordTable();

const std::vector<QLatin1String> &keywordTable()
{
    return kKeywords;
}

// Compares an identifier with an upper-case ASCII word, ignoring case.
int compareWord(QStringView text, QLatin1String word)
{
    const qsizetype n = std::min(text.size(), word.size());
    for (qsizetype i = 0; i < n; ++i) {
        char16_t a = text[i].unicode();
        if (a >= 'a' && a <= 'z')
            a = char16_t(a - 32);
        const char16_t b = char16_t(static_cast<unsigned char>(word.data()[i]));
        if (a != b)
            return a < b ? -1 : 1;
    }
    return text.size() == word.size() ? 0 : (text.size() < word.size() ? -1 : 1);
}

// Open-addressed table over the keywords, hashed on their upper-case letters.
constexpr size_t kKeywordSlots = 1024;

size_t keywordHash(QStringView word, bool *ascii)
{
    size_t h = 2166136261u;
    for (const QChar qc : word) {
        char16_t c = qc.unicode();
        if (c >= 0x80) {
            *ascii = false;
            return 0;
        }
        if (c >= 'a' && c <= 'z')
            c = char16_t(c - 32);
        h = (h ^ c) * 16777619u;
    }
    *ascii = true;
    return h;
}

const std::vector<unsigned short> &keywordBuckets()
{
    static const std::vector<unsigned short> buckets = [] {
        std::vector<unsigned short> table(kKeywordSlots, 0);
        for (size_t i = 1; i < kKeywords.size(); ++i) {
            bool ascii = true;
            size_t h = keywordHash(QString(kKeywords[i]), &ascii) % kKeywordSlots;
            while (table[h] != 0)
                h = (h + 1) % kKeywordSlots;
            table[h] = static_cast<unsigned short>(i);
        }
        return table;
    }();
    return buckets;
}

unsigned short keywordIndex(QStringView word)
{
    if (word.size() > 24)
        return 0;
    bool ascii = true;
    size_t h = keywordHash(word, &ascii) % kKeywordSlots;
    if (!ascii)
        return 0;
    const std::vector<unsigned short> &buckets = keywordBuckets();
    while (buckets[h] != 0) {
        if (compareWord(word, kKeywords[buckets[h]]) == 0)
            return buckets[h];
        h = (h + 1) % kKeywordSlots;
    }
    return 0;
}

unsigned short keywordIndex(QLatin1String word)
{
    const std::vector<QLatin1String> &table = keywordTable();
    const auto it = std::lower_bound(table.begin() + 1, table.end(), word);
    return (it != table.end() && *it == word) ? static_cast<unsigned short>(it - table.begin())
                                               : 0;
}

// Indexes of the keywords the rules test for.
namespace Kw {
const unsigned short All = keywordIndex(QLatin1String("ALL"));
const unsigned short Any = keywordIndex(QLatin1String("ANY"));
const unsigned short Apply = keywordIndex(QLatin1String("APPLY"));
const unsigned short As = keywordIndex(QLatin1String("AS"));
const unsigned short Case = keywordIndex(QLatin1String("CASE"));
const unsigned short Cross = keywordIndex(QLatin1String("CROSS"));
const unsigned short CurrentTimestamp = keywordIndex(QLatin1String("CURRENT_TIMESTAMP"));
const unsigned short Delete = keywordIndex(QLatin1String("DELETE"));
const unsigned short Distinct = keywordIndex(QLatin1String("DISTINCT"));
const unsigned short Escape = keywordIndex(QLatin1String("ESCAPE"));
const unsigned short Except = keywordIndex(QLatin1String("EXCEPT"));
const unsigned short From = keywordIndex(QLatin1String("FROM"));
const unsigned short Insert = keywordIndex(QLatin1String("INSERT"));
const unsigned short Intersect = keywordIndex(QLatin1String("INTERSECT"));
const unsigned short Into = keywordIndex(QLatin1String("INTO"));
const unsigned short Like = keywordIndex(QLatin1String("LIKE"));
const unsigned short Not = keywordIndex(QLatin1String("NOT"));
const unsigned short Null = keywordIndex(QLatin1String("NULL"));
const unsigned short On = keywordIndex(QLatin1String("ON"));
const unsigned short Option = keywordIndex(QLatin1String("OPTION"));
const unsigned short Order = keywordIndex(QLatin1String("ORDER"));
const unsigned short Outer = keywordIndex(QLatin1String("OUTER"));
const unsigned short Percent = keywordIndex(QLatin1String("PERCENT"));
const unsigned short Select = keywordIndex(QLatin1String("SELECT"));
const unsigned short Some = keywordIndex(QLatin1String("SOME"));
const unsigned short Then = keywordIndex(QLatin1String("THEN"));
const unsigned short Ties = keywordIndex(QLatin1String("TIES"));
const unsigned short Top = keywordIndex(QLatin1String("TOP"));
const unsigned short Union = keywordIndex(QLatin1String("UNION"));
const unsigned short Update = keywordIndex(QLatin1String("UPDATE"));
const unsigned short Values = keywordIndex(QLatin1String("VALUES"));
const unsigned short With = keywordIndex(QLatin1String("WITH"));
} // namespace Kw

// Keywords are ASCII; comparing lengths first keeps the many misses cheap.
bool sameWord(QStringView text, QLatin1String word)
{
    if (text.size() != word.size())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char16_t a = text[i].unicode();
        char16_t b = char16_t(static_cast<unsigned char>(word.data()[i]));
        if (a >= 'a' && a <= 'z')
            a = char16_t(a - 32);
        if (b >= 'a' && b <= 'z')
            b = char16_t(b - 32);
        if (a != b)
            return false;
    }
    return true;
}

bool partIs(const NamePart &part, QLatin1String word)
{
    if (part.kind == TokenKind::Word)
        return sameWord(part.raw, word);
    return sameWord(partText(part), word);
}

bool isKeyword(const Node &n, QLatin1String word)
{
    return n.kw != 0 && n.kind == Node::Name && !n.removed && kKeywords[n.kw] == word;
}

bool isKw(const Node &n, unsigned short keyword)
{
    return n.kw == keyword && keyword != 0 && n.kind == Node::Name && !n.removed;
}

void setKeyword(Node &n)
{
    n.kw = (n.partCount == 1 && n.parts[0].kind == TokenKind::Word)
               ? keywordIndex(n.parts[0].raw)
               : 0;
}

bool isPlainWord(const Node &n)
{
    return n.kind == Node::Name && n.partCount == 1 && n.parts[0].kind == TokenKind::Word
           && n.text.isNull();
}

bool isOperator(const Node &n, QLatin1String op)
{
    return n.kind == Node::Tok && !n.removed && n.tok == TokenKind::Operator
           && (n.text.isNull() ? n.view == op : n.text == op);
}

// A one-word name, keyword or not, spelled as the word in any letter case.
bool isWord(const Node &n, QLatin1String word)
{
    return n.kind == Node::Name && !n.removed && n.partCount == 1
           && n.parts[0].kind == TokenKind::Word && sameWord(n.parts[0].raw, word);
}

bool isSimpleSqliteIdentifier(QStringView s)
{
    if (s.isEmpty())
        return false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        const bool ok = c.isLetter() || c == QLatin1Char('_') || (i > 0 && c.isDigit());
        if (!ok)
            return false;
    }
    return true;
}

QString quoteName(const QString &name)
{
    QString result = name;
    result.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + result + QLatin1Char('"');
}

// A set of keywords as flags by keyword index.
std::vector<signed char> wordSet(const QLatin1String *words, size_t count)
{
    std::vector<signed char> set(keywordTable().size(), 0);
    for (size_t i = 0; i < count; ++i)
        set[keywordIndex(words[i])] = 1;
    set[0] = 0;
    return set;
}

bool inWordSet(const Node &n, const std::vector<signed char> &set)
{
    return n.kw != 0 && n.kind == Node::Name && n.text.isNull() && set[n.kw] != 0;
}

// Words that cannot end an operand, so a '+' after them is a sign.
bool isClauseKeyword(const Node &n)
{
    static const QLatin1String words[] = {
        QLatin1String("SELECT"), QLatin1String("WHERE"), QLatin1String("AND"), QLatin1String("OR"),
        QLatin1String("NOT"), QLatin1String("WHEN"), QLatin1String("THEN"), QLatin1String("ELSE"),
        QLatin1String("ON"), QLatin1String("BY"), QLatin1String("IN"), QLatin1String("LIKE"),
        QLatin1String("BETWEEN"), QLatin1String("IS"), QLatin1String("SET"),
        QLatin1String("VALUES"), QLatin1String("TOP"), QLatin1String("DISTINCT"),
        QLatin1String("CASE"), QLatin1String("HAVING"), QLatin1String("RETURN"),
        QLatin1String("AS"), QLatin1String("FROM"), QLatin1String("JOIN"), QLatin1String("UNION"),
        QLatin1String("ALL"), QLatin1String("ANY"), QLatin1String("SOME"), QLatin1String("EXISTS"),
        QLatin1String("ESCAPE"),
    };
    static const std::vector<signed char> set = wordSet(words, std::size(words));
    return inWordSet(n, set);
}

bool isHintWord(const Node &n)
{
    static const QLatin1String words[] = {
        QLatin1String("NOLOCK"), QLatin1String("READUNCOMMITTED"), QLatin1String("READCOMMITTED"),
        QLatin1String("READPAST"), QLatin1String("REPEATABLEREAD"), QLatin1String("SERIALIZABLE"),
        QLatin1String("HOLDLOCK"), QLatin1String("UPDLOCK"), QLatin1String("ROWLOCK"),
        QLatin1String("PAGLOCK"), QLatin1String("TABLOCK"), QLatin1String("TABLOCKX"),
        QLatin1String("XLOCK"), QLatin1String("NOWAIT"), QLatin1String("NOEXPAND"),
        QLatin1String("FASTFIRSTROW"),
    };
    static const std::vector<signed char> set = wordSet(words, std::size(words));
    return inWordSet(n, set);
}

bool isHintGroup(const Node &group)
{
    if (group.kind != Node::Group)
        return false;
    bool any = false;
    for (const Node &k : group.kids) {
        if (!k.significant())
            continue;
        if (k.kind == Node::Tok && k.tok == TokenKind::Comma)
            continue;
        if (!isHintWord(k))
            return false;
        any = true;
    }
    return any;
}

// The canonical datepart names the registered date functions take.
QString canonicalDatePart(const QString &word)
{
    static const char *const table[][2] = {
        {"YEAR", "year"}, {"YY", "year"}, {"YYYY", "year"},
        {"QUARTER", "quarter"}, {"QQ", "quarter"}, {"Q", "quarter"},
        {"MONTH", "month"}, {"MM", "month"}, {"M", "month"},
        {"DAYOFYEAR", "dayofyear"}, {"DY", "dayofyear"}, {"Y", "dayofyear"},
        {"DAY", "day"}, {"DD", "day"}, {"D", "day"},
        {"WEEK", "week"}, {"WK", "week"}, {"WW", "week"},
        {"WEEKDAY", "weekday"}, {"DW", "weekday"}, {"W", "weekday"},
        {"HOUR", "hour"}, {"HH", "hour"},
        {"MINUTE", "minute"}, {"MI", "minute"}, {"N", "minute"},
        {"SECOND", "second"}, {"SS", "second"}, {"S", "second"},
        {"MILLISECOND", "millisecond"}, {"MS", "millisecond"},
    };
    for (const auto &row : table) {
        if (word.compare(QLatin1String(row[0]), Qt::CaseInsensitive) == 0)
            return QLatin1String(row[1]);
    }
    return {};
}

enum class FnKind {
    Keep,
    Rename,
    IsNull,
    DatePart,
    Convert,
    Cast,
    ColumnProperty,
    Left,
    Right,
    Concat,
    Unsupported,
};

struct FnInfo
{
    QLatin1String name;
    FnKind kind;
    ValueType type;
    const char *replacement;
};

const FnInfo *functionInfoOf(unsigned short keyword)
{
    static const FnInfo table[] = {
        {QLatin1String("GETDATE"), FnKind::Keep, ValueType::DateTime, nullptr},
        {QLatin1String("NEWID"), FnKind::Keep, ValueType::Text, nullptr},
        {QLatin1String("SOUNDEX"), FnKind::Keep, ValueType::Text, nullptr},
        {QLatin1String("LEN"), FnKind::Keep, ValueType::Number, nullptr},
        {QLatin1String("YEAR"), FnKind::Keep, ValueType::Number, nullptr},
        {QLatin1String("MONTH"), FnKind::Keep, ValueType::Number, nullptr},
        {QLatin1String("DAY"), FnKind::Keep, ValueType::Number, nullptr},
        {QLatin1String("JUSTTHEDATE"), FnKind::Keep, ValueType::DateTime, nullptr},
        {QLatin1String("JUSTTHETIME"), FnKind::Keep, ValueType::DateTime, nullptr},
        {QLatin1String("FNQV_GETUNIQUEID"), FnKind::Keep, ValueType::Text, nullptr},
        {QLatin1String("CHARINDEX"), FnKind::Keep, ValueType::Number, nullptr},
        {QLatin1String("UPPER"), FnKind::Keep, ValueType::Text, nullptr},
        {QLatin1String("LOWER"), FnKind::Keep, ValueType::Text, nullptr},
        {QLatin1String("LTRIM"), FnKind::Keep, ValueType::Text, nullptr},
        {QLatin1String("RTRIM"), FnKind::Keep, ValueType::Text, nullptr},
        {QLatin1String("SUBSTRING"), FnKind::Keep, ValueType::Text, nullptr},
        {QLatin1String("REPLACE"), FnKind::Keep, ValueType::Text, nullptr},
        {QLatin1String("ABS"), FnKind::Keep, ValueType::Number, nullptr},
        {QLatin1String("ROUND"), FnKind::Keep, ValueType::Number, nullptr},
        {QLatin1String("COUNT"), FnKind::Keep, ValueType::Number, nullptr},
        {QLatin1String("SUM"), FnKind::Keep, ValueType::Number, nullptr},
        {QLatin1String("AVG"), FnKind::Keep, ValueType::Number, nullptr},
        {QLatin1String("DATEDIFF"), FnKind::DatePart, ValueType::Number, nullptr},
        {QLatin1String("DATEADD"), FnKind::DatePart, ValueType::DateTime, nullptr},
        {QLatin1String("DATEPART"), FnKind::DatePart, ValueType::Number, nullptr},
        {QLatin1String("ISNULL"), FnKind::IsNull, ValueType::Unknown, "ifnull"},
        {QLatin1String("CONVERT"), FnKind::Convert, ValueType::Unknown, nullptr},
        {QLatin1String("CAST"), FnKind::Cast, ValueType::Unknown, nullptr},
        {QLatin1String("COLUMNPROPERTY"), FnKind::ColumnProperty, ValueType::Number, nullptr},
        {QLatin1String("LEFT"), FnKind::Left, ValueType::Text, "substr"},
        {QLatin1String("RIGHT"), FnKind::Right, ValueType::Text, "tsql_right"},
        {QLatin1String("CONCAT"), FnKind::Concat, ValueType::Text, nullptr},
        {QLatin1String("CEILING"), FnKind::Rename, ValueType::Number, "tsql_ceiling"},
        {QLatin1String("FLOOR"), FnKind::Rename, ValueType::Number, "tsql_floor"},
        {QLatin1String("GETUTCDATE"), FnKind::Unsupported, ValueType::Unknown, nullptr},
        {QLatin1String("SYSDATETIME"), FnKind::Unsupported, ValueType::Unknown, nullptr},
        {QLatin1String("SYSUTCDATETIME"), FnKind::Unsupported, ValueType::Unknown, nullptr},
        {QLatin1String("SYSDATETIMEOFFSET"), FnKind::Unsupported, ValueType::Unknown, nullptr},
        {QLatin1String("DATENAME"), FnKind::Unsupported, ValueType::Unknown, nullptr},
        {QLatin1String("EOMONTH"), FnKind::Unsupported, ValueType::Unknown, nullptr},
        {QLatin1String("DATEFROMPARTS"), FnKind::Unsupported, ValueType::Unknown, nullptr},
        {QLatin1String("FORMAT"), FnKind::Unsupported, ValueType::Unknown, nullptr},
        {QLatin1String("STUFF"), FnKind::Unsupported, ValueType::Unknown, nullptr},
        {QLatin1String("PATINDEX"), FnKind::Unsupported, ValueType::Unknown, nullptr},
        {QLatin1String("REPLICATE"), FnKind::Unsupported, ValueType::Unknown, nullptr},
        {QLatin1String("SPACE"), FnKind::Unsupported, ValueType::Unknown, nullptr},
        {QLatin1String("STR"), FnKind::Unsupported, ValueType::Unknown, nullptr},
        {QLatin1String("QUOTENAME"), FnKind::Unsupported, ValueType::Unknown, nullptr},
        {QLatin1String("STRING_AGG"), FnKind::Unsupported, ValueType::Unknown, nullptr},
        {QLatin1String("STRING_SPLIT"), FnKind::Unsupported, ValueType::Unknown, nullptr},
        {QLatin1String("TRY_CONVERT"), FnKind::Unsupported, ValueType::Unknown, nullptr},
        {QLatin1String("TRY_CAST"), FnKind::Unsupported, ValueType::Unknown, nullptr},
        {QLatin1String("PARSE"), FnKind::Unsupported, ValueType::Unknown, nullptr},
        {QLatin1String("TRY_PARSE"), FnKind::Unsupported, ValueType::Unknown, nullptr},
        {QLatin1String("ISDATE"), FnKind::Unsupported, ValueType::Unknown, nullptr},
        {QLatin1String("ISNUMERIC"), FnKind::Unsupported, ValueType::Unknown, nullptr},
        {QLatin1String("CHOOSE"), FnKind::Unsupported, ValueType::Unknown, nullptr},
        {QLatin1String("DIFFERENCE"), FnKind::Unsupported, ValueType::Unknown, nullptr},
        {QLatin1String("OBJECT_ID"), FnKind::Unsupported, ValueType::Unknown, nullptr},
        {QLatin1String("OBJECT_NAME"), FnKind::Unsupported, ValueType::Unknown, nullptr},
        {QLatin1String("SCOPE_IDENTITY"), FnKind::Unsupported, ValueType::Unknown, nullptr},
        {QLatin1String("IDENT_CURRENT"), FnKind::Unsupported, ValueType::Unknown, nullptr},
        {QLatin1String("IDENTITY"), FnKind::Unsupported, ValueType::Unknown, nullptr},
        {QLatin1String("NEWSEQUENTIALID"), FnKind::Unsupported, ValueType::Unknown, nullptr},
        {QLatin1String("SUSER_SNAME"), FnKind::Unsupported, ValueType::Unknown, nullptr},
        {QLatin1String("SUSER_NAME"), FnKind::Unsupported, ValueType::Unknown, nullptr},
        {QLatin1String("USER_NAME"), FnKind::Unsupported, ValueType::Unknown, nullptr},
        {QLatin1String("HOST_NAME"), FnKind::Unsupported, ValueType::Unknown, nullptr},
        {QLatin1String("APP_NAME"), FnKind::Unsupported, ValueType::Unknown, nullptr},
        {QLatin1String("DB_NAME"), FnKind::Unsupported, ValueType::Unknown, nullptr},
        {QLatin1String("DB_ID"), FnKind::Unsupported, ValueType::Unknown, nullptr},
        {QLatin1String("SERVERPROPERTY"), FnKind::Unsupported, ValueType::Unknown, nullptr},
        {QLatin1String("DATABASEPROPERTYEX"), FnKind::Unsupported, ValueType::Unknown, nullptr},
        {QLatin1String("OPENQUERY"), FnKind::Unsupported, ValueType::Unknown, nullptr},
        {QLatin1String("OPENROWSET"), FnKind::Unsupported, ValueType::Unknown, nullptr},
        {QLatin1String("OPENXML"), FnKind::Unsupported, ValueType::Unknown, nullptr},
        {QLatin1String("CONTAINS"), FnKind::Unsupported, ValueType::Unknown, nullptr},
        {QLatin1String("FREETEXT"), FnKind::Unsupported, ValueType::Unknown, nullptr},
        {QLatin1String("CONTAINSTABLE"), FnKind::Unsupported, ValueType::Unknown, nullptr},
        {QLatin1String("FREETEXTTABLE"), FnKind::Unsupported, ValueType::Unknown, nullptr},
        {QLatin1String("CHECKSUM"), FnKind::Unsupported, ValueType::Unknown, nullptr},
        {QLatin1String("BINARY_CHECKSUM"), FnKind::Unsupported, ValueType::Unknown, nullptr},
        {QLatin1String("HASHBYTES"), FnKind::Unsupported, ValueType::Unknown, nullptr},
        // Already translated names, for typing only.
        {QLatin1String("IFNULL"), FnKind::Keep, ValueType::Unknown, nullptr},
        {QLatin1String("COALESCE"), FnKind::Keep, ValueType::Unknown, nullptr},
        {QLatin1String("SUBSTR"), FnKind::Keep, ValueType::Text, nullptr},
        {QLatin1String("TSQL_RIGHT"), FnKind::Keep, ValueType::Text, nullptr},
        {QLatin1String("TSQL_DATETEXT"), FnKind::Keep, ValueType::Text, nullptr},
        {QLatin1String("TSQL_DATETIME"), FnKind::Keep, ValueType::DateTime, nullptr},
        {QLatin1String("TSQL_BIT"), FnKind::Keep, ValueType::Number, nullptr},
        {QLatin1String("CHANGES"), FnKind::Keep, ValueType::Number, nullptr},
    };
    static const std::vector<const FnInfo *> byKeyword = [] {
        std::vector<const FnInfo *> list(keywordTable().size(), nullptr);
        for (const FnInfo &info : table)
            list[keywordIndex(info.name)] = &info;
        list[0] = nullptr;
        return list;
    }();
    return byKeyword[keyword];
}

const FnInfo *functionInfo(QStringView name)
{
    return functionInfoOf(keywordIndex(name));
}

struct Range
{
    size_t begin = 0;
    size_t end = 0; // exclusive
};

struct TopClause
{
    size_t select = 0; // index of the SELECT keyword in its sequence
    QString count;
};

class Translator
{
public:
    Translator(const QString &tsql, const jl::schema::Catalog &catalog)
        : m_source(tsql)
        , m_statement(tsql)
        , m_catalog(catalog)
    {}

    QStringList run()
    {
        m_tokens = jl::sql::tokenize(m_source);
        checkNesting();
        size_t i = 0;
        std::vector<Node> top;
        top.reserve(m_tokens.size());
        build(i, top, false);
        rewrite(top, true);
        QStringList statements;
        for (const Range &r : splitStatements(top)) {
            QString out;
            out.reserve(m_source.size() + 64);
            emitRange(top, r.begin, r.end, out);
            out = out.trimmed();
            if (!out.isEmpty())
                statements << out;
        }
        return statements;
    }

private:
    [[noreturn]] void fail(const QString &construct) const
    {
        throw ETranslationError(untranslatableMessage(construct, m_statement));
    }

    // ---- nesting ----------------------------------------------------------

    // Any statement the program writes nests a few levels; the limit keeps a
    // hostile or broken text from exhausting the stack of the recursion below.
    static constexpr int kMaxNesting = 200;

    [[noreturn]] void failNesting() const
    {
        QString start = m_statement.trimmed().left(80);
        if (start.size() < m_statement.trimmed().size())
            start += QStringLiteral("...");
        throw ETranslationError(
            QStringLiteral("The embedded database cannot run this statement: statement nested "
                           "too deeply (more than %1 levels) in: %2")
                .arg(kMaxNesting)
                .arg(start));
    }

    // One frame of a recursion over the statement. Levels of parentheses and
    // CASE are checked up front; this bounds any recursion the check misses.
    class DepthGuard
    {
    public:
        explicit DepthGuard(const Translator &t)
            : m_t(t)
        {
            if (++m_t.m_depth > 4 * kMaxNesting) {
                --m_t.m_depth;
                m_t.failNesting();
            }
        }
        ~DepthGuard() { --m_t.m_depth; }
        DepthGuard(const DepthGuard &) = delete;
        DepthGuard &operator=(const DepthGuard &) = delete;

    private:
        const Translator &m_t;
    };

    // Parentheses (subqueries, arguments) and CASE ... END each open a level;
    // a run of prefix operators counts as deep as it is long.
    void checkNesting() const
    {
        int depth = 0;
        int prefixRun = 0;
        bool operandBefore = false;
        for (const Token &t : m_tokens) {
            if (t.isTrivia())
                continue;
            const QStringView text = t.text(m_source);
            const bool word = t.kind == TokenKind::Word;
            const bool prefix
                = (t.kind == TokenKind::Operator && !operandBefore
                   && (text == QLatin1String("-") || text == QLatin1String("+")
                       || text == QLatin1String("~")))
                  || (word && sameWord(text, QLatin1String("NOT")));
            prefixRun = prefix ? prefixRun + 1 : 0;
            if (t.kind == TokenKind::OpenParen || (word && sameWord(text, QLatin1String("CASE"))))
                ++depth;
            else if (t.kind == TokenKind::CloseParen
                     || (word && sameWord(text, QLatin1String("END"))))
                depth = std::max(depth - 1, 0);
            if (depth > kMaxNesting || prefixRun > kMaxNesting)
                failNesting();
            operandBefore = t.kind == TokenKind::CloseParen || t.kind == TokenKind::Number
                            || t.kind == TokenKind::String || t.kind == TokenKind::Parameter
                            || t.kind == TokenKind::Variable || t.kind == TokenKind::BracketName
                            || t.kind == TokenKind::QuotedName || (word && !prefix);
        }
    }

    // ---- tree -----------------------------------------------------------

    static bool isNameToken(const Token &t)
    {
        return t.kind == TokenKind::Word || t.kind == TokenKind::BracketName
               || t.kind == TokenKind::QuotedName;
    }

    void build(size_t &i, std::vector<Node> &out, bool inGroup)
    {
        const DepthGuard guard(*this);
        const size_t n = m_tokens.size();
        while (i < n) {
            const Token &t = m_tokens[i];
            if (t.unterminated) {
                switch (t.kind) {
                case TokenKind::String: fail(QStringLiteral("unterminated string literal"));
                case TokenKind::BlockComment: fail(QStringLiteral("unterminated comment"));
                default: fail(QStringLiteral("unterminated quoted name"));
                }
            }
            if (t.kind == TokenKind::OpenParen) {
                Node g;
                g.kind = Node::Group;
                ++i;
                build(i, g.kids, true);
                out.push_back(std::move(g));
                continue;
            }
            if (t.kind == TokenKind::CloseParen) {
                if (!inGroup)
                    fail(QStringLiteral(")"));
                ++i;
                return;
            }
            if (isNameToken(t)) {
                out.push_back(buildName(i));
                continue;
            }
            Node tok;
            tok.kind = Node::Tok;
            tok.tok = t.kind;
            tok.view = t.text(m_source);
            out.push_back(std::move(tok));
            ++i;
        }
        if (inGroup)
            fail(QStringLiteral("("));
    }

    Node buildName(size_t &i)
    {
        Node name;
        name.kind = Node::Name;
        auto add = [&](const Token *t) {
            if (name.partCount == name.parts.size())
                fail(QStringLiteral("name with more than four parts"));
            NamePart &p = name.parts[name.partCount++];
            if (t) {
                p.raw = t->text(m_source);
                p.kind = t->kind;
            } else {
                p.raw = QStringView();
                p.kind = TokenKind::Word;
            }
        };
        add(&m_tokens[i]);
        size_t j = i + 1;
        const size_t n = m_tokens.size();
        while (j < n && m_tokens[j].kind == TokenKind::Dot) {
            const size_t k = j + 1;
            if (k < n && isNameToken(m_tokens[k]) && !m_tokens[k].unterminated) {
                add(&m_tokens[k]);
                j = k + 1;
            } else if (k < n && m_tokens[k].kind == TokenKind::Dot) {
                add(nullptr);
                j = k;
            } else {
                break;
            }
        }
        i = j;
        setKeyword(name);
        return name;
    }

    // ---- navigation -----------------------------------------------------

    static long nextSig(const std::vector<Node> &seq, long i)
    {
        for (long k = i + 1; k < long(seq.size()); ++k) {
            if (seq[size_t(k)].significant())
                return k;
        }
        return -1;
    }

    static long prevSig(const std::vector<Node> &seq, long i)
    {
        for (long k = i - 1; k >= 0; --k) {
            if (seq[size_t(k)].significant())
                return k;
        }
        return -1;
    }

    static std::vector<Range> arguments(const std::vector<Node> &kids)
    {
        std::vector<Range> args;
        size_t start = 0;
        for (size_t k = 0; k < kids.size(); ++k) {
            if (kids[k].kind == Node::Tok && kids[k].tok == TokenKind::Comma) {
                args.push_back({start, k});
                start = k + 1;
            }
        }
        bool any = false;
        for (const Node &k : kids)
            any = any || k.significant();
        if (any || !args.empty())
            args.push_back({start, kids.size()});
        return args;
    }

    // Moves the nodes of a range out, without the blanks and comments around it.
    static std::vector<Node> take(std::vector<Node> &kids, Range r)
    {
        while (r.begin < r.end && !kids[r.begin].significant())
            ++r.begin;
        while (r.end > r.begin && !kids[r.end - 1].significant())
            --r.end;
        std::vector<Node> out;
        for (size_t k = r.begin; k < r.end; ++k)
            out.push_back(std::move(kids[k]));
        return out;
    }

    static long firstSig(const std::vector<Node> &kids, Range r)
    {
        for (size_t k = r.begin; k < r.end; ++k) {
            if (kids[k].significant())
                return long(k);
        }
        return -1;
    }

    static int sigCount(const std::vector<Node> &kids, Range r)
    {
        int count = 0;
        for (size_t k = r.begin; k < r.end; ++k)
            count += kids[k].significant() ? 1 : 0;
        return count;
    }

    QString emitText(const std::vector<Node> &kids, Range r) const
    {
        QString out;
        emitRange(kids, r.begin, r.end, out);
        return out.trimmed();
    }

    // ---- rewriting ------------------------------------------------------

    void rewrite(std::vector<Node> &seq, bool topLevel)
    {
        const DepthGuard guard(*this);
        std::vector<TopClause> tops;
        bool selectWithoutFrom = false;
        // Conditions after a WHERE that keeps a recent window, or in plain
        // parentheses inside one, see few rows.
        const bool outerWindowed = m_windowed;
        const long head = firstSig(seq, {0, seq.size()});
        const bool query = topLevel || (head >= 0 && isKw(seq[size_t(head)], Kw::Select));
        const bool windowed = query ? holdsRecentWindow(seq) : outerWindowed;
        bool afterWhere = !query;
        for (size_t i = 0; i < seq.size(); ++i) {
            if (seq[i].removed)
                continue;
            if (isWord(seq[i], QLatin1String("WHERE")))
                afterWhere = true;
            switch (seq[i].kind) {
            case Node::Group:
                if (!seq[i].done) {
                    if (isMembershipSubquery(seq, long(i)))
                        keepDuplicatesOfUnions(seq[i].kids);
                    const long before = prevSig(seq, long(i));
                    m_windowed = windowed && afterWhere
                                 && !(before >= 0 && (isKw(seq[size_t(before)], Kw::Not)
                                                      || isCall(seq, before)));
                    rewrite(seq[i].kids, false);
                    m_windowed = outerWindowed;
                    seq[i].done = true;
                }
                break;
            case Node::Tok:
                rewriteToken(seq, i);
                break;
            case Node::Name:
                if (isKw(seq[i], Kw::Select)) {
                    selectWithoutFrom = true;
                    readTop(seq, i, &tops);
                } else if (isKw(seq[i], Kw::From) || isKw(seq[i], Kw::Insert)
                           || isKw(seq[i], Kw::Update) || isKw(seq[i], Kw::Delete)) {
                    selectWithoutFrom = false;
                } else if (isKw(seq[i], Kw::Into) && selectWithoutFrom) {
                    fail(QStringLiteral("SELECT ... INTO"));
                }
                rewriteName(seq, i);
                break;
            case Node::Raw:
                break;
            }
        }
        if (m_dateCandidates > 0)
            convertDateLiterals(seq);
        convertConcatenation(seq);
        if (windowed && afterWhere)
            testMembershipPerRow(seq);
        addPrefixRanges(seq);
        addRecentWindowHints(seq, tops);
        if (!tops.empty() || mayHoldBracketedSetMember(seq))
            applyTops(seq, tops, topLevel);
    }

    // "(SELECT ...) UNION ...": a set operation next to a bracketed SELECT.
    static bool mayHoldBracketedSetMember(const std::vector<Node> &seq)
    {
        bool group = false;
        bool setOperator = false;
        for (const Node &n : seq) {
            group = group || (n.kind == Node::Group && !n.removed);
            setOperator = setOperator || isSetOperator(n);
        }
        return group && (setOperator || seq.size() < 4);
    }

    void rewriteToken(std::vector<Node> &seq, size_t i)
    {
        Node &n = seq[i];
        switch (n.tok) {
        case TokenKind::String:
            rewriteString(n);
            break;
        case TokenKind::Number:
            n.type = ValueType::Number;
            break;
        case TokenKind::Variable:
            if (n.view.compare(QLatin1String("@@ROWCOUNT"), Qt::CaseInsensitive) == 0) {
                n.text = QStringLiteral("changes()");
                n.type = ValueType::Number;
            } else {
                fail(n.view.toString());
            }
            break;
        case TokenKind::Macro:
            fail(QStringLiteral("macro ") + n.view.toString());
        case TokenKind::Operator:
            rewriteOperator(seq, i);
            break;
        case TokenKind::Other:
            if (n.view == QLatin1String("{") || n.view == QLatin1String("}"))
                fail(QStringLiteral("ODBC escape {...}"));
            break;
        default:
            break;
        }
    }

    void rewriteString(Node &n)
    {
        QStringView body = n.view;
        const bool national
            = body.startsWith(QLatin1Char('N')) || body.startsWith(QLatin1Char('n'));
        if (national)
            body = body.mid(1);
        const QStringView inner = body.mid(1, body.size() - 2);
        // ISO dates, with or without a time after "T" or a blank: on this engine
        // a date compared with text would silently compare as text.
        const bool dateOnly = inner.size() == 10 && inner[4] == QLatin1Char('-')
                              && inner[7] == QLatin1Char('-');
        const bool withTime = inner.size() >= 16 && inner.size() <= 23
                              && inner[4] == QLatin1Char('-')
                              && (inner[10] == QLatin1Char('T') || inner[10] == QLatin1Char(' '));
        // It stays text until convertDateLiterals() finds it meeting a date.
        if (dateOnly || withTime) {
            QString iso = dateOnly ? inner.toString() + QStringLiteral("T00:00") : inner.toString();
            iso[10] = QLatin1Char('T');
            QDateTime value;
            if (jl::serialdate::parseIsoLiteral(iso, &value)) {
                const double serial = jl::serialdate::fromDateTime(value);
                const QString number = QString::number(serial, 'g', 17);
                n.serial = serial < 0 ? QLatin1Char('(') + number + QLatin1Char(')') : number;
                ++m_dateCandidates;
            }
        }
        if (national)
            n.text = body.toString();
        n.type = ValueType::Text;
    }

    void rewriteOperator(std::vector<Node> &seq, size_t i)
    {
        Node &n = seq[i];
        const QStringView op = n.view;
        if (op == QLatin1String("!<")) {
            n.text = QStringLiteral(">=");
            return;
        }
        if (op == QLatin1String("!>")) {
            n.text = QStringLiteral("<=");
            return;
        }
        if (op == QLatin1String("^"))
            fail(QStringLiteral("operator ^"));
        if (op == QLatin1String("::"))
            fail(QStringLiteral("::"));
        const long q = nextSig(seq, long(i));
        if (q < 0)
            return;
        Node &quantifier = seq[size_t(q)];
        const bool any = isKw(quantifier, Kw::Any)
                         || isKw(quantifier, Kw::Some);
        const bool all = isKw(quantifier, Kw::All);
        if (!any && !all)
            return;
        const long g = nextSig(seq, q);
        if (g < 0 || seq[size_t(g)].kind != Node::Group)
            return;
        if (any && op == QLatin1String("=")) {
            n.text = QStringLiteral("IN");
        } else if (all && (op == QLatin1String("<>") || op == QLatin1String("!="))) {
            n.text = QStringLiteral("NOT IN");
        } else {
            fail(op.toString() + (any ? QStringLiteral(" ANY") : QStringLiteral(" ALL")));
        }
        seq[size_t(q)].removed = true;
    }

    void readTop(std::vector<Node> &seq, size_t select, std::vector<TopClause> *tops)
    {
        long k = nextSig(seq, long(select));
        if (k >= 0 && (isKw(seq[size_t(k)], Kw::Distinct)
                       || isKw(seq[size_t(k)], Kw::All)))
            k = nextSig(seq, k);
        if (k < 0 || !isKw(seq[size_t(k)], Kw::Top))
            return;
        const long c = nextSig(seq, k);
        if (c < 0)
            fail(QStringLiteral("TOP"));
        Node &countNode = seq[size_t(c)];
        QString count;
        if (countNode.kind == Node::Tok && (countNode.tok == TokenKind::Number
                                            || countNode.tok == TokenKind::Parameter)) {
            count = countNode.view.toString();
        } else if (countNode.kind == Node::Group) {
            const Range all{0, countNode.kids.size()};
            const long inner = firstSig(countNode.kids, all);
            if (sigCount(countNode.kids, all) != 1
                || countNode.kids[size_t(inner)].kind != Node::Tok
                || (countNode.kids[size_t(inner)].tok != TokenKind::Number
                    && countNode.kids[size_t(inner)].tok != TokenKind::Parameter)) {
                fail(QStringLiteral("TOP with an expression"));
            }
            count = countNode.kids[size_t(inner)].view.toString();
        } else {
            fail(QStringLiteral("TOP"));
        }
        const long after = nextSig(seq, c);
        if (after >= 0 && isKw(seq[size_t(after)], Kw::Percent))
            fail(QStringLiteral("TOP n PERCENT"));
        if (after >= 0 && isKw(seq[size_t(after)], Kw::With)) {
            const long ties = nextSig(seq, after);
            if (ties >= 0 && isKw(seq[size_t(ties)], Kw::Ties))
                fail(QStringLiteral("TOP n WITH TIES"));
        }
        seq[size_t(k)].removed = true;
        countNode.removed = true;
        tops->push_back({select, count});
    }

    void rewriteName(std::vector<Node> &seq, size_t i)
    {
        Node &n = seq[i];
        if (isPlainWord(n)) {
            if (rewriteKeyword(seq, i))
                return;
        }
        normalizeName(n);
        const long g = nextSig(seq, long(i));
        if (g < 0 || seq[size_t(g)].kind != Node::Group)
            return;
        Node &group = seq[size_t(g)];
        if (isHintGroup(group) && !isClauseKeyword(n)) {
            group.removed = true;
            return;
        }
        const FnInfo *info = n.partCount == 1 && n.parts[0].kind == TokenKind::Word
                                 ? functionInfoOf(n.kw)
                                 : functionInfo(partText(n.parts[n.partCount - 1]));
        if (info)
            rewriteCall(n, group, *info);
    }

    // Returns true when the word was fully handled.
    bool rewriteKeyword(std::vector<Node> &seq, size_t i)
    {
        Node &n = seq[i];
        static const QLatin1String refused[] = {
            QLatin1String("EXEC"), QLatin1String("EXECUTE"), QLatin1String("DECLARE"),
            QLatin1String("OUTPUT"), QLatin1String("PIVOT"), QLatin1String("UNPIVOT"),
            QLatin1String("MERGE"), QLatin1String("WAITFOR"), QLatin1String("RAISERROR"),
            QLatin1String("GOTO"), QLatin1String("TIES"), QLatin1String("PERCENT"),
            QLatin1String("IDENTITY_INSERT"), QLatin1String("READTEXT"),
            QLatin1String("WRITETEXT"), QLatin1String("UPDATETEXT"), QLatin1String("BULK"),
            QLatin1String("OPENDATASOURCE"),
        };
        static const std::vector<signed char> refusedSet = wordSet(refused, std::size(refused));
        if (inWordSet(n, refusedSet))
            fail(QString(kKeywords[n.kw]));
        const long next = nextSig(seq, long(i));
        const Node *after = next >= 0 ? &seq[size_t(next)] : nullptr;
        if ((isKw(n, Kw::Cross) || isKw(n, Kw::Outer))
            && after && isKw(*after, Kw::Apply)) {
            fail(partText(n.parts[0]).toUpper() + QStringLiteral(" APPLY"));
        }
        if (isKw(n, Kw::Apply))
            fail(QStringLiteral("APPLY"));
        if (isKw(n, Kw::Top))
            fail(QStringLiteral("TOP outside SELECT"));
        if (isKw(n, Kw::Option) && after && after->kind == Node::Group)
            fail(QStringLiteral("OPTION (...)"));
        if ((isKw(n, Kw::Update) || isKw(n, Kw::Delete)
             || isKw(n, Kw::Insert))
            && after && isKw(*after, Kw::Top)) {
            fail(partText(n.parts[0]).toUpper() + QStringLiteral(" TOP"));
        }
        if (isKw(n, Kw::CurrentTimestamp)) {
            n.text = QStringLiteral("GETDATE()");
            n.type = ValueType::DateTime;
            return true;
        }
        if (isKw(n, Kw::With) && after && isHintGroup(*after)) {
            n.removed = true;
            seq[size_t(next)].removed = true;
            return true;
        }
        return false;
    }

    void normalizeName(Node &n)
    {
        auto isSchema = [](const NamePart &p) {
            return p.raw.isEmpty() || partIs(p, QLatin1String("dbo"));
        };
        auto keepFrom = [&n](int first) {
            for (int k = first; k < n.partCount; ++k)
                n.parts[size_t(k - first)] = n.parts[size_t(k)];
            n.partCount = static_cast<unsigned char>(n.partCount - first);
        };
        static const QString tempSchema = QStringLiteral("temp");
        const int count = n.partCount;
        if (count == 2) {
            if (partIs(n.parts[0], QLatin1String("sys"))
                || partIs(n.parts[0], QLatin1String("INFORMATION_SCHEMA")))
                fail(partText(n.parts[0]) + QLatin1Char('.') + partText(n.parts[1]));
            if (!n.parts[0].raw.isEmpty() && partIs(n.parts[0], QLatin1String("dbo")))
                keepFrom(1);
        } else if (count == 3) {
            if (isSchema(n.parts[1])) {
                if (partIs(n.parts[0], QLatin1String("tempdb"))) {
                    n.parts[1] = {QStringView(tempSchema), TokenKind::Word};
                    keepFrom(1);
                } else {
                    keepFrom(2);
                }
            } else if (partIs(n.parts[0], QLatin1String("dbo"))) {
                keepFrom(1);
            } else {
                fail(QStringLiteral("three-part name ") + partText(n.parts[0]) + QLatin1Char('.')
                     + partText(n.parts[1]) + QLatin1Char('.') + partText(n.parts[2]));
            }
        } else if (count == 4) {
            if (isSchema(n.parts[1]))
                keepFrom(2);
            else
                fail(QStringLiteral("linked server name"));
        }
        for (int k = 0; k < n.partCount; ++k) {
            if (n.parts[size_t(k)].raw.isEmpty())
                fail(QStringLiteral("name with an empty part"));
        }
        if (count > 1)
            setKeyword(n);
        const bool inTemp = n.partCount == 2 && n.parts[0].raw.data() == tempSchema.constData();
        const NamePart &last = n.parts[n.partCount - 1];
        const qsizetype firstChar = last.kind == TokenKind::Word ? 0 : 1;
        if (!inTemp && last.raw.size() > firstChar && last.raw[firstChar] == QLatin1Char('#'))
            fail(QStringLiteral("temporary table ") + partText(n.parts[n.partCount - 1]));
    }

    ValueType typeOfCall(const Node &name, const Node &group) const
    {
        if (name.type != ValueType::Unknown)
            return name.type;
        const FnInfo *info = !name.text.isNull() ? functionInfo(name.text)
                             : name.partCount == 1
                                 ? functionInfoOf(name.kw)
                                 : functionInfo(partText(name.parts[name.partCount - 1]));
        if (!info)
            return ValueType::Unknown;
        if (info->name == QLatin1String("IFNULL") || info->name == QLatin1String("COALESCE")
            || info->name == QLatin1String("ISNULL")) {
            ValueType result = ValueType::Unknown;
            for (const Range &arg : arguments(group.kids)) {
                const ValueType t = typeOfRange(group.kids, arg);
                if (t == ValueType::Text)
                    return t;
                if (t != ValueType::Unknown)
                    result = t;
            }
            return result;
        }
        return info->type;
    }

    ValueType typeOfColumn(const Node &name) const
    {
        if (name.type != ValueType::Unknown)
            return name.type;
        if (isKw(name, Kw::Null))
            return ValueType::Unknown;
        const auto type = m_catalog.columnType(partText(name.parts[name.partCount - 1]));
        if (!type)
            return ValueType::Unknown;
        switch (*type) {
        case jl::schema::ColumnType::Text:
        case jl::schema::ColumnType::Memo:
            return ValueType::Text;
        case jl::schema::ColumnType::DateTime:
            return ValueType::DateTime;
        case jl::schema::ColumnType::Integer:
        case jl::schema::ColumnType::Float:
        case jl::schema::ColumnType::Bit:
            return ValueType::Number;
        case jl::schema::ColumnType::Blob:
            return ValueType::Unknown;
        }
        return ValueType::Unknown;
    }

    // The type of the operand that starts at k; *last receives its last index.
    ValueType typeOfOperandAt(const std::vector<Node> &seq, long k, long *last = nullptr) const
    {
        const DepthGuard guard(*this);
        if (last)
            *last = k;
        const Node &n = seq[size_t(k)];
        switch (n.kind) {
        case Node::Raw:
            return n.type;
        case Node::Tok:
            if (n.tok == TokenKind::Operator && (n.view == QLatin1String("-")
                                                 || n.view == QLatin1String("+")))
                return ValueType::Number;
            return n.type;
        case Node::Group:
            if (n.type != ValueType::Unknown)
                return n.type;
            return typeOfRange(n.kids, {0, n.kids.size()});
        case Node::Name: {
            if (isKw(n, Kw::Case)) {
                for (long j = nextSig(seq, k); j >= 0; j = nextSig(seq, j)) {
                    if (isKw(seq[size_t(j)], Kw::Then)) {
                        const long v = nextSig(seq, j);
                        return v >= 0 ? typeOfOperandAt(seq, v) : ValueType::Unknown;
                    }
                }
                return ValueType::Unknown;
            }
            if (isKw(n, Kw::Select)) {
                long v = nextSig(seq, k);
                if (v >= 0 && isKw(seq[size_t(v)], Kw::Distinct))
                    v = nextSig(seq, v);
                return v >= 0 ? typeOfOperandAt(seq, v) : ValueType::Unknown;
            }
            const long g = nextSig(seq, k);
            if (g >= 0 && seq[size_t(g)].kind == Node::Group && !isClauseKeyword(n)) {
                if (last)
                    *last = g;
                return typeOfCall(n, seq[size_t(g)]);
            }
            return typeOfColumn(n);
        }
        }
        return ValueType::Unknown;
    }

    ValueType typeOfRange(const std::vector<Node> &seq, Range r) const
    {
        long first = -1;
        for (size_t k = r.begin; k < r.end; ++k) {
            const Node &n = seq[k];
            if (!n.significant())
                continue;
            if (first < 0)
                first = long(k);
            if (isOperator(n, QLatin1String("||")))
                return ValueType::Text;
        }
        return first >= 0 ? typeOfOperandAt(seq, first) : ValueType::Unknown;
    }

    // The type of the operand that ends at index p.
    ValueType typeOfOperandEndingAt(const std::vector<Node> &seq, long p) const
    {
        const Node &n = seq[size_t(p)];
        if (n.kind == Node::Group) {
            const long before = prevSig(seq, p);
            if (before >= 0 && seq[size_t(before)].kind == Node::Name
                && !isClauseKeyword(seq[size_t(before)]))
                return typeOfCall(seq[size_t(before)], n);
        }
        return typeOfOperandAt(seq, p);
    }

    static bool endsOperand(const Node &n)
    {
        switch (n.kind) {
        case Node::Group:
        case Node::Raw:
            return true;
        case Node::Name:
            return !isClauseKeyword(n);
        case Node::Tok:
            return n.tok == TokenKind::String || n.tok == TokenKind::Number
                   || n.tok == TokenKind::Parameter || n.tok == TokenKind::Variable;
        }
        return false;
    }

    // T-SQL '+' joins text; the engine's '+' only adds numbers.
    void convertConcatenation(std::vector<Node> &seq) const
    {
        long chainEnd = -1;
        for (long i = 0; i < long(seq.size()); ++i) {
            Node &op = seq[size_t(i)];
            if (!isOperator(op, QLatin1String("+")))
                continue;
            const long p = prevSig(seq, i);
            const long q = nextSig(seq, i);
            if (p < 0 || q < 0 || !endsOperand(seq[size_t(p)]))
                continue;
            const ValueType left = p == chainEnd ? ValueType::Text
                                                 : typeOfOperandEndingAt(seq, p);
            long rightEnd = q;
            const ValueType right = typeOfOperandAt(seq, q, &rightEnd);
            const bool text = left == ValueType::Text || right == ValueType::Text;
            const bool numeric = left == ValueType::Number || left == ValueType::DateTime
                                 || right == ValueType::Number || right == ValueType::DateTime;
            if (text && !numeric) {
                op.text = QStringLiteral("||");
                chainEnd = rightEnd;
            }
        }
    }

    // ---- date-shaped literals ---------------------------------------------

    // A run of operands joined by arithmetic operators, first to last node.
    struct Chain
    {
        std::vector<Node> *seq = nullptr;
        long first = -1;
        long last = -1;
        bool valid() const { return seq && first >= 0 && last >= first; }
    };

    static bool isArithmetic(const Node &n)
    {
        for (const char *op : {"+", "-", "*", "/", "%"}) {
            if (isOperator(n, QLatin1String(op)))
                return true;
        }
        return false;
    }

    static bool isSign(const Node &n)
    {
        return isOperator(n, QLatin1String("-")) || isOperator(n, QLatin1String("+"));
    }

    static bool isComparison(const Node &n)
    {
        for (const char *op : {"=", "<>", "!=", "<", ">", "<=", ">="}) {
            if (isOperator(n, QLatin1String(op)))
                return true;
        }
        return false;
    }

    static bool isCall(const std::vector<Node> &seq, long name)
    {
        const Node &n = seq[size_t(name)];
        const long g = nextSig(seq, name);
        return n.kind == Node::Name && !isClauseKeyword(n) && g >= 0
               && seq[size_t(g)].kind == Node::Group;
    }

    // The END that closes the CASE at k, or -1.
    static long caseEnd(const std::vector<Node> &seq, long k)
    {
        int open = 0;
        for (long j = k; j >= 0; j = nextSig(seq, j)) {
            if (isKw(seq[size_t(j)], Kw::Case))
                ++open;
            else if (isWord(seq[size_t(j)], QLatin1String("END")) && --open == 0)
                return j;
        }
        return -1;
    }

    // The CASE that the END at k closes, or -1.
    static long caseStart(const std::vector<Node> &seq, long k)
    {
        int open = 0;
        for (long j = k; j >= 0; j = prevSig(seq, j)) {
            if (isWord(seq[size_t(j)], QLatin1String("END")))
                ++open;
            else if (isKw(seq[size_t(j)], Kw::Case) && --open == 0)
                return j;
        }
        return -1;
    }

    // The last node of the operand that starts at k (signs included).
    static long operandEnd(const std::vector<Node> &seq, long k)
    {
        while (k >= 0 && isSign(seq[size_t(k)]))
            k = nextSig(seq, k);
        if (k < 0)
            return -1;
        if (isKw(seq[size_t(k)], Kw::Case))
            return caseEnd(seq, k);
        if (isCall(seq, k))
            return nextSig(seq, k);
        return k;
    }

    // The chain whose first operand starts at k.
    static Chain chainFrom(std::vector<Node> &seq, long k)
    {
        Chain chain{&seq, k, operandEnd(seq, k)};
        while (chain.last >= 0) {
            const long op = nextSig(seq, chain.last);
            if (op < 0 || !isArithmetic(seq[size_t(op)]))
                break;
            const long next = nextSig(seq, op);
            const long end = next >= 0 ? operandEnd(seq, next) : -1;
            if (end < 0)
                break;
            chain.last = end;
        }
        return chain;
    }

    // The chain whose last operand ends at k.
    static Chain chainTo(std::vector<Node> &seq, long k)
    {
        Chain chain{&seq, -1, k};
        if (k < 0 || !endsOperand(seq[size_t(k)]))
            return {};
        while (k >= 0) {
            long start = k;
            if (isWord(seq[size_t(k)], QLatin1String("END"))) {
                start = caseStart(seq, k);
                if (start < 0)
                    return {};
            } else if (seq[size_t(k)].kind == Node::Group) {
                const long name = prevSig(seq, k);
                if (name >= 0 && isCall(seq, name))
                    start = name;
            }
            long op = prevSig(seq, start);
            while (op >= 0 && isSign(seq[size_t(op)])) {
                const long before = prevSig(seq, op);
                if (before >= 0 && endsOperand(seq[size_t(before)]))
                    break;
                start = op;
                op = before;
            }
            chain.first = start;
            if (op < 0 || !isArithmetic(seq[size_t(op)]))
                break;
            k = prevSig(seq, op);
            if (k < 0 || !endsOperand(seq[size_t(k)]))
                break;
        }
        return chain;
    }

    // The chain that fills a range (an argument, a VALUES item).
    static Chain chainOf(std::vector<Node> &seq, Range r)
    {
        const long first = firstSig(seq, r);
        const long last = lastSig(seq, r.begin, r.end);
        return first < 0 ? Chain{} : Chain{&seq, first, last};
    }

    // Whether an operand of the chain is a date; a date-shaped literal is not
    // one by itself.
    bool holdsDate(const Chain &chain)
    {
        if (!chain.valid())
            return false;
        const DepthGuard guard(*this);
        std::vector<Node> &seq = *chain.seq;
        for (long k = chain.first; k >= 0 && k <= chain.last; k = nextSig(seq, k)) {
            Node &n = seq[size_t(k)];
            if (isArithmetic(n))
                continue;
            const long before = prevSig(seq, k);
            if (n.kind == Node::Group && !(before >= 0 && isCall(seq, before))) {
                std::vector<Node> &kids = n.kids;
                const long inner = firstSig(kids, {0, kids.size()});
                if (inner >= 0 && !isKw(kids[size_t(inner)], Kw::Select)) {
                    if (holdsDate(chainOf(kids, {0, kids.size()})))
                        return true;
                    continue;
                }
            }
            long last = k;
            if (typeOfOperandAt(seq, k, &last) == ValueType::DateTime)
                return true;
            if (isKw(n, Kw::Case))
                last = caseEnd(seq, k);
            if (last > k)
                k = last;
        }
        return false;
    }

    // Turns the date-shaped literals among the chain's operands into dates,
    // also inside plain parentheses.
    void makeDates(const Chain &chain)
    {
        if (!chain.valid())
            return;
        const DepthGuard guard(*this);
        std::vector<Node> &seq = *chain.seq;
        for (long k = chain.first; k >= 0 && k <= chain.last; k = nextSig(seq, k)) {
            Node &n = seq[size_t(k)];
            if (n.kind == Node::Tok && !n.serial.isEmpty()) {
                n.text = n.serial;
                n.type = ValueType::DateTime;
            } else if (n.kind == Node::Group) {
                const long before = prevSig(seq, k);
                if (before >= 0 && isCall(seq, before))
                    continue;
                const long inner = firstSig(n.kids, {0, n.kids.size()});
                if (inner >= 0 && !isKw(n.kids[size_t(inner)], Kw::Select))
                    makeDates(chainOf(n.kids, {0, n.kids.size()}));
            } else if (isKw(n, Kw::Case)) {
                const long end = caseEnd(seq, k);
                if (end > k)
                    k = end;
            }
        }
    }

    // Operands that meet: when one holds a date, the literals of all are dates.
    void relate(std::initializer_list<Chain> chains)
    {
        bool date = false;
        for (const Chain &c : chains)
            date = date || holdsDate(c);
        if (!date)
            return;
        for (const Chain &c : chains)
            makeDates(c);
    }

    // The operand tested by BETWEEN or IN at k, before an optional NOT.
    static Chain testedBefore(std::vector<Node> &seq, long k)
    {
        long end = prevSig(seq, k);
        if (end >= 0 && isKw(seq[size_t(end)], Kw::Not))
            end = prevSig(seq, end);
        return chainTo(seq, end);
    }

    // Which arguments of a server function are dates.
    std::vector<int> dateArguments(const Node &name) const
    {
        const FnInfo *info = !name.text.isNull() ? functionInfo(name.text)
                             : name.partCount == 1
                                 ? functionInfoOf(name.kw)
                                 : functionInfo(partText(name.parts[name.partCount - 1]));
        if (!info)
            return {};
        const QLatin1String fn = info->name;
        if (fn == QLatin1String("DATEADD"))
            return {2};
        if (fn == QLatin1String("DATEDIFF"))
            return {1, 2};
        if (fn == QLatin1String("DATEPART"))
            return {1};
        if (fn == QLatin1String("JUSTTHEDATE") || fn == QLatin1String("JUSTTHETIME")
            || fn == QLatin1String("YEAR") || fn == QLatin1String("MONTH")
            || fn == QLatin1String("DAY"))
            return {0};
        if (fn == QLatin1String("IFNULL") || fn == QLatin1String("ISNULL")
            || fn == QLatin1String("COALESCE"))
            return {-1}; // the arguments meet each other
        return {};
    }

    void convertCallArguments(Node &name, Node &group)
    {
        const std::vector<int> dates = dateArguments(name);
        if (dates.empty())
            return;
        const std::vector<Range> args = arguments(group.kids);
        if (dates.front() < 0) {
            std::vector<Chain> chains;
            bool date = false;
            for (const Range &r : args) {
                chains.push_back(chainOf(group.kids, r));
                date = date || holdsDate(chains.back());
            }
            if (date) {
                for (const Chain &c : chains)
                    makeDates(c);
            }
            return;
        }
        for (int a : dates) {
            if (size_t(a) < args.size())
                makeDates(chainOf(group.kids, args[size_t(a)]));
        }
    }

    // INSERT INTO t (a, b) VALUES (x, y), ...: each value meets its column.
    void convertInsertValues(std::vector<Node> &seq, long insert)
    {
        long k = nextSig(seq, insert);
        if (k >= 0 && isKw(seq[size_t(k)], Kw::Into))
            k = nextSig(seq, k);
        if (k < 0 || seq[size_t(k)].kind != Node::Name)
            return;
        const long columnsAt = nextSig(seq, k);
        if (columnsAt < 0 || seq[size_t(columnsAt)].kind != Node::Group)
            return;
        long values = nextSig(seq, columnsAt);
        if (values < 0 || !isKw(seq[size_t(values)], Kw::Values))
            return;
        std::vector<Node> &columns = seq[size_t(columnsAt)].kids;
        std::vector<bool> dateColumn;
        for (const Range &r : arguments(columns)) {
            const long c = firstSig(columns, r);
            dateColumn.push_back(c >= 0 && sigCount(columns, r) == 1
                                 && columns[size_t(c)].kind == Node::Name
                                 && typeOfColumn(columns[size_t(c)]) == ValueType::DateTime);
        }
        for (long row = nextSig(seq, values); row >= 0; row = nextSig(seq, row)) {
            Node &tuple = seq[size_t(row)];
            if (tuple.kind != Node::Group)
                break;
            const std::vector<Range> items = arguments(tuple.kids);
            for (size_t i = 0; i < items.size() && i < dateColumn.size(); ++i) {
                if (dateColumn[i])
                    makeDates(chainOf(tuple.kids, items[i]));
            }
            row = nextSig(seq, row);
            if (row < 0 || seq[size_t(row)].kind != Node::Tok
                || seq[size_t(row)].tok != TokenKind::Comma)
                break;
        }
    }

    // Date-shaped text is a date only where it meets one: compared with it,
    // assigned to it, computed with it, or passed where a date goes.
    // Elsewhere it stays text.
    void convertDateLiterals(std::vector<Node> &seq)
    {
        long chainDone = -1;
        for (long i = 0; i < long(seq.size()); ++i) {
            Node &n = seq[size_t(i)];
            if (!n.significant())
                continue;
            if (isComparison(n)) {
                const long right = nextSig(seq, i);
                relate({chainTo(seq, prevSig(seq, i)),
                        right >= 0 ? chainFrom(seq, right) : Chain{}});
            } else if (isWord(n, QLatin1String("BETWEEN"))) {
                const long low = nextSig(seq, i);
                const Chain lower = low >= 0 ? chainFrom(seq, low) : Chain{};
                const long and_ = lower.valid() ? nextSig(seq, lower.last) : -1;
                const long high = and_ >= 0 && isWord(seq[size_t(and_)], QLatin1String("AND"))
                                      ? nextSig(seq, and_)
                                      : -1;
                relate({testedBefore(seq, i), lower,
                        high >= 0 ? chainFrom(seq, high) : Chain{}});
            } else if (isWord(n, QLatin1String("IN")) || isOperator(n, QLatin1String("IN"))
                       || isOperator(n, QLatin1String("NOT IN"))) {
                const long g = nextSig(seq, i);
                if (g < 0 || seq[size_t(g)].kind != Node::Group)
                    continue;
                std::vector<Node> &list = seq[size_t(g)].kids;
                const long head = firstSig(list, {0, list.size()});
                if (head < 0 || isKw(list[size_t(head)], Kw::Select))
                    continue;
                const Chain tested = testedBefore(seq, i);
                std::vector<Chain> items;
                bool date = holdsDate(tested);
                for (const Range &r : arguments(list)) {
                    items.push_back(chainOf(list, r));
                    date = date || holdsDate(items.back());
                }
                if (date) {
                    makeDates(tested);
                    for (const Chain &c : items)
                        makeDates(c);
                }
            } else if (isKw(n, Kw::Insert)) {
                convertInsertValues(seq, i);
            } else if (isArithmetic(n) && i > chainDone) {
                const Chain left = chainTo(seq, prevSig(seq, i));
                if (!left.valid())
                    continue;
                const Chain whole = chainFrom(seq, left.first);
                chainDone = whole.last;
                if (holdsDate(whole))
                    makeDates(whole);
            } else if (n.kind == Node::Group && i > 0) {
                const long name = prevSig(seq, i);
                if (name >= 0 && isCall(seq, name))
                    convertCallArguments(seq[size_t(name)], n);
            }
        }
    }

    // "x IN (...)", "x NOT IN (...)", "EXISTS (...)": only whether a row is
    // there counts, never how often.
    static bool isMembershipSubquery(const std::vector<Node> &seq, long group)
    {
        const long p = prevSig(seq, group);
        if (p < 0)
            return false;
        const Node &before = seq[size_t(p)];
        return isWord(before, QLatin1String("IN")) || isWord(before, QLatin1String("EXISTS"))
               || isOperator(before, QLatin1String("IN"))
               || isOperator(before, QLatin1String("NOT IN"));
    }

    // In a subquery whose rows only count by being there, a derived table's
    // UNION may keep duplicates: the engine pushes conditions into the arms of
    // a UNION ALL (so their indexes serve), never into those of a UNION.
    // Counting, grouping or limiting rows would see the duplicates: left alone.
    static void keepDuplicatesOfUnions(std::vector<Node> &kids)
    {
        const long first = firstSig(kids, Range{0, kids.size()});
        if (first < 0 || !isKw(kids[size_t(first)], Kw::Select))
            return;
        for (size_t k = 0; k < kids.size(); ++k) {
            const Node &n = kids[k];
            static const QLatin1String counting[] = {
                QLatin1String("TOP"), QLatin1String("GROUP"), QLatin1String("HAVING"),
                QLatin1String("LIMIT"), QLatin1String("COUNT"), QLatin1String("SUM"),
                QLatin1String("AVG"), QLatin1String("MIN"), QLatin1String("MAX"),
                QLatin1String("UNION"), QLatin1String("EXCEPT"), QLatin1String("INTERSECT")};
            for (QLatin1String word : counting) {
                if (isWord(n, word))
                    return;
            }
        }
        for (size_t k = 0; k < kids.size(); ++k) {
            if (kids[k].kind != Node::Group || kids[k].removed)
                continue;
            const long p = prevSig(kids, long(k));
            if (p < 0 || !(isKw(kids[size_t(p)], Kw::From) || kids[size_t(p)].tok
                           == TokenKind::Comma || isWord(kids[size_t(p)], QLatin1String("JOIN"))))
                continue;
            std::vector<Node> &derived = kids[k].kids;
            const long head = firstSig(derived, Range{0, derived.size()});
            if (head < 0 || !isKw(derived[size_t(head)], Kw::Select))
                continue;
            for (long u = 0; u < long(derived.size()); ++u) {
                if (!isKw(derived[size_t(u)], Kw::Union))
                    continue;
                const long next = nextSig(derived, u);
                if (next >= 0 && isKw(derived[size_t(next)], Kw::All))
                    continue;
                derived[size_t(u)].text = QStringLiteral("UNION ALL");
            }
        }
    }

    // The engine runs LIKE through our function (T-SQL rules), which no index
    // serves. A text column tested against a plain prefix ('SMI%') also gets
    // the range the prefix implies, in the column's collation, so its index
    // finds the candidates and LIKE keeps deciding.
    void addPrefixRanges(std::vector<Node> &seq) const
    {
        for (long i = long(seq.size()) - 1; i >= 0; --i) {
            if (!isKw(seq[size_t(i)], Kw::Like))
                continue;
            const long c = prevSig(seq, i);
            const long p = nextSig(seq, i);
            if (c < 0 || p < 0)
                continue;
            const Node &column = seq[size_t(c)];
            const Node &pattern = seq[size_t(p)];
            if (column.kind != Node::Name || isKw(column, Kw::Not) || pattern.kind != Node::Tok
                || pattern.tok != TokenKind::String) {
                continue;
            }
            // Only a pattern of one literal, not one joined with more text.
            const long after = nextSig(seq, p);
            if (after >= 0
                && (isKw(seq[size_t(after)], Kw::Escape)
                    || isOperator(seq[size_t(after)], QLatin1String("||"))
                    || isOperator(seq[size_t(after)], QLatin1String("+"))))
                continue;
            if (typeOfOperandEndingAt(seq, c) != ValueType::Text)
                continue;
            const QString low = likePrefix(pattern.text.isNull() ? pattern.view
                                                                 : QStringView(pattern.text));
            if (low.isEmpty())
                continue;
            QString high = low;
            high[high.size() - 1] = QChar(char16_t(high.back().unicode() + 1));
            QString name;
            emitName(column, name);
            name = name.trimmed();
            seq.insert(seq.begin() + p + 1, rawNode(QStringLiteral(")")));
            seq.insert(seq.begin() + c,
                       rawNode(QStringLiteral("(%1 >= '%2' COLLATE TSQL_CI AND %1 < '%3' "
                                              "COLLATE TSQL_CI AND ")
                                   .arg(name, low, high)));
        }
    }

    // "x >= GETDATE() - n" keeps the rows of a recent window, few of a log that
    // spans years. Without a histogram the engine takes a quarter of the rows
    // for any range and prefers reading a whole dorm in date order to sorting
    // the window; unlikely() tells it better and changes no result.
    void addRecentWindowHints(std::vector<Node> &seq, std::vector<TopClause> &tops) const
    {
        for (long i = long(seq.size()) - 1; i >= 0; --i) {
            const Node &op = seq[size_t(i)];
            if (!isOperator(op, QLatin1String(">=")) && !isOperator(op, QLatin1String(">")))
                continue;
            const long left = prevSig(seq, i);
            if (left < 0 || !(seq[size_t(left)].kind == Node::Group
                              || (seq[size_t(left)].kind == Node::Name
                                  && seq[size_t(left)].kw == 0))) {
                continue;
            }
            const long before = prevSig(seq, left);
            if (before >= 0 && !isConditionStart(seq[size_t(before)]))
                continue;
            const long end = endOfNowExpression(seq, nextSig(seq, i));
            if (end < 0)
                continue;
            const long after = nextSig(seq, end);
            if (after >= 0 && !isConditionEnd(seq[size_t(after)]))
                continue;
            seq.insert(seq.begin() + end + 1, rawNode(QStringLiteral(")")));
            seq.insert(seq.begin() + left, rawNode(QStringLiteral("unlikely(")));
            for (TopClause &top : tops) {
                top.select += top.select >= size_t(left) ? 1 : 0;
                top.select += top.select > size_t(end) + 1 ? 1 : 0;
            }
        }
    }

    // Whether a condition of the sequence keeps a recent window of rows.
    static bool holdsRecentWindow(const std::vector<Node> &seq)
    {
        for (long i = 0; i < long(seq.size()); ++i) {
            if (recentWindowEnd(seq, i) >= 0)
                return true;
        }
        return false;
    }

    // The last node of "x >= GETDATE() - n" whose operator is at i, or -1.
    static long recentWindowEnd(const std::vector<Node> &seq, long i)
    {
        const Node &op = seq[size_t(i)];
        if (!isOperator(op, QLatin1String(">=")) && !isOperator(op, QLatin1String(">")))
            return -1;
        const long left = prevSig(seq, i);
        if (left < 0 || !(seq[size_t(left)].kind == Node::Group
                          || (seq[size_t(left)].kind == Node::Name
                              && seq[size_t(left)].kw == 0))) {
            return -1;
        }
        const long before = prevSig(seq, left);
        if (before >= 0 && !isConditionStart(seq[size_t(before)]))
            return -1;
        const long end = endOfNowExpression(seq, nextSig(seq, i));
        if (end < 0)
            return -1;
        const long after = nextSig(seq, end);
        if (after >= 0 && !isConditionEnd(seq[size_t(after)]))
            return -1;
        return end;
    }

    // "col = ANY (SELECT c FROM ...)" under a recent window: the engine would
    // first gather every c of the subquery (every link of every inmate whose
    // name matches); testing each row of the window on its own reads a few
    // index entries per row. Outside NOT the two agree: a row without a match
    // fails either way.
    void testMembershipPerRow(std::vector<Node> &seq) const
    {
        for (long i = 0; i < long(seq.size()); ++i) {
            if (!isOperator(seq[size_t(i)], QLatin1String("IN")))
                continue;
            const long c = prevSig(seq, i);
            const long g = nextSig(seq, i);
            if (c < 0 || g < 0 || seq[size_t(g)].kind != Node::Group)
                continue;
            Node &column = seq[size_t(c)];
            const long before = prevSig(seq, c);
            if (column.kind != Node::Name || column.kw != 0 || !column.text.isNull()
                || (before >= 0 && !isConditionStart(seq[size_t(before)]))
                || (before >= 0 && isKw(seq[size_t(before)], Kw::Not)))
                continue;
            std::vector<Node> &kids = seq[size_t(g)].kids;
            const long select = firstSig(kids, {0, kids.size()});
            const long item = select >= 0 ? nextSig(kids, select) : -1;
            const long from = item >= 0 ? nextSig(kids, item) : -1;
            if (from < 0 || !isKw(kids[size_t(select)], Kw::Select)
                || kids[size_t(item)].kind != Node::Name || kids[size_t(item)].kw != 0
                || !kids[size_t(item)].text.isNull() || !isKw(kids[size_t(from)], Kw::From))
                continue;
            const QString key = partText(kids[size_t(item)].parts[kids[size_t(item)].partCount
                                                                  - 1]);
            // An unqualified column of the same name would find the subquery's.
            if (column.partCount == 1 && partText(column.parts[0]).compare(key, Qt::CaseInsensitive)
                                             == 0)
                continue;
            QString tested;
            emitName(column, tested);
            column.removed = true;
            seq[size_t(i)].text = QStringLiteral("EXISTS");
            kids.insert(kids.begin(), rawNode(QStringLiteral("SELECT 1 FROM (")));
            kids.push_back(rawNode(QStringLiteral(") jl_member WHERE %1 = jl_member.%2")
                                       .arg(tested.trimmed(), quoteName(key))));
        }
    }

    static bool isConditionStart(const Node &n)
    {
        for (const char *word : {"WHERE", "AND", "OR", "ON", "HAVING", "WHEN", "NOT"}) {
            if (isWord(n, QLatin1String(word)))
                return true;
        }
        return false;
    }

    static bool isConditionEnd(const Node &n)
    {
        if (n.kind == Node::Tok && n.tok == TokenKind::Semicolon)
            return true;
        for (const char *word : {"AND", "OR", "ORDER", "GROUP", "HAVING", "UNION", "EXCEPT",
                                 "INTERSECT", "THEN"}) {
            if (isWord(n, QLatin1String(word)))
                return true;
        }
        return false;
    }

    // The last node of "GETDATE()" or "GETDATE() - n" starting at k; -1 for
    // anything else.
    static long endOfNowExpression(const std::vector<Node> &seq, long k)
    {
        if (k < 0)
            return -1;
        long end = -1;
        const Node &n = seq[size_t(k)];
        if (n.kind == Node::Name && n.text == QLatin1String("GETDATE()")) {
            end = k;
        } else if (isWord(n, QLatin1String("GETDATE"))) {
            const long g = nextSig(seq, k);
            if (g < 0 || seq[size_t(g)].kind != Node::Group
                || firstSig(seq[size_t(g)].kids, {0, seq[size_t(g)].kids.size()}) >= 0) {
                return -1;
            }
            end = g;
        } else {
            return -1;
        }
        const long op = nextSig(seq, end);
        if (op < 0 || !(isOperator(seq[size_t(op)], QLatin1String("-"))
                        || isOperator(seq[size_t(op)], QLatin1String("+")))) {
            return end;
        }
        const long amount = nextSig(seq, op);
        if (amount < 0)
            return -1;
        const Node &a = seq[size_t(amount)];
        const bool number = a.kind == Node::Tok && a.tok == TokenKind::Number;
        return number || a.kind == Node::Group ? amount : -1;
    }

    // The lower-cased prefix of a pattern that is ASCII letters and digits
    // followed by one "%"; empty for any other pattern.
    static QString likePrefix(QStringView literal)
    {
        if (literal.size() < 4 || literal.front() != QLatin1Char('\'')
            || literal.back() != QLatin1Char('\''))
            return {};
        const QStringView body = literal.mid(1, literal.size() - 2);
        if (body.size() < 2 || body.back() != QLatin1Char('%'))
            return {};
        QString prefix;
        for (QChar ch : body.left(body.size() - 1)) {
            const char16_t u = ch.unicode();
            const bool alnum = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z')
                               || (u >= '0' && u <= '9');
            if (!alnum)
                return {};
            prefix += QChar(u >= 'A' && u <= 'Z' ? char16_t(u + 32) : u);
        }
        return prefix;
    }

    // ---- function calls -------------------------------------------------

    void rewriteCall(Node &name, Node &group, const FnInfo &info)
    {
        switch (info.kind) {
        case FnKind::Unsupported:
            fail(QString(info.name) + QStringLiteral("()"));
        case FnKind::Keep:
            break;
        case FnKind::Rename:
            name.text = QString::fromLatin1(info.replacement);
            name.type = info.type;
            break;
        case FnKind::IsNull:
            rewrite(group.kids, false);
            group.done = true;
            if (arguments(group.kids).size() != 2)
                fail(QStringLiteral("ISNULL without two arguments"));
            name.text = QStringLiteral("ifnull");
            name.type = typeOfCall(name, group);
            return;
        case FnKind::DatePart:
            rewriteDatePartCall(QString(info.name), group);
            break;
        case FnKind::Convert:
        case FnKind::Cast:
            rewriteConversion(info.kind == FnKind::Convert, name, group);
            return;
        case FnKind::ColumnProperty:
            rewriteColumnProperty(group);
            break;
        case FnKind::Left: {
            rewrite(group.kids, false);
            group.done = true;
            const auto args = arguments(group.kids);
            if (args.size() != 2)
                fail(QStringLiteral("LEFT without two arguments"));
            group.kids.insert(group.kids.begin() + long(args[1].begin),
                              rawNode(QStringLiteral(" 1,")));
            name.text = QStringLiteral("substr");
            name.type = ValueType::Text;
            return;
        }
        case FnKind::Right:
            name.text = QString::fromLatin1(info.replacement);
            name.type = ValueType::Text;
            break;
        case FnKind::Concat:
            rewriteConcat(name, group);
            return;
        }
        if (!group.done) {
            rewrite(group.kids, false);
            group.done = true;
        }
    }

    void rewriteDatePartCall(const QString &fnName, Node &group)
    {
        const auto args = arguments(group.kids);
        const size_t expected = fnName == QLatin1String("DATEPART") ? 2 : 3;
        if (args.size() != expected)
            fail(fnName + QStringLiteral(" with ") + QString::number(args.size())
                 + QStringLiteral(" arguments"));
        const long first = firstSig(group.kids, args[0]);
        if (first < 0 || sigCount(group.kids, args[0]) != 1
            || !isPlainWord(group.kids[size_t(first)]))
            fail(fnName + QStringLiteral(" without a datepart"));
        Node &part = group.kids[size_t(first)];
        const QString canonical = canonicalDatePart(partText(part.parts[0]));
        if (canonical.isEmpty())
            fail(fnName + QStringLiteral(" datepart ") + partText(part.parts[0]));
        part = rawNode(QLatin1Char('\'') + canonical + QLatin1Char('\''), ValueType::Text);
        rewrite(group.kids, false);
        group.done = true;
    }

    void rewriteColumnProperty(Node &group)
    {
        const auto args = arguments(group.kids);
        if (args.size() != 3)
            fail(QStringLiteral("COLUMNPROPERTY without three arguments"));
        const long first = firstSig(group.kids, args[0]);
        if (first < 0)
            fail(QStringLiteral("COLUMNPROPERTY"));
        Node &object = group.kids[size_t(first)];
        if (object.kind == Node::Name && isPlainWord(object)
            && partIs(object.parts[0], QLatin1String("OBJECT_ID"))) {
            const long g = nextSig(group.kids, first);
            if (g < 0 || g >= long(args[0].end) || group.kids[size_t(g)].kind != Node::Group)
                fail(QStringLiteral("OBJECT_ID"));
            Node inner = std::move(group.kids[size_t(g)]);
            group.kids[size_t(g)].removed = true;
            // The table name: OBJECT_ID's argument stands where the call stood.
            object = Node();
            object.kind = Node::Group;
            object.kids = std::move(inner.kids);
            rewrite(object.kids, false);
            object.done = true;
        }
    }

    struct TargetType
    {
        QString name;   // upper case
        int width = -1; // -1 none given, -2 max
        int scale = -1;
    };

    TargetType readType(const std::vector<Node> &kids, Range r) const
    {
        TargetType type;
        const long first = firstSig(kids, r);
        if (first < 0 || !isPlainWord(kids[size_t(first)]))
            fail(QStringLiteral("conversion without a type"));
        type.name = partText(kids[size_t(first)].parts[0]).toUpper();
        long next = nextSig(kids, first);
        if (next >= 0 && next < long(r.end) && kids[size_t(next)].kind == Node::Group) {
            const Node &sizes = kids[size_t(next)];
            const auto args = arguments(sizes.kids);
            for (size_t a = 0; a < args.size() && a < 2; ++a) {
                const QString value = emitText(sizes.kids, args[a]);
                int number = -2;
                if (value.compare(QLatin1String("max"), Qt::CaseInsensitive) != 0) {
                    bool ok = false;
                    number = value.toInt(&ok);
                    if (!ok)
                        fail(QStringLiteral("type size ") + value);
                }
                (a == 0 ? type.width : type.scale) = number;
            }
            next = nextSig(kids, next);
        }
        if (next >= 0 && next < long(r.end))
            fail(QStringLiteral("conversion type ") + emitText(kids, r));
        return type;
    }

    void rewriteConversion(bool isConvert, Node &name, Node &group)
    {
        Range typeRange;
        Range exprRange;
        std::vector<Node> style;
        const QString what = isConvert ? QStringLiteral("CONVERT") : QStringLiteral("CAST");
        if (isConvert) {
            const auto args = arguments(group.kids);
            if (args.size() < 2 || args.size() > 3)
                fail(QStringLiteral("CONVERT without two or three arguments"));
            typeRange = args[0];
            exprRange = args[1];
            if (args.size() == 3)
                style = take(group.kids, args[2]);
        } else {
            long as = -1;
            for (size_t k = 0; k < group.kids.size(); ++k) {
                if (isKw(group.kids[k], Kw::As))
                    as = long(k);
            }
            if (as < 0)
                fail(QStringLiteral("CAST without AS"));
            exprRange = {0, size_t(as)};
            typeRange = {size_t(as) + 1, group.kids.size()};
        }
        const TargetType type = readType(group.kids, typeRange);
        std::vector<Node> expr = take(group.kids, exprRange);
        rewrite(expr, false);
        const QString &t = type.name;
        if (t == QLatin1String("DATETIME") || t == QLatin1String("SMALLDATETIME")
            || t == QLatin1String("DATETIME2") || t == QLatin1String("DATE")
            || t == QLatin1String("TIME")) {
            makeDates(chainOf(expr, {0, expr.size()}));
        }
        const bool fromDate = typeOfRange(expr, {0, expr.size()}) == ValueType::DateTime;
        QString styleText;
        if (!style.empty()) {
            rewrite(style, false);
            styleText = emitText(style, {0, style.size()});
        }

        std::vector<Node> kids;
        auto append = [&kids](std::vector<Node> &&nodes) {
            for (Node &n : nodes)
                kids.push_back(std::move(n));
        };
        if (t == QLatin1String("VARCHAR") || t == QLatin1String("NVARCHAR")
            || t == QLatin1String("CHAR") || t == QLatin1String("NCHAR")
            || t == QLatin1String("TEXT") || t == QLatin1String("NTEXT")
            || t == QLatin1String("SYSNAME") || t == QLatin1String("UNIQUEIDENTIFIER")) {
            int width = type.width == -1 ? 30 : type.width;
            if (t == QLatin1String("TEXT") || t == QLatin1String("NTEXT")
                || t == QLatin1String("UNIQUEIDENTIFIER"))
                width = -2;
            if (fromDate) {
                name.text = QStringLiteral("tsql_datetext");
                append(std::move(expr));
                kids.push_back(rawNode(QStringLiteral(", %1, %2")
                                           .arg(styleText.isEmpty() ? QStringLiteral("0")
                                                                    : styleText)
                                           .arg(width < 0 ? -1 : width)));
            } else if (width >= 0) {
                name.text = QStringLiteral("substr");
                kids.push_back(rawNode(QStringLiteral("CAST(")));
                append(std::move(expr));
                kids.push_back(rawNode(QStringLiteral(" AS TEXT), 1, %1").arg(width)));
            } else {
                name.text = QStringLiteral("CAST");
                append(std::move(expr));
                kids.push_back(rawNode(QStringLiteral(" AS TEXT")));
            }
            name.type = ValueType::Text;
        } else if (t == QLatin1String("INT") || t == QLatin1String("INTEGER")
                   || t == QLatin1String("BIGINT") || t == QLatin1String("SMALLINT")
                   || t == QLatin1String("TINYINT")) {
            name.text = QStringLiteral("CAST");
            if (fromDate)
                kids.push_back(rawNode(QStringLiteral("round(")));
            append(std::move(expr));
            kids.push_back(rawNode(fromDate ? QStringLiteral(") AS INTEGER")
                                            : QStringLiteral(" AS INTEGER")));
            name.type = ValueType::Number;
        } else if (t == QLatin1String("FLOAT") || t == QLatin1String("REAL")) {
            name.text = QStringLiteral("CAST");
            append(std::move(expr));
            kids.push_back(rawNode(QStringLiteral(" AS REAL")));
            name.type = ValueType::Number;
        } else if (t == QLatin1String("DECIMAL") || t == QLatin1String("NUMERIC")
                   || t == QLatin1String("MONEY") || t == QLatin1String("SMALLMONEY")) {
            int scale = type.scale < 0 ? 0 : type.scale;
            if (t.endsWith(QLatin1String("MONEY")))
                scale = 4;
            name.text = QStringLiteral("round");
            kids.push_back(rawNode(QStringLiteral("CAST(")));
            append(std::move(expr));
            kids.push_back(rawNode(QStringLiteral(" AS REAL), %1").arg(scale)));
            name.type = ValueType::Number;
        } else if (t == QLatin1String("DATETIME") || t == QLatin1String("SMALLDATETIME")
                   || t == QLatin1String("DATETIME2") || t == QLatin1String("DATE")
                   || t == QLatin1String("TIME")) {
            std::vector<Node> inner;
            inner.push_back(rawNode(QStringLiteral("tsql_datetime(")));
            for (Node &n : expr)
                inner.push_back(std::move(n));
            if (!styleText.isEmpty())
                inner.push_back(rawNode(QStringLiteral(", ") + styleText));
            inner.push_back(rawNode(QStringLiteral(")")));
            if (t == QLatin1String("DATE"))
                name.text = QStringLiteral("JustTheDate");
            else if (t == QLatin1String("TIME"))
                name.text = QStringLiteral("JustTheTime");
            else
                name.text = QString();
            if (name.text.isNull()) {
                // tsql_datetime(x) itself: drop the wrapping call name.
                name.text = QStringLiteral("tsql_datetime");
                inner.erase(inner.begin());
                inner.pop_back();
            }
            append(std::move(inner));
            name.type = ValueType::DateTime;
        } else if (t == QLatin1String("BIT")) {
            name.text = QStringLiteral("tsql_bit");
            append(std::move(expr));
            name.type = ValueType::Number;
        } else {
            fail(what + QStringLiteral(" to ") + t);
        }
        group.kids = std::move(kids);
        group.done = true;
    }

    void rewriteConcat(Node &name, Node &group)
    {
        rewrite(group.kids, false);
        const auto args = arguments(group.kids);
        if (args.size() < 2)
            fail(QStringLiteral("CONCAT with fewer than two arguments"));
        std::vector<Node> kids;
        for (size_t a = 0; a < args.size(); ++a) {
            kids.push_back(rawNode(a == 0 ? QStringLiteral("ifnull(")
                                          : QStringLiteral(" || ifnull(")));
            for (Node &n : take(group.kids, args[a]))
                kids.push_back(std::move(n));
            kids.push_back(rawNode(QStringLiteral(", '')")));
        }
        group.kids = std::move(kids);
        group.done = true;
        name.removed = true;
        group.type = ValueType::Text;
    }

    // ---- statements, set operations and TOP ------------------------------

    std::vector<Range> splitStatements(const std::vector<Node> &seq) const
    {
        std::vector<Range> statements;
        size_t begin = 0;
        QString first;          // first keyword of the current statement
        bool sawValues = false;
        long previous = -1;
        auto close = [&](size_t end, size_t nextBegin) {
            statements.push_back({begin, end});
            begin = nextBegin;
            first.clear();
            sawValues = false;
        };
        for (size_t i = 0; i < seq.size(); ++i) {
            const Node &n = seq[i];
            // Text put in by the translation never starts a statement.
            if (!n.significant() || n.kind == Node::Raw)
                continue;
            if (n.kind == Node::Tok && n.tok == TokenKind::Semicolon) {
                close(i, i + 1);
                previous = -1;
                continue;
            }
            if (isPlainWord(n)) {
                static const QLatin1String starters[] = {
                    QLatin1String("SELECT"), QLatin1String("INSERT"), QLatin1String("UPDATE"),
                    QLatin1String("DELETE"), QLatin1String("CREATE"), QLatin1String("DROP"),
                    QLatin1String("ALTER"), QLatin1String("WITH")};
                QLatin1String word;
                for (const QLatin1String &w : starters) {
                    if (isKeyword(n, w))
                        word = w;
                }
                const bool starter = !word.isEmpty() && word != QLatin1String("WITH");
                if (starter && !first.isEmpty()
                    && startsNewStatement(word, first, sawValues,
                                          previous >= 0 ? &seq[size_t(previous)] : nullptr)) {
                    close(i, i);
                }
                if (first.isEmpty())
                    first = word.isEmpty() ? QStringLiteral("?") : QString(word);
                if (isKw(n, Kw::Values))
                    sawValues = true;
            } else if (first.isEmpty()) {
                first = QStringLiteral("?");
            }
            previous = long(i);
        }
        statements.push_back({begin, seq.size()});
        return statements;
    }

    static bool startsNewStatement(QLatin1String word, const QString &first, bool sawValues,
                                   const Node *previous)
    {
        if (first == QLatin1String("CREATE") || first == QLatin1String("ALTER")
            || first == QLatin1String("WITH"))
            return word == QLatin1String("CREATE") || word == QLatin1String("DROP")
                   || word == QLatin1String("ALTER");
        if (word == QLatin1String("SELECT")) {
            if (previous && (isKw(*previous, Kw::Union)
                             || isKw(*previous, Kw::All)
                             || isKw(*previous, Kw::Except)
                             || isKw(*previous, Kw::Intersect)))
                return false;
            if (first == QLatin1String("INSERT"))
                return sawValues;
            return true;
        }
        if (previous && isKw(*previous, Kw::On))
            return false;
        return true;
    }

    struct Member
    {
        size_t begin = 0;
        size_t end = 0;
    };

    static bool isSetOperator(const Node &n)
    {
        return isKw(n, Kw::Union) || isKw(n, Kw::Except)
               || isKw(n, Kw::Intersect);
    }

    static std::vector<Member> members(const std::vector<Node> &seq, Range r)
    {
        std::vector<Member> list;
        size_t begin = r.begin;
        for (size_t i = r.begin; i < r.end; ++i) {
            if (!isSetOperator(seq[i]))
                continue;
            list.push_back({begin, i});
            size_t next = i + 1;
            const long after = nextSig(seq, long(i));
            if (after >= 0 && size_t(after) < r.end && isKw(seq[size_t(after)], Kw::All))
                next = size_t(after) + 1;
            begin = next;
        }
        list.push_back({begin, r.end});
        if (list.size() > 1) {
            // A final ORDER BY sorts the whole set, not its last member.
            Member &last = list.back();
            for (size_t i = last.begin; i < last.end; ++i) {
                if (isKw(seq[i], Kw::Order)) {
                    last.end = i;
                    break;
                }
            }
        }
        return list;
    }

    static long lastSig(const std::vector<Node> &seq, size_t begin, size_t end)
    {
        for (size_t k = end; k > begin; --k) {
            if (seq[k - 1].significant())
                return long(k - 1);
        }
        return -1;
    }

    struct Insertion
    {
        size_t at;       // the node is inserted before this index
        QString text;
        int order;       // among insertions at the same index, higher goes first
    };

    void applyTops(std::vector<Node> &seq, const std::vector<TopClause> &tops, bool topLevel)
    {
        std::vector<Range> ranges;
        if (topLevel)
            ranges = splitStatements(seq);
        else
            ranges.push_back({0, seq.size()});
        std::vector<Insertion> insertions;
        for (const Range &r : ranges) {
            const std::vector<Member> parts = members(seq, r);
            const bool compound = parts.size() > 1;
            for (const Member &m : parts) {
                const long first = firstSig(seq, {m.begin, m.end});
                const long last = lastSig(seq, m.begin, m.end);
                if (first < 0)
                    continue;
                // "(SELECT ...) UNION (SELECT ...)": the engine wants a plain SELECT.
                if ((compound || topLevel) && first == last
                    && seq[size_t(first)].kind == Node::Group) {
                    const Node &g = seq[size_t(first)];
                    const long inner = firstSig(g.kids, {0, g.kids.size()});
                    if (inner >= 0 && isKw(g.kids[size_t(inner)], Kw::Select))
                        insertions.push_back({size_t(first), QStringLiteral("SELECT * FROM "), 0});
                }
                for (const TopClause &top : tops) {
                    if (top.select < m.begin || top.select >= m.end)
                        continue;
                    if (!compound) {
                        const long end = lastSig(seq, r.begin, r.end);
                        insertions.push_back({size_t(end) + 1,
                                              QStringLiteral(" LIMIT ") + top.count, 1});
                    } else {
                        insertions.push_back({top.select, QStringLiteral("SELECT * FROM ("), 0});
                        insertions.push_back({size_t(last) + 1,
                                              QStringLiteral(" LIMIT ") + top.count
                                                  + QLatin1Char(')'), 1});
                    }
                }
            }
        }
        std::stable_sort(insertions.begin(), insertions.end(),
                         [](const Insertion &a, const Insertion &b) {
                             return a.at != b.at ? a.at > b.at : a.order < b.order;
                         });
        for (const Insertion &ins : insertions)
            seq.insert(seq.begin() + long(ins.at), rawNode(ins.text));
    }

    // ---- output ---------------------------------------------------------

    static void appendGlued(QString &out, QStringView piece)
    {
        if (piece.isEmpty())
            return;
        if (!out.isEmpty()) {
            const QChar a = out.back();
            const QChar b = piece.front();
            const bool glue = (jl::sql::isWordChar(a) && jl::sql::isWordChar(b))
                              || (a == QLatin1Char('-') && b == QLatin1Char('-'))
                              || (a == QLatin1Char('/') && b == QLatin1Char('*'))
                              || (a == QLatin1Char('\'') && b == QLatin1Char('\''))
                              || (a == QLatin1Char('"') && b == QLatin1Char('"'));
            if (glue)
                out += QLatin1Char(' ');
        }
        out += piece;
    }

    void emitName(const Node &n, QString &out) const
    {
        if (!n.text.isNull()) {
            appendGlued(out, n.text);
            return;
        }
        for (int k = 0; k < n.partCount; ++k) {
            const NamePart &p = n.parts[size_t(k)];
            const bool plain = p.kind == TokenKind::QuotedName
                               || (p.kind == TokenKind::Word && isSimpleSqliteIdentifier(p.raw));
            const QString quoted = plain ? QString() : quoteName(partText(p));
            const QStringView text = plain ? p.raw : QStringView(quoted);
            if (k == 0) {
                appendGlued(out, text);
            } else {
                out += QLatin1Char('.');
                out += text;
            }
        }
    }

    void emitRange(const std::vector<Node> &seq, size_t begin, size_t end, QString &out) const
    {
        const DepthGuard guard(*this);
        for (size_t k = begin; k < end && k < seq.size(); ++k) {
            const Node &n = seq[k];
            if (n.removed)
                continue;
            switch (n.kind) {
            case Node::Tok:
                if (n.tok == TokenKind::Semicolon)
                    break;
                appendGlued(out, n.text.isNull() ? n.view : QStringView(n.text));
                break;
            case Node::Raw:
                appendGlued(out, n.text);
                break;
            case Node::Name:
                emitName(n, out);
                break;
            case Node::Group:
                appendGlued(out, u"(");
                emitRange(n.kids, 0, n.kids.size(), out);
                out += QLatin1Char(')');
                break;
            }
        }
    }

    QStringView m_source;
    QString m_statement;
    const jl::schema::Catalog &m_catalog;
    std::vector<Token> m_tokens;
    int m_dateCandidates = 0; // date-shaped literals seen, converted or not
    mutable int m_depth = 0;  // frames of the recursion under way
    bool m_windowed = false;  // the conditions rewritten keep a recent window
};

} // namespace

QString untranslatableMessage(const QString &construct, const QString &statement)
{
    return QStringLiteral("The embedded database cannot run the construct '%1' in: %2")
        .arg(construct, statement.trimmed());
}

QStringList translateForSqlite(const QString &tsql, const jl::schema::Catalog &catalog)
{
    return Translator(tsql, catalog).run();
}

} // namespace jl::dialect
