#include "tsqlcalls.h"

namespace jl::dialect {

namespace {

const CallInfo *callInfo(unsigned short keyword)
{
    static const CallInfo table[] = {
        {QLatin1String("GETDATE"), CallKind::Plain, ValueType::DateTime},
        {QLatin1String("NEWID"), CallKind::Plain, ValueType::Text},
        {QLatin1String("SOUNDEX"), CallKind::Plain, ValueType::Text},
        {QLatin1String("LEN"), CallKind::Plain, ValueType::Number},
        {QLatin1String("YEAR"), CallKind::Plain, ValueType::Number},
        {QLatin1String("MONTH"), CallKind::Plain, ValueType::Number},
        {QLatin1String("DAY"), CallKind::Plain, ValueType::Number},
        {QLatin1String("JUSTTHEDATE"), CallKind::Plain, ValueType::DateTime},
        {QLatin1String("JUSTTHETIME"), CallKind::Plain, ValueType::DateTime},
        {QLatin1String("FNQV_GETUNIQUEID"), CallKind::Plain, ValueType::Text},
        {QLatin1String("CHARINDEX"), CallKind::Plain, ValueType::Number},
        {QLatin1String("UPPER"), CallKind::Plain, ValueType::Text},
        {QLatin1String("LOWER"), CallKind::Plain, ValueType::Text},
        {QLatin1String("LTRIM"), CallKind::Plain, ValueType::Text},
        {QLatin1String("RTRIM"), CallKind::Plain, ValueType::Text},
        {QLatin1String("SUBSTRING"), CallKind::Plain, ValueType::Text},
        {QLatin1String("REPLACE"), CallKind::Plain, ValueType::Text},
        {QLatin1String("ABS"), CallKind::Plain, ValueType::Number},
        {QLatin1String("ROUND"), CallKind::Plain, ValueType::Number},
        {QLatin1String("COUNT"), CallKind::Plain, ValueType::Number},
        {QLatin1String("SUM"), CallKind::Plain, ValueType::Number},
        {QLatin1String("AVG"), CallKind::Plain, ValueType::Number},
        {QLatin1String("DATEDIFF"), CallKind::DatePart, ValueType::Number},
        {QLatin1String("DATEADD"), CallKind::DatePart, ValueType::DateTime},
        {QLatin1String("DATEPART"), CallKind::DatePart, ValueType::Number},
        {QLatin1String("ISNULL"), CallKind::IsNull, ValueType::Unknown},
        {QLatin1String("CONVERT"), CallKind::Convert, ValueType::Unknown},
        {QLatin1String("CAST"), CallKind::Cast, ValueType::Unknown},
        {QLatin1String("COLUMNPROPERTY"), CallKind::ColumnProperty, ValueType::Number},
        {QLatin1String("LEFT"), CallKind::Left, ValueType::Text},
        {QLatin1String("RIGHT"), CallKind::Plain, ValueType::Text},
        {QLatin1String("CONCAT"), CallKind::Concat, ValueType::Text},
        {QLatin1String("CEILING"), CallKind::Plain, ValueType::Number},
        {QLatin1String("FLOOR"), CallKind::Plain, ValueType::Number},
        {QLatin1String("GETUTCDATE"), CallKind::Unsupported, ValueType::Unknown},
        {QLatin1String("SYSDATETIME"), CallKind::Unsupported, ValueType::Unknown},
        {QLatin1String("SYSUTCDATETIME"), CallKind::Unsupported, ValueType::Unknown},
        {QLatin1String("SYSDATETIMEOFFSET"), CallKind::Unsupported, ValueType::Unknown},
        {QLatin1String("DATENAME"), CallKind::Unsupported, ValueType::Unknown},
        {QLatin1String("EOMONTH"), CallKind::Unsupported, ValueType::Unknown},
        {QLatin1String("DATEFROMPARTS"), CallKind::Unsupported, ValueType::Unknown},
        {QLatin1String("FORMAT"), CallKind::Unsupported, ValueType::Unknown},
        {QLatin1String("STUFF"), CallKind::Unsupported, ValueType::Unknown},
        {QLatin1String("PATINDEX"), CallKind::Unsupported, ValueType::Unknown},
        {QLatin1String("REPLICATE"), CallKind::Unsupported, ValueType::Unknown},
        {QLatin1String("SPACE"), CallKind::Unsupported, ValueType::Unknown},
        {QLatin1String("STR"), CallKind::Unsupported, ValueType::Unknown},
        {QLatin1String("QUOTENAME"), CallKind::Unsupported, ValueType::Unknown},
        {QLatin1String("STRING_AGG"), CallKind::Unsupported, ValueType::Unknown},
        {QLatin1String("STRING_SPLIT"), CallKind::Unsupported, ValueType::Unknown},
        {QLatin1String("TRY_CONVERT"), CallKind::Unsupported, ValueType::Unknown},
        {QLatin1String("TRY_CAST"), CallKind::Unsupported, ValueType::Unknown},
        {QLatin1String("PARSE"), CallKind::Unsupported, ValueType::Unknown},
        {QLatin1String("TRY_PARSE"), CallKind::Unsupported, ValueType::Unknown},
        {QLatin1String("ISDATE"), CallKind::Unsupported, ValueType::Unknown},
        {QLatin1String("ISNUMERIC"), CallKind::Unsupported, ValueType::Unknown},
        {QLatin1String("CHOOSE"), CallKind::Unsupported, ValueType::Unknown},
        {QLatin1String("DIFFERENCE"), CallKind::Unsupported, ValueType::Unknown},
        {QLatin1String("OBJECT_ID"), CallKind::Unsupported, ValueType::Unknown},
        {QLatin1String("OBJECT_NAME"), CallKind::Unsupported, ValueType::Unknown},
        {QLatin1String("SCOPE_IDENTITY"), CallKind::Unsupported, ValueType::Unknown},
        {QLatin1String("IDENT_CURRENT"), CallKind::Unsupported, ValueType::Unknown},
        {QLatin1String("IDENTITY"), CallKind::Unsupported, ValueType::Unknown},
        {QLatin1String("NEWSEQUENTIALID"), CallKind::Unsupported, ValueType::Unknown},
        {QLatin1String("SUSER_SNAME"), CallKind::Unsupported, ValueType::Unknown},
        {QLatin1String("SUSER_NAME"), CallKind::Unsupported, ValueType::Unknown},
        {QLatin1String("USER_NAME"), CallKind::Unsupported, ValueType::Unknown},
        {QLatin1String("HOST_NAME"), CallKind::Unsupported, ValueType::Unknown},
        {QLatin1String("APP_NAME"), CallKind::Unsupported, ValueType::Unknown},
        {QLatin1String("DB_NAME"), CallKind::Unsupported, ValueType::Unknown},
        {QLatin1String("DB_ID"), CallKind::Unsupported, ValueType::Unknown},
        {QLatin1String("SERVERPROPERTY"), CallKind::Unsupported, ValueType::Unknown},
        {QLatin1String("DATABASEPROPERTYEX"), CallKind::Unsupported, ValueType::Unknown},
        {QLatin1String("OPENQUERY"), CallKind::Unsupported, ValueType::Unknown},
        {QLatin1String("OPENROWSET"), CallKind::Unsupported, ValueType::Unknown},
        {QLatin1String("OPENXML"), CallKind::Unsupported, ValueType::Unknown},
        {QLatin1String("CONTAINS"), CallKind::Unsupported, ValueType::Unknown},
        {QLatin1String("FREETEXT"), CallKind::Unsupported, ValueType::Unknown},
        {QLatin1String("CONTAINSTABLE"), CallKind::Unsupported, ValueType::Unknown},
        {QLatin1String("FREETEXTTABLE"), CallKind::Unsupported, ValueType::Unknown},
        {QLatin1String("CHECKSUM"), CallKind::Unsupported, ValueType::Unknown},
        {QLatin1String("BINARY_CHECKSUM"), CallKind::Unsupported, ValueType::Unknown},
        {QLatin1String("HASHBYTES"), CallKind::Unsupported, ValueType::Unknown},
        {QLatin1String("COALESCE"), CallKind::Plain, ValueType::Unknown},
    };
    static const std::vector<const CallInfo *> byKeyword = [] {
        std::vector<const CallInfo *> list(keywordTable().size(), nullptr);
        for (const CallInfo &info : table)
            list[keywordIndex(info.name)] = &info;
        list[0] = nullptr;
        return list;
    }();
    return byKeyword[keyword];
}

} // namespace

const CallInfo *callOf(const Node &name)
{
    if (name.partCount == 1 && name.parts[0].kind == jl::sql::TokenKind::Word)
        return callInfo(name.kw);
    return callInfo(keywordIndex(partText(name.parts[name.partCount - 1])));
}

std::vector<int> dateArguments(const Node &name)
{
    const CallInfo *info = callOf(name);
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
    if (fn == QLatin1String("ISNULL") || fn == QLatin1String("COALESCE"))
        return {-1};
    return {};
}

} // namespace jl::dialect
