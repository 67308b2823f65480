#include "timetext.h"

#include "core/suite/datetimeformats.h"

namespace {

// The first mark between the hours and the minutes of a time format.
QString timeSeparatorOf(const QString &format)
{
    const qsizetype hours = format.indexOf(QLatin1Char('h'), 0, Qt::CaseInsensitive);
    if (hours < 0)
        return {};
    qsizetype i = hours;
    while (i < format.size() && format.at(i).toLower() == QLatin1Char('h'))
        ++i;
    QString separator;
    while (i < format.size() && !format.at(i).isLetter() && format.at(i) != QLatin1Char('\''))
        separator += format.at(i++);
    return separator;
}

} // namespace

TTimeTextSeparators TTimeTextSeparators::ofProcess()
{
    const TDateTimeFormats &formats = dateTimeFormats();
    TTimeTextSeparators separators;
    const QString time = timeSeparatorOf(formats.formats().LongTimeFormat);
    if (!time.isEmpty())
        separators.time = time;
    separators.decimal = formats.locale().decimalPoint();
    return separators;
}

QString MillisecondsText(qint64 ms, TTimeTextForm form, const TTimeTextSeparators &separators)
{
    ms = qMax<qint64>(0, ms);
    const qint64 hundredths = ms / 10 % 100;
    const qint64 totalSeconds = ms / 1000;
    const QString fraction = separators.decimal
                             + QStringLiteral("%1").arg(hundredths, 2, 10, QLatin1Char('0'));
    if (form == TTimeTextForm::Seconds)
        return QString::number(totalSeconds) + fraction;
    const qint64 hours = totalSeconds / 3600;
    const qint64 minutes = totalSeconds / 60 % 60;
    const qint64 seconds = totalSeconds % 60;
    const auto two = [](qint64 n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    if (hours > 0)
        return QString::number(hours) + separators.time + two(minutes) + separators.time
               + two(seconds) + fraction;
    if (minutes > 0)
        return QString::number(minutes) + separators.time + two(seconds) + fraction;
    return QString::number(seconds) + fraction;
}
