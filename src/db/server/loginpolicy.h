#pragma once

#include <QDateTime>
#include <QString>

// The password and lockout rules of the embedded server. The numbers are shared
// settings (table SharedINI, group "UserAccess"); a missing, unreadable or
// non-positive value gives the default:
//   LockoutFailures     5   consecutive failed logins that lock the account
//   LockoutMinutes     10   how long the lock lasts
//   PasswordMaxAgeDays 90   after this a password must be changed
//   PasswordMinLength   8   shortest password accepted
namespace jl::server {

struct LoginPolicy
{
    int lockoutFailures = 5;
    int lockoutMinutes = 10;
    int passwordMaxAgeDays = 90;
    int passwordMinLength = 8;

};

// Longest password (a passphrase) the procedures and dialogs accept; hashing
// has no width of its own.
constexpr int kPasswordMaxLength = 64;

// Empty when the password is acceptable; otherwise the message naming the rule
// it breaks. Compared in the canonical (upper-case) form.
QString passwordStrengthProblem(const LoginPolicy &policy, const QString &userName,
                                const QString &password);

// Outcomes written to LoginHistory.Outcome.
namespace outcome {
inline constexpr char kLogin[] = "LOGIN";             // password accepted
inline constexpr char kExpired[] = "EXPIRED";         // accepted, must change it
inline constexpr char kFailed[] = "FAILED";           // wrong password or unknown user
inline constexpr char kLockout[] = "LOCKOUT";         // the failure that locked the account
inline constexpr char kLocked[] = "LOCKED";           // refused, account locked
inline constexpr char kNoEmployee[] = "NO EMPLOYEE";  // accepted password, no person number
inline constexpr char kTrustedLogin[] = "TRUSTED LOGIN";      // recorded without a password
inline constexpr char kTrustedFailure[] = "TRUSTED FAILURE";  // recorded without a password
inline constexpr char kLogout[] = "LOGOUT";
inline constexpr char kPasswordSet[] = "PASSWORD SET";  // set by an administrator; unlocks
// An open session put behind the workstation's lock screen, and the password
// checks that let its user back in; failed ones count towards the lockout.
inline constexpr char kLock[] = "LOCK";
inline constexpr char kUnlock[] = "UNLOCK";
inline constexpr char kUnlockFailed[] = "UNLOCK FAILED";
} // namespace outcome

struct LockState
{
    bool locked = false;
    QDateTime lockedUntil;
    int consecutiveFailures = 0;  // since the last success, lock or reset
};

struct LoginHistoryRow
{
    QDateTime time;
    QString userName;
    QString workstation;
    QString moduleName;
    QString moduleVersion;
    bool primaryLogin = false;
    QString outcome;
    QString message;
    QString sessionKey;
};


// The message shown for a locked account.
QString lockedMessage(const LoginPolicy &policy, const QDateTime &until);

} // namespace jl::server
