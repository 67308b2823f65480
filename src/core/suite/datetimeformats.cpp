#include "datetimeformats.h"

#include "db/localformat.h"

#include <QRegularExpression>

TFormatSettings TFormatSettings::fromLocale(const QLocale &locale)
{
    return {locale.dateFormat(QLocale::ShortFormat), locale.dateFormat(QLocale::LongFormat),
            locale.timeFormat(QLocale::ShortFormat), jl::localformat::longTimeFormat(locale)};
}

namespace {

QString quotedLiteral(const QString &text)
{
    if (text.isEmpty())
        return {};  // "''" would be a quote character in Qt notation
    QString inner = text;
    inner.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + inner + QLatin1Char('\'');
}

// Adds the text unless it is empty or already there.
void addCandidate(QStringList &formats, const QString &format)
{
    if (!format.isEmpty() && !formats.contains(format))
        formats << format;
}

QString withFullYear(QString format)
{
    if (!format.contains(QLatin1String("yyyy"))) {
        static const QRegularExpression twoDigitYear(QStringLiteral("(?<!y)yy(?!y)"));
        format.replace(twoDigitYear, QStringLiteral("yyyy"));
    }
    return format;
}

QString withTwoDigitYear(QString format)
{
    static const QRegularExpression fourDigitYear(QStringLiteral("(?<!y)yyyy(?!y)"));
    return format.replace(fourDigitYear, QStringLiteral("yy"));
}

// Day and month numbers of one or two digits; month names stay.
QString withoutLeadingZeros(QString format)
{
    static const QRegularExpression day(QStringLiteral("(?<!d)dd(?!d)"));
    static const QRegularExpression month(QStringLiteral("(?<!M)MM(?!M)"));
    return format.replace(day, QStringLiteral("d")).replace(month, QStringLiteral("M"));
}

// Two-digit years mean 1930 to 2029, whichever format read them: a
// two-digit format reads them as 19xx, a four-digit one as year 00xx.
QDate inCenturyWindow(const QDate &date, const QString &format)
{
    if (!date.isValid())
        return date;
    if (format.contains(QLatin1String("yyyy"))) {
        if (date.year() >= 0 && date.year() < 100)
            return date.addYears(date.year() < 30 ? 2000 : 1900);
    } else if (date.year() >= 1900 && date.year() < 1930) {
        return date.addYears(100);
    }
    return date;
}

bool startsWithAt(const QString &text, qsizetype at, QLatin1String word)
{
    return text.mid(at, word.size()).compare(word, Qt::CaseInsensitive) == 0;
}

} // namespace

