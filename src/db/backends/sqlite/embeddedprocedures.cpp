/*
 * Runs named stored procedures in-process against the SQLite database. A fixed table maps each
 * procedure name to its handler, and findEmbeddedProcedure looks a name up without regard to case,
 * returning null when no name matches. getNextNumber checks its parameters, then increments a
 * per-key counter row inside an atomic scope. It reports every outcome through the result code,
 * and puts either the number or a description of the failure in NextNumber.
 */
#include "embeddedprocedures.h"

#include "loginprocedures.h"
#include "rawstatement.h"

#include "db/errors.h"
#include "db/server/storedproccall.h"

#include <QDate>

#include <utility>

namespace jl::server {

namespace {

// An empty text also passes, so callers check its length themselves.
bool isLetters(const QString &text)
{
    for (QChar c : text) {
        if (!c.isLetter() || c.unicode() > 127)
            return false;
    }
    return true;
}

// Numbers are agency, two-digit year, type and a six-digit sequence, issued
// per type, agency, server key and year.
void getNextNumber(ProcedureContext &context, StoredProcCall &call)
{
    const QString type = call.params.paramByName(QStringLiteral("NumberType")).asString().trimmed()
                             .toUpper();
    const QString agency = call.params.paramByName(QStringLiteral("Agency")).asString().trimmed()
                               .toUpper();
    const QString serverKey = call.params.paramByName(QStringLiteral("ServerKey")).asString()
                                  .trimmed();
    TParam &next = call.params.paramByName(QStringLiteral("NextNumber"));
    TParam &result = call.result();

    // Result codes: 1 bad type, 2 bad agency, 3 bad server key, 4 sequence full, 5 database
    // failure. On failure NextNumber holds the description, not a number.
    auto fail = [&](int code, const QString &description) {
        result.setValue(code);
        next.setValue(description);
    };
    if (type.size() != 3 || !isLetters(type))
        return fail(1, QStringLiteral("Bad number type '%1'").arg(type));
    if (agency.isEmpty() || agency.size() > 4 || !isLetters(agency))
        return fail(2, QStringLiteral("Bad agency '%1'").arg(agency));
    if (serverKey.size() > 22)
        return fail(3, QStringLiteral("Bad server key"));

    // A clock set in the context takes precedence over the system date.
    const int year = context.clock ? context.clock().date().year()
                                   : QDate::currentDate().year();
    AtomicScope scope(context.db, context.inTransaction, "qvsp");
    qint64 sequence = 0;
    try {
        // The first call for a key inserts 1, and each later call adds one. RETURNING yields the
        // new value.
        RawStatement q(context.db,
                       "INSERT INTO qvNextNumber (NumberType, Agency, ServerKey, NumberYear, "
                       "LastNumber) VALUES (?1, ?2, ?3, ?4, 1) "
                       "ON CONFLICT (NumberType, Agency, ServerKey, NumberYear) "
                       "DO UPDATE SET LastNumber = LastNumber + 1 "
                       "RETURNING LastNumber");
        q.bind(1, type).bind(2, agency).bind(3, serverKey).bind(4, year);
        if (!q.step())
            return fail(5, QStringLiteral("No number was issued."));
        sequence = q.integer64(0);
        q.exec();  // a RETURNING statement writes once it has run to its end
    } catch (const EDatabaseError &error) {
        return fail(5, error.message());
    }
    // This returns before scope.commit(), as every earlier return does, so the counter change is
    // not committed here.
    if (sequence > 999999)
        return fail(4, QStringLiteral("Sequence full"));
    scope.commit();

    const QString yy = QStringLiteral("%1").arg(year % 100, 2, 10, QLatin1Char('0'));
    result.setValue(0);
    // With agency AB, a year ending in 07, type XYZ and sequence 42, this gives "AB07XYZ000042".
    next.setValue(agency + yy + type + QStringLiteral("%1").arg(sequence, 6, 10, QLatin1Char('0')));
}

struct Entry
{
    const char *name;
    EmbeddedProcedure procedure;
};

const Entry kProcedures[] = {
    {"QVSP_GETNEXTNUMBER", &getNextNumber},
    {"QVSP_LOGIN", &loginProcedure},
    {"QVSP_LOGOUT", &logoutProcedure},
    {"QVSP_WRITELOGINHISTORY", &writeLoginHistoryProcedure},
    {"QVSP_CHECKPASSWORDSTRENGTH", &checkPasswordStrengthProcedure},
};

} // namespace

EmbeddedProcedure findEmbeddedProcedure(const QString &baseName)
{
    // This is a linear scan, and the first entry that matches ignoring case is returned.
    for (const Entry &e : kProcedures) {
        if (baseName.compare(QLatin1String(e.name), Qt::CaseInsensitive) == 0)
            return e.procedure;
    }
    return nullptr;
}

} // namespace jl::server
