#include "serialdate.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <cmath>

namespace jl::serialdate {

namespace {
const QDate kEpoch(1900, 1, 1);
constexpr double kMsPerDay = 86400000.0;
} // namespace

double fromDateTime(const QDateTime &value)
{
    // A wall-clock time in a daylight-saving gap makes an invalid QDateTime
    // that still holds its date and time: those are what is stored.
    if (!value.date().isValid() || !value.time().isValid())
        return 0.0;
    const double days = kEpoch.daysTo(value.date());
    return days + value.time().msecsSinceStartOfDay() / kMsPerDay;
}

double fromDate(const QDate &value)
{
    return value.isValid() ? double(kEpoch.daysTo(value)) : 0.0;
}

QDateTime toDateTime(double serial)
{
    // Round to the millisecond first so 0.999999... days does not lose a day.
    const qint64 totalMs = qint64(std::llround(serial * kMsPerDay));
    qint64 days = totalMs / qint64(kMsPerDay);
    qint64 ms = totalMs % qint64(kMsPerDay);
    if (ms < 0) {
        ms += qint64(kMsPerDay);
        --days;
    }
    const QDate date = kEpoch.addDays(days);
    const QDateTime value(date, QTime::fromMSecsSinceStartOfDay(int(ms)));
    if (value.isValid())
        return value;
    // A time the local clock skipped reads as the time the clock showed then.
    return QDateTime(date, QTime(0, 0)).addMSecs(ms);
}

bool parseIsoLiteral(const QString &text, QDateTime *result)
{
    static const QRegularExpression re(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2})(?::(\d{2})(?:\.(\d{1,3}))?)?$)"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return false;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    QString msText = m.captured(7);
    while (!msText.isEmpty() && msText.size() < 3)
        msText += QLatin1Char('0');
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(),
                     msText.toInt());
    if (!date.isValid() || !time.isValid())
        return false;
    if (result)
        *result = QDateTime(date, time);
    return true;
}

QString toIsoLiteral(const QDateTime &value)
{
    return value.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

} // namespace jl::serialdate
