#include "tsqlkeywords.h"

#include <algorithm>

namespace jl::dialect {

namespace {

std::vector<QLatin1String> makeKeywordTable()
{
    // Every word that a rule tests for must be listed here.
    std::vector<QLatin1String> words = {
        QLatin1String("ABS"), QLatin1String("ALL"), QLatin1String("ALTER"), QLatin1String("AND"),
        QLatin1String("ANY"), QLatin1String("APPLY"), QLatin1String("APP_NAME"),
        QLatin1String("AS"), QLatin1String("AVG"), QLatin1String("BETWEEN"),
        QLatin1String("BIGINT"), QLatin1String("BINARY_CHECKSUM"), QLatin1String("BIT"),
        QLatin1String("BULK"), QLatin1String("BY"), QLatin1String("CASE"), QLatin1String("CAST"),
        QLatin1String("CEILING"), QLatin1String("CHAR"), QLatin1String("CHARINDEX"),
        QLatin1String("CHECKSUM"), QLatin1String("CHOOSE"), QLatin1String("COALESCE"),
        QLatin1String("COLUMNPROPERTY"), QLatin1String("CONCAT"), QLatin1String("CONTAINS"),
        QLatin1String("CONTAINSTABLE"), QLatin1String("CONVERT"), QLatin1String("COUNT"),
        QLatin1String("CREATE"), QLatin1String("CROSS"), QLatin1String("CURRENT_TIMESTAMP"),
        QLatin1String("DATABASEPROPERTYEX"), QLatin1String("DATE"), QLatin1String("DATEADD"),
        QLatin1String("DATEDIFF"), QLatin1String("DATEFROMPARTS"), QLatin1String("DATENAME"),
        QLatin1String("DATEPART"), QLatin1String("DATETIME"), QLatin1String("DAY"),
        QLatin1String("DB_ID"), QLatin1String("DB_NAME"), QLatin1String("DECIMAL"),
        QLatin1String("DECLARE"), QLatin1String("DELETE"), QLatin1String("DIFFERENCE"),
        QLatin1String("DISTINCT"), QLatin1String("DROP"), QLatin1String("ELSE"),
        QLatin1String("EOMONTH"), QLatin1String("ESCAPE"), QLatin1String("EXCEPT"),
        QLatin1String("EXEC"), QLatin1String("EXECUTE"), QLatin1String("EXISTS"),
        QLatin1String("FASTFIRSTROW"), QLatin1String("FLOAT"), QLatin1String("FLOOR"),
        QLatin1String("FNQV_GETUNIQUEID"), QLatin1String("FORMAT"), QLatin1String("FREETEXT"),
        QLatin1String("FREETEXTTABLE"), QLatin1String("FROM"), QLatin1String("GETDATE"),
        QLatin1String("GETUTCDATE"), QLatin1String("GOTO"), QLatin1String("HASHBYTES"),
        QLatin1String("HAVING"), QLatin1String("HOLDLOCK"), QLatin1String("HOST_NAME"),
        QLatin1String("IDENTITY"), QLatin1String("IDENTITY_INSERT"),
        QLatin1String("IDENT_CURRENT"), QLatin1String("IN"), QLatin1String("INFORMATION_SCHEMA"),
        QLatin1String("INSERT"), QLatin1String("INT"), QLatin1String("INTEGER"),
        QLatin1String("INTERSECT"), QLatin1String("INTO"), QLatin1String("IS"),
        QLatin1String("ISDATE"), QLatin1String("ISNULL"), QLatin1String("ISNUMERIC"),
        QLatin1String("JOIN"), QLatin1String("JUSTTHEDATE"), QLatin1String("JUSTTHETIME"),
        QLatin1String("LEFT"), QLatin1String("LEN"), QLatin1String("LIKE"), QLatin1String("LOWER"),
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
        QLatin1String("STRING_SPLIT"), QLatin1String("STUFF"), QLatin1String("SUBSTRING"),
        QLatin1String("SUM"), QLatin1String("SUSER_NAME"), QLatin1String("SUSER_SNAME"),
        QLatin1String("SYSDATETIME"), QLatin1String("SYSDATETIMEOFFSET"), QLatin1String("SYSNAME"),
        QLatin1String("SYSUTCDATETIME"), QLatin1String("TABLOCK"), QLatin1String("TABLOCKX"),
        QLatin1String("TEXT"), QLatin1String("THEN"), QLatin1String("TIES"), QLatin1String("TIME"),
        QLatin1String("TINYINT"), QLatin1String("TOP"), QLatin1String("TRY_CAST"),
        QLatin1String("TRY_CONVERT"), QLatin1String("TRY_PARSE"), QLatin1String("UNION"),
        QLatin1String("UNIQUEIDENTIFIER"), QLatin1String("UNPIVOT"), QLatin1String("UPDATE"),
        QLatin1String("UPDATETEXT"), QLatin1String("UPDLOCK"), QLatin1String("UPPER"),
        QLatin1String("USER_NAME"), QLatin1String("VALUES"), QLatin1String("VARCHAR"),
        QLatin1String("WAITFOR"), QLatin1String("WHEN"), QLatin1String("WHERE"),
        QLatin1String("WITH"), QLatin1String("WRITETEXT"), QLatin1String("XLOCK"),
        QLatin1String("YEAR")
    };
    std::sort(words.begin(), words.end());
    words.insert(words.begin(), QLatin1String(""));
    return words;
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
        for (size_t i = 1; i < keywordTable().size(); ++i) {
            bool ascii = true;
            size_t h = keywordHash(QString(keywordTable()[i]), &ascii) % kKeywordSlots;
            while (table[h] != 0)
                h = (h + 1) % kKeywordSlots;
            table[h] = static_cast<unsigned short>(i);
        }
        return table;
    }();
    return buckets;
}

} // namespace

const std::vector<QLatin1String> &keywordTable()
{
    static const std::vector<QLatin1String> table = makeKeywordTable();
    return table;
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
        if (compareWord(word, keywordTable()[buckets[h]]) == 0)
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

} // namespace jl::dialect
