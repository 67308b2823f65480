/*
 * Carries out the login stored procedures of the embedded database: password login or unlocking a
 * locked session, logout, recording a login that needed no password or a session lock, and the
 * password-strength check. Inputs are read by parameter name, with or without "@". The procedures
 * that write do so inside an AtomicScope named "qvsp_login", append one LoginHistory row through
 * writeLoginHistory, commit, and only then set the result and outputs. Login checks the password
 * once before the scope opens and again inside it only when the stored hash changed meanwhile, so
 * counting failures and setting a lockout happen under the write lock.
 */
#include "loginprocedures.h"

#include "loginrecords.h"
#include "rawstatement.h"

#include "db/server/passwordcheck.h"

#include "db/errors.h"
#include "db/platform.h"
#include "db/serialdate.h"
#include "db/server/storedproccall.h"
#include "db/uniqueid.h"

namespace jl::server {

namespace {

// Uses the context's clock when it tests true and the local current time otherwise; every
// timestamp a procedure writes comes from here.
QDateTime nowOf(const ProcedureContext &context)
{
    return context.clock ? context.clock() : QDateTime::currentDateTime();
}

// A parameter by name, with or without the server's "@".
TParam *findParam(StoredProcCall &call, const char *name)
{
    // The plain name is tried first, so a call that passes both spellings gets the one without
    // "@".
    const QString plain = QLatin1String(name);
    if (TParam *p = call.params.findParam(plain))
        return p;
    return call.params.findParam(QLatin1Char('@') + plain);
}

// A missing parameter reads as an empty string, which the callers treat the same as an empty
// value.
QString inText(StoredProcCall &call, const char *name)
{
    const TParam *p = findParam(call, name);
    return p ? p->asString() : QString();
}

// False when the parameter is missing or null; otherwise QVariant's conversion to bool decides.
bool inBool(StoredProcCall &call, const char *name)
{
    const TParam *p = findParam(call, name);
    return p && !p->isNull() && p->value().toBool();
}

// Outputs the caller did not pass are skipped, so a call may bind only the outputs it reads.
void setOut(StoredProcCall &call, const char *name, const QVariant &value)
{
    if (TParam *p = findParam(call, name))
        p->setValue(value);
}

// Empty or "NOLINK" / "NO LINK" in any case and with surrounding spaces means no employee; for
// example " no link " becomes "NO LINK" and matches.
bool hasNoEmployee(const QString &perNo)
{
    const QString p = perNo.trimmed().toUpper();
    return p.isEmpty() || p == QLatin1String("NOLINK") || p == QLatin1String("NO LINK");
}

// One Users row as readUser sees it; found stays false and the rest empty when no row matches, and
// changed is filled only when hasChanged is true.
struct UserRow
{
    bool found = false;
    QString userName;
    QString perNo;
    QString stored;
    bool hasChanged = false;
    QDateTime changed;
    bool changeNow = false;
};

// Only the user name is trimmed; the stored hash is kept exactly, so loginProcedure can tell
// whether it changed between its two reads.
UserRow readUser(sqlite3 *db, const QString &userName)
{
    RawStatement q(db, "SELECT UserName, PerNo, EncryptedPassword, PwdLastChanged, PwdChangeNow "
                       "FROM Users WHERE UserName = ?1");
    q.bind(1, userName);
    UserRow row;
    if (!q.step())
        return row;
    row.found = true;
    row.userName = q.text(0).trimmed();
    row.perNo = q.text(1);
    row.stored = q.text(2);
    // PwdLastChanged is a serial date number converted only when present; a null leaves hasChanged
    // false, which loginProcedure treats as an expired password.
    row.hasChanged = !q.isNull(3);
    if (row.hasChanged)
        row.changed = jl::serialdate::toDateTime(q.real(3));
    // A null PwdChangeNow counts as no change demanded.
    row.changeNow = !q.isNull(4) && q.integer(4) != 0;
    return row;
}

// The user of an open session (logged in, not yet logged out); empty when the
// key names none.
QString openSessionUser(sqlite3 *db, const QString &key)
{
    // A key is open while some LOGIN, EXPIRED or TRUSTED LOGIN row carries it and no LOGOUT row
    // does; LOCK and UNLOCK rows leave it open. The name is upper-cased to match the callers'
    // normalized user names.
    RawStatement q(db, "SELECT UserName FROM LoginHistory s WHERE s.LoginSessionKey = ?1 "
                       "AND s.Outcome IN ('LOGIN', 'EXPIRED', 'TRUSTED LOGIN') "
                       "AND NOT EXISTS (SELECT 1 FROM LoginHistory e "
                       "WHERE e.LoginSessionKey = ?1 AND e.Outcome = 'LOGOUT') LIMIT 1");
    q.bind(1, key);
    return q.step() ? q.text(0).trimmed().toUpper() : QString();
}

// The failures counted since the last success or lock, and the end of the
// lock they made (invalid: none).
void setLockout(sqlite3 *db, const QString &userName, int failures, const QDateTime &until)
{
    // Both columns are written together, so a success clears the count and any lock at once; an
    // invalid until stores NULL, which lockStateOf reads as unlocked.
    RawStatement q(db, "UPDATE Users SET FailedLogins = ?1, LockedUntil = ?2 "
                       "WHERE UserName = ?3");
    q.bind(1, failures);
    if (until.isValid())
        q.bind(2, jl::serialdate::fromDateTime(until));
    else
        q.bindNull(2);
    q.bind(3, userName);
    q.exec();
}

// Fills the fields every row of a call shares; outcome, message and session key are left to the
// caller, and the workstation is this machine's name, not a parameter.
LoginHistoryRow historyRow(StoredProcCall &call, const QDateTime &now, const QString &userName)
{
    LoginHistoryRow row;
    row.time = now;
    row.userName = userName;
    row.workstation = jl::platform::computerName();
    row.moduleName = inText(call, "ModuleName");
    row.moduleVersion = inText(call, "ModuleVersion");
    row.primaryLogin = inBool(call, "PrimaryLogin");
    return row;
}

} // namespace

void loginProcedure(ProcedureContext &context, StoredProcCall &call)
{
    sqlite3 *db = context.db;
    const QString userName = inText(call, "UserName").trimmed().toUpper();
    const QString password = inText(call, "Password");
    TParam &result = call.result();
    // A session key coming in asks to let the user of that open session back
    // in at a locked workstation: the same check, rules and cost as a login.
    const QString unlockKey = inText(call, "LoginSessionKey").trimmed();
    const bool unlock = !unlockKey.isEmpty();

    // The slow check runs before the write lock, so a flood of attempts cannot
    // hold every other writer up; only its outcome is counted under the lock.
    const UserRow seen = readUser(db, userName);
    // A missing user passes nullptr; accepted is forced false below in that case anyway.
    bool accepted = checkLoginPassword(seen.found ? &seen.stored : nullptr, password);

    // From here to commit() the writes form one unit; inTransaction tells the scope that the
    // caller already holds a transaction.
    AtomicScope atomic(db, context.inTransaction, "qvsp_login");
    // Read while holding the write lock: attempts are counted and timed in
    // the order they commit, on this one clock.
    const QDateTime now = nowOf(context);
    const LoginPolicy policy = readLoginPolicy(db);
    // Read again under the lock; the earlier result is reused only while the stored hash is
    // unchanged, so a password set between the two reads is checked afresh.
    const UserRow user = readUser(db, userName);
    if (!user.found)
        accepted = false;
    else if (!seen.found || user.stored != seen.stored)
        accepted = checkLoginPassword(&user.stored, password);  // changed meanwhile
    // Only the user of the open session may unlock it.
    if (unlock && openSessionUser(db, unlockKey) != userName)
        accepted = false;
    LoginHistoryRow history = historyRow(call, now, userName);
    if (unlock)
        history.sessionKey = unlockKey;
    // Unlock attempts log UNLOCK FAILED instead of FAILED; unknownNameLockStateOf counts both as
    // failures.
    const char *failed = unlock ? outcome::kUnlockFailed : outcome::kFailed;

    // An unlock refused with the key given back may be tried again; without
    // it, the session can only be ended.
    auto refuse = [&](const char *what, const QString &message, bool retry = false) {
        history.outcome = QLatin1String(what);
        history.message = message;
        writeLoginHistory(db, history);
        atomic.commit();
        result.setValue(0);
        setOut(call, "PasswordExpired", false);
        setOut(call, "ErrorMessage", message);
        setOut(call, "LoginSessionKey", unlock && retry ? unlockKey : QString());
    };
    const QString invalid = QStringLiteral("Invalid user name or password.");

    // An empty name is logged as a failure but touches no Users row.
    if (userName.isEmpty())
        return refuse(failed, invalid, true);
    // Real users are judged by their Users row and other names by their history, so both give the
    // same kind of lock reply.
    const LockState lock = user.found ? lockStateOf(db, userName, now)
                                      : unknownNameLockStateOf(db, userName, now, policy);
    // A current lock refuses before the password counts, so even the right password gets LOCKED,
    // and an unlock attempt loses its key.
    if (lock.locked)
        return refuse(outcome::kLocked, lockedMessage(policy, lock.lockedUntil));

    // With lockoutFailures 5 and 4 failures counted, this attempt makes 5 and locks for
    // lockoutMinutes from now; with 3 counted it only raises the count to 4. For an unknown name
    // nothing is stored: the failure lives only in its history row.
    if (!accepted) {
        const int failures = lock.consecutiveFailures + 1;
        const bool locksNow = failures >= policy.lockoutFailures;
        const QDateTime until = now.addSecs(qint64(policy.lockoutMinutes) * 60);
        if (user.found)
            setLockout(db, userName, failures, locksNow ? until : QDateTime());
        if (locksNow)
            return refuse(outcome::kLockout, invalid + QLatin1Char(' ')
                                                 + lockedMessage(policy, until));
        return refuse(failed, invalid, true);
    }
    // The count and lock are reset even when the login is refused just below for a missing
    // employee link.
    setLockout(db, userName, 0, QDateTime());
    // Reached only with a correct password, so the message naming the user appears only then.
    if (hasNoEmployee(user.perNo)) {
        return refuse(outcome::kNoEmployee,
                      QStringLiteral("User '%1' is not linked to an employee. See your System "
                                     "Administrator.").arg(user.userName));
    }
    // An accepted unlock writes UNLOCK under the old key and issues no new session; password
    // expiry is not considered.
    if (unlock) {
        history.outcome = QLatin1String(outcome::kUnlock);
        writeLoginHistory(db, history);
        atomic.commit();
        result.setValue(1);
        setOut(call, "PasswordExpired", false);
        setOut(call, "ErrorMessage", QString());
        setOut(call, "LoginSessionKey", unlockKey);
        return;
    }

    // Expired when a change is demanded, when no change date exists, or when the last change plus
    // passwordMaxAgeDays is at or before now; with 90 days, a change on day 1 at noon expires on
    // day 91 at noon.
    const bool expired = user.changeNow || !user.hasChanged
                         || user.changed.addDays(policy.passwordMaxAgeDays) <= now;
    // Only primary logins get a session key; an empty key is stored as NULL.
    const QString sessionKey = history.primaryLogin ? NewUniqueKey() : QString();
    history.outcome = QLatin1String(expired ? outcome::kExpired : outcome::kLogin);
    history.message = expired ? QStringLiteral("The password has expired.") : QString();
    history.sessionKey = sessionKey;
    writeLoginHistory(db, history);
    atomic.commit();
    result.setValue(1);
    setOut(call, "PasswordExpired", expired);
    setOut(call, "ErrorMessage", history.message);
    setOut(call, "LoginSessionKey", sessionKey);
}

// The result becomes 1 only after a LOGOUT row is committed; an empty key, a key with no opening
// row or one already logged out leaves it 0 and writes nothing.
void logoutProcedure(ProcedureContext &context, StoredProcCall &call)
{
    sqlite3 *db = context.db;
    const QString key = inText(call, "LoginSessionKey").trimmed();
    TParam &result = call.result();
    result.setValue(0);
    if (key.isEmpty())
        return;

    AtomicScope atomic(db, context.inTransaction, "qvsp_login");
    // The fifth column counts LOGOUT rows for the key, so one query both finds the session's
    // opening row and tells whether it has already ended.
    RawStatement open(db, "SELECT UserName, ModuleName, ModuleVersion, PrimaryLogin, "
                          "(SELECT COUNT(*) FROM LoginHistory e WHERE e.LoginSessionKey = ?1 "
                          "AND e.Outcome = 'LOGOUT') "
                          "FROM LoginHistory WHERE LoginSessionKey = ?1 "
                          "AND Outcome IN ('LOGIN', 'EXPIRED', 'TRUSTED LOGIN') LIMIT 1");
    open.bind(1, key);
    if (!open.step() || open.integer(4) > 0)
        return;
    // The logout row copies user, module and primary flag from the opening row, not from the
    // call's parameters.
    LoginHistoryRow row;
    row.time = nowOf(context);
    row.userName = open.text(0);
    row.workstation = jl::platform::computerName();
    row.moduleName = open.text(1);
    row.moduleVersion = open.text(2);
    row.primaryLogin = open.integer(3) != 0;
    row.outcome = QLatin1String(outcome::kLogout);
    row.sessionKey = key;
    writeLoginHistory(db, row);
    atomic.commit();
    result.setValue(1);
}

// Without a key, Success picks TRUSTED LOGIN or TRUSTED FAILURE; the name is not checked against
// Users.
void writeLoginHistoryProcedure(ProcedureContext &context, StoredProcCall &call)
{
    sqlite3 *db = context.db;
    const QString userName = inText(call, "UserName").trimmed().toUpper();
    const bool success = inBool(call, "Success");
    const QString lockKey = inText(call, "LoginSessionKey").trimmed();
    AtomicScope atomic(db, context.inTransaction, "qvsp_login");
    LoginHistoryRow row = historyRow(call, nowOf(context), userName);
    if (!lockKey.isEmpty()) {
        // The user's open session went behind the lock screen; result 1 when
        // the key names an open session of that user.
        call.result().setValue(0);
        setOut(call, "LoginSessionKey", lockKey);
        // The key is echoed whether or not the lock is recorded; a failure, an empty name or a key
        // that is not this user's open session writes no row.
        if (!success || userName.isEmpty() || openSessionUser(db, lockKey) != userName)
            return;
        row.outcome = QLatin1String(outcome::kLock);
        row.sessionKey = lockKey;
        writeLoginHistory(db, row);
        atomic.commit();
        call.result().setValue(1);
        return;
    }
    row.outcome = QLatin1String(success ? outcome::kTrustedLogin : outcome::kTrustedFailure);
    // A session key is issued only to a successful primary login, and the caller gets it from the
    // output since the result stays 0.
    if (success && row.primaryLogin)
        row.sessionKey = NewUniqueKey();
    writeLoginHistory(db, row);
    atomic.commit();
    setOut(call, "LoginSessionKey", row.sessionKey);
    call.result().setValue(0);
}

// Only reads: the rules come from the current policy and the result is true exactly when
// passwordStrengthProblem returns an empty message.
void checkPasswordStrengthProcedure(ProcedureContext &context, StoredProcCall &call)
{
    sqlite3 *db = context.db;
    const QString problem = passwordStrengthProblem(readLoginPolicy(db),
                                                    inText(call, "UserName"),
                                                    inText(call, "Password"));
    setOut(call, "ErrorMessage", problem);
    call.result().setValue(problem.isEmpty());
}

} // namespace jl::server
