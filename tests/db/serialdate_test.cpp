#include "db/serialdate.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

// Switches the process's time zone for the scope of a test.
class ScopedTimeZone
{
public:
    explicit ScopedTimeZone(const char *zone) : m_old(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~ScopedTimeZone()
    {
        if (m_old.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", m_old);
        tzset();
    }

private:
    QByteArray m_old;
};

TEST(SerialDate, SqlServerSerialDays)
{
    struct Case { QDateTime value; double serial; };
    const Case cases[] = {
        {QDateTime(QDate(1900, 1, 1), QTime(0, 0)), 0.0},
        {QDateTime(QDate(1900, 1, 1), QTime(12, 0)), 0.5},
        {QDateTime(QDate(1899, 12, 30), QTime(6, 0)), -1.75},
        {QDateTime(QDate(2026, 12, 16), QTime(0, 0)), 46370.0},
    };
    for (const Case &c : cases) {
        EXPECT_DOUBLE_EQ(jl::serialdate::fromDateTime(c.value), c.serial);
        EXPECT_EQ(jl::serialdate::toDateTime(c.serial), c.value);
    }
}

TEST(SerialDate, WallClockTimesInADaylightSavingGapAreKept)
{
    ScopedTimeZone zone("America/New_York");
    const QDate springForward(2026, 3, 8);
    const QDateTime skipped(springForward, QTime(2, 30));  // the clock jumped 2:00 to 3:00
    const double serial = jl::serialdate::fromDateTime(skipped);
    EXPECT_DOUBLE_EQ(serial, jl::serialdate::fromDate(springForward) + 2.5 / 24);

    const QDateTime read = jl::serialdate::toDateTime(serial);
    EXPECT_TRUE(read.isValid());
    EXPECT_EQ(read.date(), springForward);

    QDateTime parsed;
    ASSERT_TRUE(jl::serialdate::parseIsoLiteral("2026-03-08T02:30:00.000", &parsed));
    EXPECT_DOUBLE_EQ(jl::serialdate::fromDateTime(parsed), serial);
}

} // namespace
