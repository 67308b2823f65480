#include "localformat.h"

#include <QRegularExpression>

namespace jl::localformat {

QString longTimeFormat(const QLocale &locale)
{
    QString format = locale.timeFormat(QLocale::LongFormat);
    static const QRegularExpression zone(QStringLiteral("\\s*\\bt+\\b\\s*"));
    format.replace(zone, QStringLiteral(" "));
    return format.trimmed();
}

QString dateTimeFormat(const QLocale &locale)
{
    return locale.dateFormat(QLocale::ShortFormat) + QLatin1Char(' ') + longTimeFormat(locale);
}

QString dateTimeText(const QDateTime &value, const QLocale &locale)
{
    return locale.toString(value, dateTimeFormat(locale));
}

namespace {

DisplayHandler &displayHandler()
{
    static DisplayHandler handler;
    return handler;
}

} // namespace

void setDisplayHandler(DisplayHandler handler)
{
    displayHandler() = std::move(handler);
}

QString displayText(const QDateTime &value)
{
    if (const DisplayHandler &handler = displayHandler())
        return handler(value);
    if (value.time().msecsSinceStartOfDay() == 0)
        return QLocale::system().toString(value.date(), QLocale::ShortFormat);
    return dateTimeText(value);
}

} // namespace jl::localformat
