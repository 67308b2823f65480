#include "loginpolicy.h"

#include "passwordhash.h"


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

} // namespace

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

QString lockedMessage(const LoginPolicy &policy, const QDateTime &until)
{
    return QStringLiteral("The account is locked for %1 minutes after %2 failed logins in a "
                          "row. Try again after %3.")
        .arg(policy.lockoutMinutes)
        .arg(policy.lockoutFailures)
        .arg(until.toString(QStringLiteral("HH:mm")));
}

} // namespace jl::server