QString QtFormatFromSiteFormat(const QString &siteFormat, const TFormatSettings &base)
{
    QString out;
    const qsizetype length = siteFormat.size();
    bool afterHour = false;  // an "m" right after an hour means minutes
    qsizetype i = 0;
    while (i < length) {
        const QChar c = siteFormat.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const qsizetype end = siteFormat.indexOf(c, i + 1);
            const qsizetype stop = end < 0 ? length : end;
            out += quotedLiteral(siteFormat.mid(i + 1, stop - i - 1));
            i = stop + 1;
            continue;
        }
        if (!c.isLetter() || c.unicode() > 127) {
            out += c;
            ++i;
            continue;
        }
        const char letter = char(c.toLower().unicode());
        if (letter == 'a') {
            afterHour = false;
            const bool upper = c.isUpper();
            if (startsWithAt(siteFormat, i, QLatin1String("am/pm"))) {
                out += upper ? QLatin1String("AP") : QLatin1String("ap");
                i += 5;
            } else if (startsWithAt(siteFormat, i, QLatin1String("a/p"))) {
                out += upper ? QLatin1String("A") : QLatin1String("a");
                i += 3;
            } else if (startsWithAt(siteFormat, i, QLatin1String("ampm"))) {
                out += QLatin1String("AP");
                i += 4;
            } else {
                out += quotedLiteral(c);
                ++i;
            }
            continue;
        }
        qsizetype run = 1;
        while (i + run < length && siteFormat.at(i + run).toLower() == c.toLower())
            ++run;
        i += run;
        const bool minutesHere = letter == 'm' && afterHour;
        afterHour = letter == 'h';
        switch (letter) {
        case 'd':
            if (run >= 6)
                out += base.LongDateFormat;
            else if (run == 5)
                out += base.ShortDateFormat;
            else
                out += QString(run, QLatin1Char('d'));
            break;
        case 'm':
            if (minutesHere)
                out += run == 1 ? QLatin1String("m") : QLatin1String("mm");
            else
                out += QString(qMin<qsizetype>(run, 4), QLatin1Char('M'));
            break;
        case 'y': out += run <= 2 ? QLatin1String("yy") : QLatin1String("yyyy"); break;
        case 'h': out += run == 1 ? QLatin1String("h") : QLatin1String("hh"); break;
        case 'n': out += run == 1 ? QLatin1String("m") : QLatin1String("mm"); break;
        case 's': out += run == 1 ? QLatin1String("s") : QLatin1String("ss"); break;
        // Qt's "z" drops trailing zeros where the site's drops leading ones
        // (500 ms would read ".5"); three digits keep every value right.
        case 'z':
            out += QLatin1String("zzz");
            break;
        case 't': out += run == 1 ? base.ShortTimeFormat : base.LongTimeFormat; break;
        case 'c':
            out += base.ShortDateFormat + QLatin1Char(' ') + base.LongTimeFormat;
            break;
        default: out += quotedLiteral(siteFormat.mid(i - run, run)); break;
        }
    }
    return out;
}

// ------------------------------------------------------------ TDateTimeFormats

TDateTimeFormats::TDateTimeFormats(const QLocale &locale)
    : m_locale(locale)
    , m_formats(TFormatSettings::fromLocale(locale))
{}

TDateTimeFormats::TDateTimeFormats(const QLocale &locale, const TFormatSettings &formats)
    : TDateTimeFormats(locale)
{
    const auto take = [](QString &target, const QString &given) {
        if (!given.isEmpty())
            target = given;
    };
    take(m_formats.ShortDateFormat, formats.ShortDateFormat);
    take(m_formats.LongDateFormat, formats.LongDateFormat);
    take(m_formats.ShortTimeFormat, formats.ShortTimeFormat);
    take(m_formats.LongTimeFormat, formats.LongTimeFormat);
}

QString TDateTimeFormats::fullYearDateFormat() const
{
    return withFullYear(m_formats.ShortDateFormat);
}

void TDateTimeFormats::applySiteFormats(const TFormatSettings &siteFormats)
{
    // "t" or "ddddd" in a site format mean the formats it replaces.
    const TFormatSettings before = m_formats;
    const auto replace = [&before](QString &target, const QString &site) {
        if (!site.trimmed().isEmpty())
            target = QtFormatFromSiteFormat(site, before);
    };
    replace(m_formats.ShortDateFormat, siteFormats.ShortDateFormat);
    replace(m_formats.LongDateFormat, siteFormats.LongDateFormat);
    replace(m_formats.ShortTimeFormat, siteFormats.ShortTimeFormat);
    replace(m_formats.LongTimeFormat, siteFormats.LongTimeFormat);
}

QString TDateTimeFormats::shortDate(const QDate &date) const
{
    return m_locale.toString(date, m_formats.ShortDateFormat);
}

QString TDateTimeFormats::longDate(const QDate &date) const
{
    return m_locale.toString(date, m_formats.LongDateFormat);
}

QString TDateTimeFormats::fullYearDate(const QDate &date) const
{
    return m_locale.toString(date, fullYearDateFormat());
}

QString TDateTimeFormats::shortTime(const QTime &time) const
{
    return m_locale.toString(time, m_formats.ShortTimeFormat);
}

