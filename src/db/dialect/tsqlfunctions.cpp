#include "tsqlfunctions.h"

#include "db/serialdate.h"

#include <QDate>

#include <cmath>

namespace jl::dialect {

namespace {

constexpr qint64 kMsPerDay = 86400000;
const QDate kEpoch(1900, 1, 1);

// Reads one code point of UTF-8; malformed bytes are taken one by one.
char32_t nextCodePoint(const unsigned char *&p, const unsigned char *end)
{
    const unsigned char c = *p++;
    if (c < 0x80)
        return c;
    int extra = 0;
    char32_t cp = 0;
    if ((c & 0xE0) == 0xC0) {
        extra = 1;
        cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        extra = 2;
        cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        extra = 3;
        cp = c & 0x07;
    } else {
        return c;
    }
    if (end - p < extra)
        return c;
    for (int i = 0; i < extra; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return c;
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    p += extra;
    return cp;
}

char32_t fold(char32_t c)
{
    if (c < 0x80)
        return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    return QChar::toCaseFolded(c);
}

qint64 floorDiv(qint64 a, qint64 b)
{
    qint64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

qint64 toMs(double serial)
{
    return qint64(std::llround(serial * double(kMsPerDay)));
}

double fromMs(qint64 ms)
{
    return double(ms) / double(kMsPerDay);
}

QDate dateOfMs(qint64 ms)
{
    return kEpoch.addDays(floorDiv(ms, kMsPerDay));
}

qint64 msOfDay(qint64 ms)
{
    return ms - floorDiv(ms, kMsPerDay) * kMsPerDay;
}

// ---- SOUNDEX ---------------------------------------------------------------

bool isAsciiLetter(char32_t c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The base letter of a character through its canonical decomposition.
char32_t decomposedBase(char32_t c)
{
    const QString decomposed = QString::fromUcs4(&c, 1).normalized(QString::NormalizationForm_D);
    if (decomposed.isEmpty())
        return 0;
    const char32_t base = decomposed.at(0).unicode();
    return isAsciiLetter(base) ? base : 0;
}

// What SOUNDEX sees of a character after the server's conversion to
// Windows-1252: an ASCII or Latin-1 letter, or 0 for anything that stops it.
char32_t soundexLetter(char32_t c)
{
    if (c < 0x80)
        return isAsciiLetter(c) ? c : 0;
    if (c >= 0xC0 && c <= 0xFF)
        return (c == 0xD7 || c == 0xF7) ? 0 : c;
    if (c >= 0x100 && c <= 0x17F) {
        switch (c) {
        case 0x110: return 0xD0;
        case 0x111: return 'd';
        case 0x126: return 'H';
        case 0x127: return 'h';
        case 0x131: return 'i';
        case 0x141: return 'L';
        case 0x142: return 'l';
        case 0x166: return 'T';
        case 0x167: return 't';
        // Letters that exist in Windows-1252 outside its letter range.
        case 0x152: case 0x153: case 0x160: case 0x161: case 0x178: case 0x17D: case 0x17E:
            return 0;
        default:
            return decomposedBase(c);
        }
    }
    if (c >= 0x180 && c <= 0x24F) {
        switch (c) {
        case 0x180: return 'b';
        case 0x189: return 0xD0;
        case 0x197: return 'I';
        case 0x19A: return 'l';
        case 0x19F: return 'O';
        case 0x1A0: return 'O';
        case 0x1A1: return 'o';
        case 0x1AB: return 't';
        case 0x1AE: return 'T';
        case 0x1AF: return 'U';
        case 0x1B0: return 'u';
        case 0x1B6: return 'z';
        case 0x1E4: return 'G';
        case 0x1E5: return 'g';
        default:
            if ((c >= 0x1CD && c <= 0x1DC) || c == 0x1DE || c == 0x1DF
                || (c >= 0x1E6 && c <= 0x1ED) || c == 0x1F0)
                return decomposedBase(c);
            return 0;
        }
    }
    if (c >= 0xFF21 && c <= 0xFF3A)
        return c - 0xFF21 + 'A';
    if (c >= 0xFF41 && c <= 0xFF5A)
        return c - 0xFF41 + 'a';
    switch (c) {
    case 0x212A: return 'K';
    case 0x212B: return 0xC5;
    case 0x3A3: return 'S';
    case 0x3B1: return 'a';
    case 0x3B2: return 0xDF;
    default: return 0;
    }
}

// Soundex digit of a letter; 0 separates, -1 is transparent (capital H, W).
int soundexCode(char32_t c)
{
    if (c == 'H' || c == 'W')
        return -1;
    switch (c < 0x80 ? (c & ~char32_t(0x20)) : c) {
    case 'B': case 'F': case 'P': case 'V':
        return 1;
    case 'C': case 'G': case 'J': case 'K': case 'Q': case 'S': case 'X': case 'Z':
        return 2;
    case 'D': case 'T':
        return 3;
    case 'L':
        return 4;
    case 'M': case 'N':
        return 5;
    case 'R':
        return 6;
    default:
        return 0;
    }
}

char32_t soundexUpper(char32_t c)
{
    if (c >= 'a' && c <= 'z')
        return c - 32;
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
        return c - 0x20;
    if (c == 0xFF)
        return 0x178;
    return c;
}

// ---- date text -------------------------------------------------------------

QString pad(int value, int width)
{
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

} // namespace

QString soundex(QStringView text)
{
    const QList<uint> cps = text.toUcs4();
    if (cps.isEmpty())
        return QStringLiteral("0000");
    const char32_t first = soundexLetter(cps[0]);
    if (!first)
        return QStringLiteral("0000");
    const char32_t upper = soundexUpper(first);
    QString code = QString::fromUcs4(&upper, 1);
    int previous = std::max(soundexCode(first), 0);
    int digits = 0;
    for (qsizetype i = 1; i < cps.size() && digits < 3; ++i) {
        const char32_t letter = soundexLetter(cps[i]);
        if (!letter)
            break;
        const int digit = soundexCode(letter);
        if (digit < 0)
            continue;
        if (digit == 0) {
            previous = 0;
            continue;
        }
        if (digit != previous) {
            code += QChar(u'0' + digit);
            ++digits;
        }
        previous = digit;
    }
    for (; digits < 3; ++digits)
        code += QLatin1Char('0');
    return code;
}

std::optional<DatePart> datePartFromName(QStringView name)
{
    static const struct { const char *name; DatePart part; } table[] = {
        {"year", DatePart::Year}, {"quarter", DatePart::Quarter}, {"month", DatePart::Month},
        {"dayofyear", DatePart::DayOfYear}, {"day", DatePart::Day}, {"week", DatePart::Week},
        {"weekday", DatePart::Weekday}, {"hour", DatePart::Hour},
        {"minute", DatePart::Minute}, {"second", DatePart::Second},
        {"millisecond", DatePart::Millisecond},
    };
    for (const auto &row : table) {
        if (name.compare(QLatin1String(row.name), Qt::CaseInsensitive) == 0)
            return row.part;
    }
    return std::nullopt;
}

qint64 dateDiff(DatePart part, double a, double b)
{
    const qint64 msA = toMs(a);
    const qint64 msB = toMs(b);
    const QDate dA = dateOfMs(msA);
    const QDate dB = dateOfMs(msB);
    switch (part) {
    case DatePart::Year:
        return dB.year() - dA.year();
    case DatePart::Quarter:
        return (dB.year() * 4 + (dB.month() - 1) / 3) - (dA.year() * 4 + (dA.month() - 1) / 3);
    case DatePart::Month:
        return (dB.year() * 12 + dB.month()) - (dA.year() * 12 + dA.month());
    case DatePart::DayOfYear:
    case DatePart::Day:
    case DatePart::Weekday:
        return floorDiv(msB, kMsPerDay) - floorDiv(msA, kMsPerDay);
    case DatePart::Week:
        // Weeks end on Saturday night; day 0 (1 Jan 1900) was a Monday.
        return floorDiv(floorDiv(msB, kMsPerDay) + 1, 7)
            - floorDiv(floorDiv(msA, kMsPerDay) + 1, 7);
    case DatePart::Hour:
        return floorDiv(msB, 3600000) - floorDiv(msA, 3600000);
    case DatePart::Minute:
        return floorDiv(msB, 60000) - floorDiv(msA, 60000);
    case DatePart::Second:
        return floorDiv(msB, 1000) - floorDiv(msA, 1000);
    case DatePart::Millisecond:
        return msB - msA;
    }
    return 0;
}

double dateAdd(DatePart part, qint64 number, double date)
{
    const qint64 ms = toMs(date);
    auto addMonths = [&](qint64 months) {
        const QDate d = dateOfMs(ms).addMonths(int(months));
        return fromMs(kEpoch.daysTo(d) * kMsPerDay + msOfDay(ms));
    };
    switch (part) {
    case DatePart::Year:
        return addMonths(number * 12);
    case DatePart::Quarter:
        return addMonths(number * 3);
    case DatePart::Month:
        return addMonths(number);
    case DatePart::DayOfYear:
    case DatePart::Day:
    case DatePart::Weekday:
        return fromMs(ms + number * kMsPerDay);
    case DatePart::Week:
        return fromMs(ms + number * 7 * kMsPerDay);
    case DatePart::Hour:
        return fromMs(ms + number * 3600000);
    case DatePart::Minute:
        return fromMs(ms + number * 60000);
    case DatePart::Second:
        return fromMs(ms + number * 1000);
    case DatePart::Millisecond:
        return fromMs(ms + number);
    }
    return date;
}

int datePart(DatePart part, double date)
{
    const qint64 ms = toMs(date);
    const QDate d = dateOfMs(ms);
    const qint64 time = msOfDay(ms);
    // Sunday is the first day of the week, as on a US English server.
    auto weekday = [](const QDate &day) { return day.dayOfWeek() % 7 + 1; };
    switch (part) {
    case DatePart::Year:
        return d.year();
    case DatePart::Quarter:
        return (d.month() - 1) / 3 + 1;
    case DatePart::Month:
        return d.month();
    case DatePart::DayOfYear:
        return d.dayOfYear();
    case DatePart::Day:
        return d.day();
    case DatePart::Week:
        return (d.dayOfYear() + weekday(QDate(d.year(), 1, 1)) - 2) / 7 + 1;
    case DatePart::Weekday:
        return weekday(d);
    case DatePart::Hour:
        return int(time / 3600000);
    case DatePart::Minute:
        return int(time / 60000 % 60);
    case DatePart::Second:
        return int(time / 1000 % 60);
    case DatePart::Millisecond:
        return int(time % 1000);
    }
    return 0;
}

std::optional<double> serialFromText(QStringView text, int style)
{
    const QString s = text.trimmed().toString();
    if (s.isEmpty())
        return 0.0; // the server reads blank text as 1 January 1900
    QDateTime value;
    if (serialdate::parseIsoLiteral(s, &value))
        return serialdate::fromDateTime(value);
    QString iso = s;
    if (iso.size() > 10 && iso[10] == QLatin1Char(' '))
        iso[10] = QLatin1Char('T');
    if (serialdate::parseIsoLiteral(iso, &value))
        return serialdate::fromDateTime(value);
    QDate date;
    QString rest;
    auto split = [&](qsizetype datePartLength) {
        rest = s.mid(datePartLength).trimmed();
        return s.left(datePartLength);
    };
    if (s.size() >= 10 && s[4] == QLatin1Char('-'))
        date = QDate::fromString(split(10), QStringLiteral("yyyy-MM-dd"));
    else if (s.size() == 8 && s.front().isDigit() && s[4].isDigit())
        date = QDate::fromString(s, QStringLiteral("yyyyMMdd"));
    else if (s.size() >= 10 && s[2] == QLatin1Char('/'))
        date = QDate::fromString(split(10), style == 103 ? QStringLiteral("dd/MM/yyyy")
                                                         : QStringLiteral("MM/dd/yyyy"));
    if (!date.isValid())
        return std::nullopt;
    QTime time(0, 0);
    if (!rest.isEmpty()) {
        time = QTime::fromString(rest, QStringLiteral("HH:mm:ss.zzz"));
        if (!time.isValid())
            time = QTime::fromString(rest, QStringLiteral("HH:mm:ss"));
        if (!time.isValid())
            time = QTime::fromString(rest, QStringLiteral("HH:mm"));
        if (!time.isValid())
            return std::nullopt;
    }
    return serialdate::fromDateTime(QDateTime(date, time));
}

std::optional<QString> dateText(double serial, int style)
{
    const QDateTime dt = serialdate::toDateTime(serial);
    const QDate d = dt.date();
    const QTime t = dt.time();
    static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QString mon = QLatin1String(months[d.month() - 1]);
    const bool shortYear = style >= 1 && style <= 14;
    const int s = shortYear ? style + 100 : style;
    const QString year = shortYear ? pad(d.year() % 100, 2) : pad(d.year(), 4);
    const QString mm = pad(d.month(), 2);
    const QString dd = pad(d.day(), 2);
    const QString hms = pad(t.hour(), 2) + QLatin1Char(':') + pad(t.minute(), 2)
                        + QLatin1Char(':') + pad(t.second(), 2);
    auto twelveHour = [&]() {
        int h = t.hour() % 12;
        if (h == 0)
            h = 12;
        return QStringLiteral("%1:%2%3")
            .arg(h, 2, 10, QLatin1Char(' '))
            .arg(pad(t.minute(), 2), t.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
    };
    switch (s) {
    case 0:
    case 100:
        return QStringLiteral("%1 %2 %3 %4")
            .arg(mon)
            .arg(d.day(), 2, 10, QLatin1Char(' '))
            .arg(pad(d.year(), 4), twelveHour());
    case 101: return mm + QLatin1Char('/') + dd + QLatin1Char('/') + year;
    case 102: return year + QLatin1Char('.') + mm + QLatin1Char('.') + dd;
    case 103: return dd + QLatin1Char('/') + mm + QLatin1Char('/') + year;
    case 104: return dd + QLatin1Char('.') + mm + QLatin1Char('.') + year;
    case 105: return dd + QLatin1Char('-') + mm + QLatin1Char('-') + year;
    case 106: return dd + QLatin1Char(' ') + mon + QLatin1Char(' ') + year;
    case 107: return mon + QLatin1Char(' ') + dd + QStringLiteral(", ") + year;
    case 108: return hms;
    case 110: return mm + QLatin1Char('-') + dd + QLatin1Char('-') + year;
    case 111: return year + QLatin1Char('/') + mm + QLatin1Char('/') + dd;
    case 112: return year + mm + dd;
    case 114: return hms + QLatin1Char(':') + pad(t.msec(), 3);
    case 20:
    case 120:
        return pad(d.year(), 4) + QLatin1Char('-') + mm + QLatin1Char('-') + dd
               + QLatin1Char(' ') + hms;
    case 21:
    case 121:
        return pad(d.year(), 4) + QLatin1Char('-') + mm + QLatin1Char('-') + dd
               + QLatin1Char(' ') + hms + QLatin1Char('.') + pad(t.msec(), 3);
    case 126:
        return pad(d.year(), 4) + QLatin1Char('-') + mm + QLatin1Char('-') + dd
               + QLatin1Char('T') + hms + QLatin1Char('.') + pad(t.msec(), 3);
    default:
        return std::nullopt;
    }
}

int compareCaseInsensitive(QByteArrayView a, QByteArrayView b)
{
    qsizetype na = a.size();
    qsizetype nb = b.size();
    while (na > 0 && a[na - 1] == ' ')
        --na;
    while (nb > 0 && b[nb - 1] == ' ')
        --nb;
    const qsizetype n = std::min(na, nb);
    qsizetype i = 0;
    for (; i < n; ++i) {
        unsigned char ca = static_cast<unsigned char>(a[i]);
        unsigned char cb = static_cast<unsigned char>(b[i]);
        if (ca >= 0x80 || cb >= 0x80)
            break;
        if (ca >= 'A' && ca <= 'Z')
            ca += 32;
        if (cb >= 'A' && cb <= 'Z')
            cb += 32;
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (i == n && (i == na || i == nb))
        return na == nb ? 0 : (na < nb ? -1 : 1);
    // The rest holds letters beyond ASCII: compare case-folded code points.
    const auto *pa = reinterpret_cast<const unsigned char *>(a.data()) + i;
    const auto *pb = reinterpret_cast<const unsigned char *>(b.data()) + i;
    const auto *ea = reinterpret_cast<const unsigned char *>(a.data()) + na;
    const auto *eb = reinterpret_cast<const unsigned char *>(b.data()) + nb;
    while (pa < ea && pb < eb) {
        const char32_t ca = fold(nextCodePoint(pa, ea));
        const char32_t cb = fold(nextCodePoint(pb, eb));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (pa < ea)
        return 1;
    if (pb < eb)
        return -1;
    return 0;
}

LikePattern::LikePattern(QByteArrayView pattern, char32_t escape)
    : m_source(pattern.toByteArray())
    , m_escape(escape)
{
    std::vector<char32_t> cps;
    const auto *p = reinterpret_cast<const unsigned char *>(m_source.constData());
    const auto *end = p + m_source.size();
    while (p < end)
        cps.push_back(nextCodePoint(p, end));
    for (size_t i = 0; i < cps.size(); ++i) {
        const char32_t c = cps[i];
        Element e;
        if (escape && c == escape && i + 1 < cps.size()) {
            e.ch = fold(cps[++i]);
        } else if (c == '%') {
            e.kind = Element::Any;
            if (!m_elements.empty() && m_elements.back().kind == Element::Any)
                continue;
        } else if (c == '_') {
            e.kind = Element::One;
        } else if (c == '[') {
            // A set up to the next ']'; without one the '[' is itself.
            size_t close = i + 1;
            if (close < cps.size() && cps[close] == '^')
                ++close;
            if (close < cps.size() && cps[close] == ']')
                ++close;
            while (close < cps.size() && cps[close] != ']')
                ++close;
            if (close >= cps.size()) {
                e.ch = c;
            } else {
                e.kind = Element::Set;
                size_t k = i + 1;
                if (cps[k] == '^') {
                    e.negate = true;
                    ++k;
                }
                e.firstRange = int(m_ranges.size());
                for (; k < close; ++k) {
                    char32_t low = fold(cps[k]);
                    char32_t high = low;
                    if (k + 2 < close && cps[k + 1] == '-') {
                        high = fold(cps[k + 2]);
                        k += 2;
                    }
                    m_ranges.emplace_back(low, high);
                }
                e.rangeCount = int(m_ranges.size()) - e.firstRange;
                i = close;
            }
        } else {
            e.ch = fold(c);
        }
        m_elements.push_back(e);
    }
}

bool LikePattern::sameAs(QByteArrayView pattern, char32_t escape) const
{
    return escape == m_escape && pattern == QByteArrayView(m_source);
}

bool LikePattern::matches(QByteArrayView value) const
{
    thread_local std::vector<char32_t> text;
    text.clear();
    const auto *p = reinterpret_cast<const unsigned char *>(value.data());
    const auto *end = p + value.size();
    while (p < end)
        text.push_back(fold(nextCodePoint(p, end)));

    auto one = [this](const Element &e, char32_t c) {
        switch (e.kind) {
        case Element::Literal:
            return e.ch == c;
        case Element::One:
            return true;
        case Element::Set: {
            bool in = false;
            for (int r = e.firstRange; r < e.firstRange + e.rangeCount && !in; ++r)
                in = c >= m_ranges[size_t(r)].first && c <= m_ranges[size_t(r)].second;
            return in != e.negate;
        }
        case Element::Any:
            return false;
        }
        return false;
    };

    // Greedy match with one back-tracking point per '%'.
    size_t t = 0;
    size_t e = 0;
    size_t starElement = size_t(-1);
    size_t starText = 0;
    while (t < text.size()) {
        if (e < m_elements.size() && m_elements[e].kind == Element::Any) {
            starElement = e++;
            starText = t;
        } else if (e < m_elements.size() && one(m_elements[e], text[t])) {
            ++e;
            ++t;
        } else if (starElement != size_t(-1)) {
            e = starElement + 1;
            t = ++starText;
        } else {
            return false;
        }
    }
    while (e < m_elements.size() && m_elements[e].kind == Element::Any)
        ++e;
    return e == m_elements.size();
}

} // namespace jl::dialect
