#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>
#include <vector>

// What the server's built-in functions compute, for the embedded engine's own
// versions of them. Datetimes are serial days (see serialdate.h).
namespace jl::dialect {

// SOUNDEX as the server computes it on its default collation: the first
// character must be a letter (else "0000"), the first non-letter ends the code,
// vowels, Y and lower-case h and w separate equal codes, capital H and W do
// not. Letters outside Windows-1252 are first reduced to their base letter the
// way the server's code-page conversion does for common Latin letters.
QString soundex(QStringView text);

enum class DatePart {
    Year,
    Quarter,
    Month,
    DayOfYear,
    Day,
    Week,
    Weekday,
    Hour,
    Minute,
    Second,
    Millisecond,
};

// The canonical datepart names the translation passes ('minute', 'day', ...).
std::optional<DatePart> datePartFromName(QStringView name);

// Number of datepart boundaries crossed from a to b, as DATEDIFF counts.
qint64 dateDiff(DatePart part, double a, double b);
double dateAdd(DatePart part, qint64 number, double date);
int datePart(DatePart part, double date);

// A datetime written as text: ISO 8601 with 'T' or a blank, a date alone, or
// "yyyymmdd"; style 101 and 103 read mm/dd/yyyy and dd/mm/yyyy.
std::optional<double> serialFromText(QStringView text, int style = 0);

// CONVERT(varchar, datetime, style) for the usual styles; empty optional for a
// style the server would refuse.
std::optional<QString> dateText(double serial, int style);

// Comparison of the server's default collation: letter case and trailing
// blanks do not count. Arguments are UTF-8.
int compareCaseInsensitive(QByteArrayView a, QByteArrayView b);

// T-SQL LIKE: % _ [set] [^set] [a-z], case-insensitive; escape 0 for none.
class LikePattern
{
public:
    LikePattern(QByteArrayView pattern, char32_t escape);
    bool matches(QByteArrayView value) const;
    bool sameAs(QByteArrayView pattern, char32_t escape) const;

private:
    struct Element
    {
        enum Kind : unsigned char { Literal, One, Any, Set } kind = Literal;
        bool negate = false;
        char32_t ch = 0;
        int firstRange = 0;
        int rangeCount = 0;
    };
    QByteArray m_source;
    char32_t m_escape;
    std::vector<Element> m_elements;
    std::vector<std::pair<char32_t, char32_t>> m_ranges;
};

} // namespace jl::dialect
