#include "filterformat.h"

#include "db/dialect/sqltext.h"
#include "db/localformat.h"

#include <QRegularExpression>

#include <optional>

namespace jl::search::format {

namespace {

const QDate kDayZero(1899, 12, 30);

std::optional<QLocale> &localeOverride()
{
    static std::optional<QLocale> locale;
    return locale;
}

QDate dayOf(const QDateTime &value)
{
    return value.isValid() ? value.date() : kDayZero;
}

} // namespace

QLocale workstationLocale()
{
    return localeOverride().value_or(QLocale::system());
}

void setWorkstationLocale(const QLocale &locale)
{
    localeOverride() = locale;
}

QString shortDateFormat(const QLocale &locale)
{
    QString format = locale.dateFormat(QLocale::ShortFormat);
    if (!format.contains(QLatin1String("yyyy"))) {
        static const QRegularExpression twoDigitYear(QStringLiteral("(?<!y)yy(?!y)"));
        format.replace(twoDigitYear, QStringLiteral("yyyy"));
    }
    return format;
}

QString dateText(const QDateTime &value)
{
    const QLocale locale = workstationLocale();
    return locale.toString(dayOf(value), shortDateFormat(locale));
}

QString timeText(const QTime &value)
{
    const QLocale locale = workstationLocale();
    return locale.toString(value, jl::localformat::longTimeFormat(locale));
}

QDateTime readDate(const QString &text)
{
    const QLocale locale = workstationLocale();
    const QString trimmed = text.trimmed();
    const QString original = locale.dateFormat(QLocale::ShortFormat);
    QDate date = locale.toDate(trimmed, shortDateFormat(locale));
    if (!date.isValid()) {
        date = locale.toDate(trimmed, original);
        // Read with a two-digit year format, which puts it in the 1900s.
        if (date.isValid() && !original.contains(QLatin1String("yyyy")) && date.year() < 1930)
            date = date.addYears(100);
    }
    // Two digits read with the four-digit format.
    if (date.isValid() && date.year() >= 0 && date.year() < 100)
        date = date.addYears(date.year() < 30 ? 2000 : 1900);
    if (!date.isValid())
        throw EConvertError(QStringLiteral("'%1' is not a valid date").arg(text));
    return QDateTime(date, QTime(0, 0));
}

QTime readTime(const QString &text)
{
    const QLocale locale = workstationLocale();
    const QString trimmed = text.trimmed();
    QTime time = locale.toTime(trimmed, jl::localformat::longTimeFormat(locale));
    if (!time.isValid())
        time = locale.toTime(trimmed, QLocale::ShortFormat);
    if (!time.isValid())
        throw EConvertError(QStringLiteral("'%1' is not a valid time").arg(text));
    return time;
}

bool readBoolean(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (trimmed.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const qlonglong number = trimmed.toLongLong(&ok);
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid boolean value").arg(text));
    return number != 0;
}

QString dateLiteral(const QDateTime &value)
{
    return jl::sql::quotedString(
        dayOf(value).toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("T00:00:00.000"));
}

QString timeLiteral(const QTime &value)
{
    return jl::sql::quotedString(QStringLiteral("1899-12-30T")
                                 + value.toString(QStringLiteral("HH:mm:ss.zzz")));
}

} // namespace jl::search::format
