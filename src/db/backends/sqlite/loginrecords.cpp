/*
 * Reads the login policy from the shared settings, works out whether a name is locked out, and
 * appends LoginHistory rows for the login procedures. Known users are judged by FailedLogins and
 * LockedUntil in Users; names no user has are judged by replaying their latest history rows, and
 * both paths return the same LockState. Times are stored as serial date numbers through
 * jl::serialdate.
 */
#include "loginrecords.h"

#include "rawstatement.h"

#include "db/serialdate.h"
#include "db/uniqueid.h"

namespace jl::server {

namespace {

// Non-numbers, zero and negatives fall back, so a setting of "0" or "abc" keeps the default
// instead of disabling a rule; " 7 " gives 7.
int positiveOr(const QString &text, int fallback)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok && value > 0 ? value : fallback;
}

} // namespace

LoginPolicy readLoginPolicy(sqlite3 *db)
{
    LoginPolicy policy;
    RawStatement q(db, "SELECT VariableId, VariableValue FROM SharedINI "
                       "WHERE VariableGroup = 'UserAccess'");
    // Keys match trimmed and without regard to case; unknown keys are ignored, and a key seen
    // twice keeps its last valid value.
    while (q.step()) {
        const QString key = q.text(0).trimmed();
        const QString value = q.text(1);
        auto is = [&key](const char *name) {
            return key.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
        };
        if (is("LockoutFailures"))
            policy.lockoutFailures = positiveOr(value, policy.lockoutFailures);
        else if (is("LockoutMinutes"))
            policy.lockoutMinutes = positiveOr(value, policy.lockoutMinutes);
        else if (is("PasswordMaxAgeDays"))
            policy.passwordMaxAgeDays = positiveOr(value, policy.passwordMaxAgeDays);
        else if (is("PasswordMinLength"))
            policy.passwordMinLength = positiveOr(value, policy.passwordMinLength);
    }
    return policy;
}

LockState lockStateOf(sqlite3 *db, const QString &userName, const QDateTime &now)
{
    RawStatement q(db, "SELECT FailedLogins, LockedUntil FROM Users WHERE UserName = ?1");
    q.bind(1, userName);
    LockState state;
    if (!q.step())
        return state;
    // With LockedUntil set, the count is reported only while the lock still runs; a lock already
    // over returns the state as constructed, without reading FailedLogins.
    if (!q.isNull(1)) {
        const QDateTime until = jl::serialdate::toDateTime(q.real(1));
        if (now < until) {
            state.locked = true;
            state.lockedUntil = until;
            state.consecutiveFailures = q.integer(0);
        }
        return state;
    }
    state.consecutiveFailures = q.isNull(0) ? 0 : q.integer(0);
    return state;
}

// Rows come newest first, at most lockoutFailures + 1 of them: a full run of failures plus the
// event before it.
LockState unknownNameLockStateOf(sqlite3 *db, const QString &userName, const QDateTime &now,
                                 const LoginPolicy &policy)
{
    // Only events that start, end or extend a run of failures; refusals while
    // locked are left out so that they cannot push the lock out of sight.
    RawStatement q(db, "SELECT EventTime, Outcome FROM LoginHistory "
                       "WHERE UserName = ?1 AND Outcome IN ('LOGIN', 'EXPIRED', 'FAILED', "
                       "'LOCKOUT', 'PASSWORD SET', 'UNLOCK', 'UNLOCK FAILED') "
                       "ORDER BY EventTime DESC, rowid DESC LIMIT ?2");
    q.bind(1, userName).bind(2, policy.lockoutFailures + 1);
    LockState state;
    // Failures are counted up to the first other event. A LOCKOUT less than lockoutMinutes old
    // marks the name locked; any other event ends the run. With rows FAILED, FAILED, LOGIN the
    // count is 2 and there is no lock.
    while (q.step()) {
        const QString what = q.text(1);
        if (what == QLatin1String(outcome::kFailed)
            || what == QLatin1String(outcome::kUnlockFailed)) {
            ++state.consecutiveFailures;
            continue;
        }
        if (what == QLatin1String(outcome::kLockout) && !q.isNull(0)) {
            const QDateTime until = jl::serialdate::toDateTime(q.real(0))
                                        .addSecs(qint64(policy.lockoutMinutes) * 60);
            if (now < until) {
                state.locked = true;
                state.lockedUntil = until;
            }
        }
        break;
    }
    return state;
}

void writeLoginHistory(sqlite3 *db, const LoginHistoryRow &row)
{
    RawStatement q(db, "INSERT INTO LoginHistory (EventTime, UserName, Workstation, ModuleName, "
                       "ModuleVersion, PrimaryLogin, Outcome, Message, LoginSessionKey, "
                       "UNIQUEKEY) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)");
    // Texts are cut to fixed lengths before binding; a 20-character user name is stored as its
    // first 15.
    q.bind(1, jl::serialdate::fromDateTime(row.time))
        .bind(2, row.userName.left(15))
        .bind(3, row.workstation.left(30))
        .bind(4, row.moduleName.left(128))
        .bind(5, row.moduleVersion.left(128))
        .bind(6, row.primaryLogin ? 1 : 0)
        .bind(7, row.outcome.left(20))
        .bind(8, row.message.left(300));
    // An empty key is stored as NULL, which the session queries' "= ?1" never matches.
    if (row.sessionKey.isEmpty())
        q.bindNull(9);
    else
        q.bind(9, row.sessionKey);
    q.bind(10, NewUniqueKey());
    q.exec();
}

} // namespace jl::server
