/*
 * Tests TQvSQLDatabase::callProcedure against a plpgsql function shaped like the installation's
 * procedures. The test expects a name in "database.dbo.name;1" form to reach jaillog.qvsp_issue.
 * Inputs match the function's arguments by name, ignoring case and a leading '@', and parameters
 * matching no argument are left out. Outputs and the return value are filled by column name from
 * the single result row.
 */
#include "backend_fixture.h"

#include "support/printers.h"

#include "db/connection/qvsqldatabase.h"
#include "db/dataset/param.h"
#include "db/errors.h"
#include "db/server/storedproccall.h"

namespace {

class PgProcedureTest : public pgback::PgBackendTest
{
protected:
    void SetUp() override
    {
        PgBackendTest::SetUp();
        // A function shaped like the installation's procedures: named inputs,
        // one row of outputs and the return value; 'prefix' has a default.
        exec(QStringLiteral(R"sql(
CREATE TABLE jaillog.calls (numbertype varchar(3), agency varchar(4), stamp timestamp(3));
CREATE FUNCTION jaillog.qvsp_issue(numbertype varchar, agency varchar,
                                   stamp timestamp DEFAULT NULL, prefix varchar DEFAULT 'N')
RETURNS TABLE(nextnumber varchar, issuedat timestamp(3), return_value integer)
LANGUAGE plpgsql AS $f$
BEGIN
    IF length(numbertype) <> 3 THEN
        RETURN QUERY SELECT ('Bad number type ' || numbertype)::varchar, NULL::timestamp, 1;
        RETURN;
    END IF;
    INSERT INTO calls VALUES (numbertype, agency, stamp);
    RETURN QUERY SELECT (prefix || agency || '-' || numbertype)::varchar,
                        coalesce(stamp, '2000-01-01')::timestamp(3), 0;
END
$f$;
)sql"));
        // A dataset-level connection, apart from the backends that open() creates.
        m_db2.setConnectString(connectionString());
    }

    TQvSQLDatabase m_db2;
};

struct CallCase
{
    const char *label;
    QString numberType;
    QVariant stamp; // invalid: the parameter is not given
    QString nextNumber;
    QDateTime issuedAt;
    int result;
};

void PrintTo(const CallCase &c, std::ostream *out)
{
    *out << c.label;
}

class ProcedureCall : public PgProcedureTest, public ::testing::WithParamInterface<CallCase>
{};

TEST_P(ProcedureCall, PassesDeclaredInputsByNameAndSetsOutputsByName)
{
    const CallCase &c = GetParam();
    TParams params;
    params.add(QStringLiteral("NumberType")).setValue(c.numberType);
    params.add(QStringLiteral("@Agency")).setValue(QStringLiteral("ABCD"));
    // Not an argument of the function: never passed.
    params.add(QStringLiteral("ServerKey")).setValue(QStringLiteral("ignored"));
    // Left out when invalid, so the function's DEFAULT NULL applies.
    if (c.stamp.isValid())
        params.add(QStringLiteral("Stamp")).setValue(c.stamp);
    params.add(QStringLiteral("NextNumber"), ParamDirection::Output);
    params.add(QStringLiteral("IssuedAt"), ParamDirection::Output);
    // The database, "dbo" and ";1" parts of the name are expected not to stop the call.
    StoredProcCall call{QStringLiteral("JAIL.dbo.qvsp_Issue;1"), params};

    m_db2.callProcedure(call);

    EXPECT_EQ(params.paramByName("NextNumber").value().toString(), c.nextNumber);
    EXPECT_EQ(params.paramByName("IssuedAt").value().toDateTime(), c.issuedAt);
    EXPECT_EQ(call.result().value().toInt(), c.result);
}

const QDateTime kStamp(QDate(2026, 12, 16), QTime(14, 5, 7, 123));

// With the default prefix, "N" + "ABCD" + "-" + "BKG" gives "NABCD-BKG". In TextWithQuotes, "x'yz"
// has 4 characters, so the function returns the error text, a null time and 1, and the quote must
// arrive as plain data.
INSTANTIATE_TEST_SUITE_P(
    Calls, ProcedureCall,
    ::testing::Values(
        CallCase{"AllInputs", "BKG", QVariant(kStamp), "NABCD-BKG", kStamp, 0},
        CallCase{"DefaultForAMissingInput", "BKG", QVariant(), "NABCD-BKG",
                 QDateTime(QDate(2000, 1, 1), QTime(0, 0)), 0},
        CallCase{"NullInput", "BKG", QVariant(QMetaType::fromType<QDateTime>()), "NABCD-BKG",
                 QDateTime(QDate(2000, 1, 1), QTime(0, 0)), 0},
        CallCase{"TextWithQuotes", "x'yz", QVariant(), "Bad number type x'yz", QDateTime(), 1}),
    [](const auto &info) { return std::string(info.param.label); });

TEST_F(PgProcedureTest, AnUnknownProcedureIsNamedInTheError)
{
    TParams params;
    StoredProcCall call{QStringLiteral("qvsp_NoSuchThing;1"), params};
    for (int attempt = 0; attempt < 2; ++attempt) { // the second from the cache
        try {
            m_db2.callProcedure(call);
            FAIL() << "an unknown procedure ran";
        } catch (const EDatabaseError &error) {
            // The lowercase name in the message shows that the case of the name given is not kept.
            EXPECT_TRUE(error.message().contains("qvsp_nosuchthing"))
                << error.message().toStdString();
        }
    }
}

TEST_F(PgProcedureTest, ACallInsideATransactionIsPartOfIt)
{
    TParams params;
    params.add(QStringLiteral("NumberType")).setValue(QStringLiteral("BKG"));
    params.add(QStringLiteral("Agency")).setValue(QStringLiteral("ABCD"));
    StoredProcCall call{QStringLiteral("qvsp_Issue"), params};

    m_db2.startTransaction();
    m_db2.callProcedure(call);
    // The rollback undoes the first call's insert.
    m_db2.rollback();
    m_db2.callProcedure(call);

    const auto other = open();
    // Counted through another session, so only committed rows are seen: 1, from the call after the
    // rollback.
    auto count = other->prepare(QStringLiteral("SELECT count(*) FROM calls"));
    count->run();
    ASSERT_TRUE(count->next());
    EXPECT_EQ(count->integer(0), 1);
}

} // namespace
