#include "loginpolicy.h"

#include "passwordhash.h"
#include "rawstatement.h"

#include "db/serialdate.h"
#include "db/uniqueid.h"

#include <QSet>

namespace jl::server {

namespace {

// Passwords that lists of breached accounts show first; compared in upper case.
const char *const kCommonPasswords[] = {
    "PASSWORD", "PASSWORD1", "PASSWORD12", "PASSWORD123", "PASSWORD!", "P@SSWORD", "P@SSW0RD",
    "PASSW0RD", "12345678", "123456789", "1234567890", "12345678910", "87654321", "11111111",
    "00000000", "99999999", "88888888", "12341234", "11223344", "01234567", "QWERTYUI",
    "QWERTYUIOP", "QWERTY12", "QWERTY123", "QWERTY1234", "1QAZ2WSX", "1Q2W3E4R", "1Q2W3E4R5T",
    "ZAQ12WSX", "ASDFGHJK", "ASDFGHJKL", "ZXCVBNM1", "ABC12345", "ABCD1234", "ABCDEFGH",
    "ILOVEYOU", "ILOVEYOU1", "IWANTIN1", "LETMEIN1", "LETMEIN123", "WELCOME1", "WELCOME123",
    "SUNSHINE", "PRINCESS", "FOOTBALL", "BASEBALL", "BASKETBALL", "SUPERMAN", "BATMAN123",
    "TRUSTNO1", "MONKEY123", "DRAGON123", "MASTER12", "CHANGEME", "CHANGEME1", "CHANGEIT",
    "PASSWORD2024", "PASSWORD2025", "PASSWORD2026", "SUMMER2024", "SUMMER2025", "WINTER2025",
    "SPRING2025", "AUTUMN2025", "WELCOME2025", "ADMIN123", "ADMIN1234", "ADMINISTRATOR",
    "ROOT1234", "LOGIN123", "SECRET12", "SECRET123", "COMPUTER", "INTERNET", "MICHELLE",
    "JENNIFER", "JORDAN23", "CHARLIE1", "STARWARS", "WHATEVER", "FREEDOM1", "POLICE123",
    "SHERIFF1", "SHERIFF123", "DEPUTY123", "OFFICER1", "JAILLOG1", "CORRECTIONS",
};

int positiveOr(const QString &text, int fallback)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok && value > 0 ? value : fallback;
}

} // namespace

LoginPolicy LoginPolicy::read(sqlite3 *db)
{
    LoginPolicy policy;
    RawStatement q(db, "SELECT VariableId, VariableValue FROM SharedINI "
                       "WHERE VariableGroup = 'UserAccess'");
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

QString passwordStrengthProblem(const LoginPolicy &policy, const QString &userName,
                                const QString &password)
{
    static const QSet<QString> common = [] {
        QSet<QString> set;
        for (const char *p : kCommonPasswords)
            set.insert(QString::fromLatin1(p));
        return set;
    }();
    const QString canonical = canonicalPassword(password);
    const int minLength = qMin(policy.passwordMinLength, kPasswordMaxLength);
    if (canonical.size() < minLength)
        return QStringLiteral("The password must have at least %1 characters.").arg(minLength);
    if (canonical.size() > kPasswordMaxLength)
        return QStringLiteral("The password must have no more than %1 characters.")
            .arg(kPasswordMaxLength);
    if (canonical.trimmed() != canonical)
        return QStringLiteral("The password must not begin or end with a blank.");
    if (canonical == userName.trimmed().toUpper())
        return QStringLiteral("The password must not be the user name.");
    if (common.contains(canonical))
        return QStringLiteral("The password is one of the most common passwords; "
                              "choose one that is harder to guess.");
    return {};
}

LockState lockStateOf(sqlite3 *db, const QString &userName, const QDateTime &now)
{
    RawStatement q(db, "SELECT FailedLogins, LockedUntil FROM Users WHERE UserName = ?1");
    q.bind(1, userName);
    LockState state;
    if (!q.step())
        return state;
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
    q.bind(1, jl::serialdate::fromDateTime(row.time))
        .bind(2, row.userName.left(15))
        .bind(3, row.workstation.left(30))
        .bind(4, row.moduleName.left(128))
        .bind(5, row.moduleVersion.left(128))
        .bind(6, row.primaryLogin ? 1 : 0)
        .bind(7, row.outcome.left(20))
        .bind(8, row.message.left(300));
    if (row.sessionKey.isEmpty())
        q.bindNull(9);
    else
        q.bind(9, row.sessionKey);
    q.bind(10, NewUniqueKey());
    q.exec();
}

QString lockedMessage(const LoginPolicy &policy, const QDateTime &until)
{
    return QStringLiteral("The account is locked for %1 minutes after %2 failed logins in a "
                          "row. Try again after %3.")
        .arg(policy.lockoutMinutes)
        .arg(policy.lockoutFailures)
        .arg(until.toString(QStringLiteral("HH:mm")));
}

} // namespace jl::server
