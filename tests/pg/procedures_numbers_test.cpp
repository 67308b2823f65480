// qvsp_GetNextNumber on the server: the number's form, its refusals, and no
// number twice when several workstations ask at once.

#include "pgschema_fixture.h"

#include <QDate>
#include <QSet>

#include <mutex>
#include <thread>

#include <gtest/gtest.h>

namespace {

using pgschematest::InstalledDatabase;

// Returns return_value and nextnumber as text. On a refusal the nextnumber column carries the
// error text instead, such as Bad agency ''.
std::pair<QString, QString> nextNumber(jl::admin::pg::AdminConnection &conn, const QString &type,
                                       const QString &agency, const QString &serverKey)
{
    const auto row = conn.exec(QStringLiteral("SELECT return_value, nextnumber FROM "
                                              "qvsp_getnextnumber(numbertype => $1, agency => $2, "
                                              "serverkey => $3)"),
                               {type, agency, serverKey});
    return {row.text(0, 0), row.text(0, 1)};
}

TEST(PgNextNumber, IssuesNumbersInOrderAndRefusesBadRequests)
{
    InstalledDatabase db;
    auto ws = db.connect(db.workstationConninfo());
    // The two-digit year from the client's date, padded on the left: 2026 gives 26 and 2005 gives
    // 05.
    const QString yy = QString::number(QDate::currentDate().year() % 100).rightJustified(2, '0');
    const struct {
        const char *type;
        const char *agency;
        const char *serverKey;
        const char *code;
        QString number;
    } cases[] = {
        {"log", " jso ", "", "0", QStringLiteral("JSO%1LOG000001").arg(yy)},
        {"LOG", "JSO", "", "0", QStringLiteral("JSO%1LOG000002").arg(yy)},
        {"LOG", "jso", "S1", "0", QStringLiteral("JSO%1LOG000001").arg(yy)},
        {"BK", "JSO", "", "1", QStringLiteral("Bad number type 'BK'")},
        {"LO1", "JSO", "", "1", QStringLiteral("Bad number type 'LO1'")},
        {"LOG", "", "", "2", QStringLiteral("Bad agency ''")},
        {"LOG", "AGENCY", "", "2", QStringLiteral("Bad agency 'AGENCY'")},
        {"LOG", "JSO", "12345678901234567890123", "3", QStringLiteral("Bad server key")},
    };
    // The cases run in order on one installation. Type and agency are trimmed and upper-cased, so
    // log with ' jso ' gives JSO, the year, LOG and 000001, and the next call gives 000002. Server
    // key S1 keeps its own count, starting again at 000001. Codes 1 to 3 refuse the type, the
    // agency and a 23-character server key.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.number.toStdString());
        const auto [code, number] = nextNumber(*ws, QString::fromLatin1(c.type),
                                               QString::fromLatin1(c.agency),
                                               QString::fromLatin1(c.serverKey));
        EXPECT_EQ(code, QLatin1String(c.code));
        EXPECT_EQ(number, c.number);
    }
    // The sequence is full at 999999; the failed call leaves it there.
    db.admin->runScript(QStringLiteral("UPDATE qvnextnumber SET lastnumber = 999999"));
    // The call returns code 4 with Sequence full, and max(lastnumber) confirms the counter did not
    // move past 999999.
    EXPECT_EQ(nextNumber(*ws, "LOG", "JSO", "S1"),
              std::make_pair(QStringLiteral("4"), QStringLiteral("Sequence full")));
    EXPECT_EQ(db.admin->value(QStringLiteral("SELECT max(lastnumber) FROM qvnextnumber")),
              QStringLiteral("999999"));
}

TEST(PgNextNumber, SeveralWorkstationsAtOnceNeverGetTheSameNumber)
{
    InstalledDatabase db;
    const QString conninfo = db.workstationConninfo();
    // Four threads, each on its own connection, take 60 numbers each, and their lists are joined
    // under the mutex. 240 distinct numbers mean no number was issued twice, and one ending in
    // 000240 shows the counter reached 240.
    constexpr int kThreads = 4;
    constexpr int kEach = 60;
    std::mutex mutex;
    QStringList numbers;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            auto conn = db.connect(conninfo);
            QStringList mine;
            for (int i = 0; i < kEach; ++i)
                mine << nextNumber(*conn, "LOG", "JSO", "").second;
            std::lock_guard lock(mutex);
            numbers += mine;
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    const QSet<QString> distinct(numbers.begin(), numbers.end());
    EXPECT_EQ(distinct.size(), kThreads * kEach);
    // arg(240, 6, 10, '0') pads the count to six digits, giving 000240.
    const QString last = QStringLiteral("%1").arg(kThreads * kEach, 6, 10, QLatin1Char('0'));
    EXPECT_TRUE(std::any_of(numbers.begin(), numbers.end(),
                            [&](const QString &n) { return n.endsWith(last); }));
}

} // namespace
