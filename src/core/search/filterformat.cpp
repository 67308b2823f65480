#include "filterformat.h"

#include "core/suite/datetimeformats.h"
#include "db/dialect/sqltext.h"

namespace jl::search::format {

namespace {

const QDate kDayZero(1899, 12, 30);

QDate dayOf(const QDateTime &value)
{
    return value.isValid() ? value.date() : kDayZero;
}

} // namespace

QLocale workstationLocale()
{
    return dateTimeFormats().locale();
}

void setWorkstationLocale(const QLocale &locale)
{
    dateTimeFormats() = TDateTimeFormats(locale);
}

QString shortDateFormat()
{
    return dateTimeFormats().fullYearDateFormat();
}

QString dateText(const QDateTime &value)
{
    return dateTimeFormats().fullYearDate(dayOf(value));
}

QString timeText(const QTime &value)
{
    return dateTimeFormats().longTime(value);
}

QDateTime readDate(const QString &text)
{
    const QDate date = dateTimeFormats().readDate(text);
    if (!date.isValid())
        throw EConvertError(QStringLiteral("'%1' is not a valid date").arg(text));
    return QDateTime(date, QTime(0, 0));
}

QTime readTime(const QString &text)
{
    const QTime time = dateTimeFormats().readTime(text);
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