QString TDateTimeFormats::longTime(const QTime &time) const
{
    return m_locale.toString(time, m_formats.LongTimeFormat);
}

QString TDateTimeFormats::dateTime(const QDateTime &value) const
{
    if (!value.isValid())
        return {};
    if (value.time().msecsSinceStartOfDay() == 0)
        return shortDate(value.date());
    return shortDate(value.date()) + QLatin1Char(' ') + longTime(value.time());
}

QString TDateTimeFormats::shortDateTime(const QDateTime &value) const
{
    if (!value.isValid())
        return {};
    return shortDate(value.date()) + QLatin1Char(' ') + shortTime(value.time());
}

namespace {

QStringList dateFormatsToRead(const TFormatSettings &current, const QLocale &locale)
{
    const TFormatSettings own = TFormatSettings::fromLocale(locale);
    QStringList formats;
    for (const TFormatSettings *set : {&current, &own}) {
        addCandidate(formats, set->ShortDateFormat);
        addCandidate(formats, withFullYear(set->ShortDateFormat));
        addCandidate(formats, set->LongDateFormat);
    }
    // Typed dates may leave out leading zeros and the century.
    for (const TFormatSettings *set : {&current, &own}) {
        const QString relaxed = withoutLeadingZeros(set->ShortDateFormat);
        addCandidate(formats, withFullYear(relaxed));
        addCandidate(formats, withTwoDigitYear(relaxed));
    }
    addCandidate(formats, QStringLiteral("yyyy-MM-dd"));
    return formats;
}

QStringList timeFormatsToRead(const TFormatSettings &current, const QLocale &locale)
{
    const TFormatSettings own = TFormatSettings::fromLocale(locale);
    QStringList formats;
    for (const TFormatSettings *set : {&current, &own}) {
        addCandidate(formats, set->LongTimeFormat);
        addCandidate(formats, set->ShortTimeFormat);
    }
    for (const char *iso : {"HH:mm:ss.zzz", "HH:mm:ss", "HH:mm"})
        addCandidate(formats, QLatin1String(iso));
    return formats;
}

} // namespace

QDate TDateTimeFormats::readDate(const QString &text) const
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    for (const QString &format : dateFormatsToRead(m_formats, m_locale)) {
        const QDate date = m_locale.toDate(trimmed, format);
        if (date.isValid())
            return inCenturyWindow(date, format);
    }
    return {};
}

QTime TDateTimeFormats::readTime(const QString &text) const
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    for (const QString &format : timeFormatsToRead(m_formats, m_locale)) {
        const QTime time = m_locale.toTime(trimmed, format);
        if (time.isValid())
            return time;
    }
    return {};
}

QDateTime TDateTimeFormats::readDateTime(const QString &text) const
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    const QStringList times = timeFormatsToRead(m_formats, m_locale);
    for (const QString &dateFormat : dateFormatsToRead(m_formats, m_locale)) {
        for (const QString &timeFormat : times) {
            const QDateTime value =
                m_locale.toDateTime(trimmed, dateFormat + QLatin1Char(' ') + timeFormat);
            if (value.isValid())
                return QDateTime(inCenturyWindow(value.date(), dateFormat), value.time());
        }
    }
    if (const QDate date = readDate(trimmed); date.isValid())
        return QDateTime(date, QTime(0, 0));
    return QDateTime::fromString(trimmed, Qt::ISODateWithMs);
}

TDateTimeFormats &dateTimeFormats()
{
    static TDateTimeFormats formats;
    // What the database layer writes for the user (field texts, the time a
    // lock was taken) follows the same formats.
    static const bool handlerInstalled = [] {
        jl::localformat::setDisplayHandler(
            [](const QDateTime &value) { return formats.dateTime(value); });
        return true;
    }();
    Q_UNUSED(handlerInstalled);
    return formats;
}
