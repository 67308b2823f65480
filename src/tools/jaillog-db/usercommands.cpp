#include "usercommands.h"

#include "admin/adminconnection.h"
#include "admin/demo/demologins.h"
#include "admin/installation.h"
#include "admin/postgres/pgadminconnection.h"
#include "admin/serverinstallation.h"
#include "db/connection/transactionscope.h"
#include "db/connection/qvsqldatabase.h"
#include "db/errors.h"
#include "db/routines/datasetroutines.h"
#include "db/server/loginclient.h"
#include "db/backends/sqlite/loginrecords.h"
#include "db/server/useradmin.h"
#include "db/settings/qvconfiginfo.h"
#include "db/uniqueid.h"


#include <cstdio>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>

#include <termios.h>
#include <unistd.h>

namespace jaillogdb {

namespace {

constexpr int kNameLength = 15;

void expectCount(const QStringList &arguments, qsizetype count, const char *command)
{
    if (arguments.size() != count) {
        throw std::invalid_argument(QStringLiteral("'%1' takes %2 argument(s), %3 given.")
                                        .arg(QLatin1String(command)).arg(count)
                                        .arg(arguments.size()).toStdString());
    }
}

QString checkedName(const QString &text, const char *what)
{
    const QString name = text.trimmed().toUpper();
    if (name.isEmpty() || name.size() > kNameLength) {
        throw std::invalid_argument(QStringLiteral("The %1 must have 1 to %2 characters.")
                                        .arg(QLatin1String(what)).arg(kNameLength)
                                        .toStdString());
    }
    return name;
}

// The settings of a server installation with every program ID connecting
// as the installation's administrator, for what the workstations' role may
// not do (adding users, setting passwords, granting rights).
class AdministratorConfigInfo : public TQvCustomConfigInfo
{
public:
    explicit AdministratorConfigInfo(const jl::admin::InstallationPaths &paths)
        : TQvCustomConfigInfo(Initialization::Deferred)
        , m_conninfo(jl::admin::readAdministrationConninfo(paths.settingsFolder()))
    {
    }

    void GetProgramList(QStringList &programs) const override
    {
        programs = jl::admin::installationProgramIds();
    }

    QString LookupProgramValue(const QString &programId, const QString &field,
                               const QString &defaultValue) const override
    {
        if (field.compare(QLatin1String("ConnString"), Qt::CaseInsensitive) == 0)
            return m_conninfo.programConnectionString(programId.toUpper());
        return defaultValue;
    }

private:
    jl::admin::ServerConninfo m_conninfo;
};

// The program's own connection layer on an installation, as a workstation uses
// it, or on a server installation as its administrator.
class Installation
{
public:
    enum class As { Workstation, Administrator };

    explicit Installation(const QString &folder, As as = As::Administrator)
        : m_paths(jl::admin::findInstallation(folder))
    {
        if (m_paths.onServer() && as == As::Administrator)
            m_config = std::make_unique<AdministratorConfigInfo>(m_paths);
        else
            m_config = std::make_unique<TQvConfigInfo>(TTessarynIni::Initialization::Deferred);
        m_config->setOverrideIniFileName(true);
        m_config->setTessarynIni(m_paths.settingsFile);
        m_db.setQvConfigInfo(m_config.get());
        m_db.setProgramName(QStringLiteral("EmpMast"));
    }

    TQvSQLDatabase &db() { return m_db; }
    const jl::admin::InstallationPaths &paths() const { return m_paths; }

    QVariant value(const QString &statement, const QVariantList &values)
    {
        return QueryValue(m_db, statement, values);
    }

private:
    jl::admin::InstallationPaths m_paths;
    std::unique_ptr<TQvCustomConfigInfo> m_config;
    TQvSQLDatabase m_db;
};

// Asks twice when a person types it; the strength rules are the server's.
std::optional<QString> newPassword(Installation &site, const QString &userName,
                                   const PasswordSource &source, QTextStream &err)
{
    const auto password = source(QStringLiteral("New password for %1: ").arg(userName));
    if (!password || password->isEmpty()) {
        err << "jaillog-db: No password on standard input.\n";
        return std::nullopt;
    }
    if (isatty(STDIN_FILENO)) {
        const auto again = source(QStringLiteral("Type it again: "));
        if (!again || *again != *password) {
            err << "jaillog-db: The passwords you typed do not match.\n";
            return std::nullopt;
        }
    }
    QString problem;
    if (!jl::server::callCheckPasswordStrength(site.db(), userName, *password, &problem)) {
        err << "jaillog-db: " << problem << '\n';
        return std::nullopt;
    }
    return password;
}

bool userExists(Installation &site, const QString &userName)
{
    return !site.value(QStringLiteral("SELECT UserName FROM Users WHERE UserName = :UserName"),
                       {userName})
                .isNull();
}

// Who set the password, as the login history names it.
const jl::server::LoginModule kAdministrator{QStringLiteral("jaillog-db"), QString()};

} // namespace

std::optional<QString> passwordFromStdin(const QString &prompt)
{
    const bool terminal = isatty(STDIN_FILENO);
    termios saved{};
    if (terminal) {
        std::fputs(prompt.toLocal8Bit().constData(), stderr);
        std::fflush(stderr);
        tcgetattr(STDIN_FILENO, &saved);
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    std::string line;
    const bool got = bool(std::getline(std::cin, line));
    if (terminal) {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        std::fputs("\n", stderr);
    }
    if (!got && line.empty())
        return std::nullopt;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return QString::fromStdString(line);
}

int userAddCommand(const QStringList &arguments, const PasswordSource &password,
                   QTextStream &out, QTextStream &err)
{
    expectCount(arguments, 3, "user-add");
    const QString userName = checkedName(arguments.at(1), "user name");
    const QString perNo = checkedName(arguments.at(2), "person number");
    Installation site(arguments.at(0));
    if (userExists(site, userName)) {
        err << "jaillog-db: The user " << userName << " exists already; use passwd to set "
            << "the password.\n";
        return 1;
    }
    const auto typed = newPassword(site, userName, password, err);
    if (!typed)
        return 1;

    TransactionScope transaction(site.db());
    const bool employeeExists =
        !site.value(QStringLiteral("SELECT PERNO FROM EMPMAST WHERE PERNO = :PerNo"),
                    {perNo}).isNull();
    if (!employeeExists) {
        site.db().execSql(QStringLiteral("INSERT INTO EMPMAST (PERNO, NAME, UNIQUEKEY) "
                                         "VALUES (:PerNo, :Name, :UniqueKey)"),
                          {{QStringLiteral("PerNo"), perNo},
                           {QStringLiteral("Name"), userName},
                           {QStringLiteral("UniqueKey"), NewUniqueKey()}});
    }
    site.db().execSql(
        QStringLiteral("INSERT INTO Users (UserName, PerNo, UseWindowsAuthentication, "
                       "EncryptedPassword, PwdLastChanged, PwdChangeNow, UNIQUEKEY) VALUES "
                       "(:UserName, :PerNo, 0, dbo.fnqv_EncryptPassword(:Password), "
                       "GETDATE(), 0, :UniqueKey)"),
        {{QStringLiteral("UserName"), userName},
         {QStringLiteral("PerNo"), perNo},
         {QStringLiteral("Password"), *typed},
         {QStringLiteral("UniqueKey"), NewUniqueKey()}});
    transaction.commit();
    out << "Added the user " << userName << " with person number " << perNo
        << (employeeExists ? "" : " (a new employee record)") << ".\n";
    return 0;
}

int passwdCommand(const QStringList &arguments, const PasswordSource &password,
                  QTextStream &out, QTextStream &err)
{
    QStringList rest = arguments;
    const bool changeAtLogin = rest.removeAll(QStringLiteral("--change-at-login")) > 0;
    for (const QString &argument : rest) {
        // Only the option's name: its value may be a password typed by mistake.
        if (argument.startsWith(QLatin1String("--")))
            throw std::invalid_argument(QStringLiteral("Unknown option '%1'.")
                                            .arg(argument.section(QLatin1Char('='), 0, 0))
                                            .toStdString());
    }
    expectCount(rest, 2, "passwd");
    const QString userName = checkedName(rest.at(1), "user name");
    Installation site(rest.at(0));
    if (!userExists(site, userName)) {
        err << "jaillog-db: There is no user " << userName << ".\n";
        return 1;
    }
    const auto typed = newPassword(site, userName, password, err);
    if (!typed)
        return 1;
    TransactionScope transaction(site.db());
    jl::server::storePassword(site.db(), userName, *typed, changeAtLogin);
    jl::server::recordPasswordSet(site.db(), userName, kAdministrator.name, kAdministrator);
    transaction.commit();
    out << "Set the password of " << userName
        << (changeAtLogin ? "; it must be changed at the next login" : "")
        << ". Any lock of the account is lifted.\n";
    return 0;
}

int grantCommand(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    expectCount(arguments, 6, "grant");
    const QString perNo = checkedName(arguments.at(1), "person number");
    const QString suite = arguments.at(2).trimmed();
    const QString module = arguments.at(3).trimmed();
    const QString section = arguments.at(4).trimmed();
    const QString level = arguments.at(5).trimmed().toUpper();
    if (suite.isEmpty() || module.isEmpty() || section.isEmpty() || level.size() != 2)
        throw std::invalid_argument("'grant' needs a suite, module and section, and a level "
                                    "of two letters (FA, LA, XX, ...).");
    Installation site(arguments.at(0));
    if (site.value(QStringLiteral("SELECT PERNO FROM EMPMAST WHERE PERNO = :PerNo"), {perNo})
            .isNull()) {
        err << "jaillog-db: There is no employee with person number " << perNo << ".\n";
        return 1;
    }
    jl::server::grantAccess(site.db(), {suite, module, section, level, perNo});
    out << "Granted " << level << " on " << suite << '/' << module << '/' << section
        << " to person number " << perNo << ".\n";
    return 0;
}

void printServerUsers(const jl::admin::InstallationPaths &paths, QTextStream &out)
{
    const auto conn = jl::admin::connectAdministrator(
        jl::admin::readAdministrationConninfo(paths.settingsFolder()));
    jl::admin::pg::Result users;
    try {
        users = conn->exec(QStringLiteral(
            "SELECT username, perno, to_char(lockeduntil, 'YYYY-MM-DD HH24:MI'), "
            "coalesce(lockeduntil > localtimestamp, false) "
            "FROM jaillog.users ORDER BY jaillog.tsql_ci(username) COLLATE \"C\""));
    } catch (const EDatabaseError &) {
        throw EDatabaseError(QStringLiteral("The users cannot be read."));
    }
    out << "UserName\tPerNo\tLocked\n";
    for (int i = 0; i < users.rows(); ++i) {
        // Locked until a time on the server's clock, as its login procedure sees it.
        const bool locked = users.text(i, 3) == QLatin1String("t");
        out << users.text(i, 0).trimmed() << '\t' << users.text(i, 1).trimmed() << '\t'
            << (locked ? QStringLiteral("locked until ") + users.text(i, 2)
                       : QStringLiteral("no"))
            << '\n';
    }
}

int usersCommand(const QStringList &arguments, QTextStream &out, QTextStream &)
{
    expectCount(arguments, 1, "users");
    const auto paths = jl::admin::findInstallation(arguments.at(0));
    if (paths.onServer()) {
        printServerUsers(paths, out);
        return 0;
    }
    jl::admin::AdminConnection connection(paths.databaseFile);
    const QDateTime now = QDateTime::currentDateTime();
    jl::db::StatementHandle query;
    try {
        query = connection.query(QStringLiteral("SELECT UserName, PerNo FROM Users "
                                                "ORDER BY UserName"));
    } catch (const EDatabaseError &) {
        throw EDatabaseError(QStringLiteral("The users cannot be read."));
    }
    out << "UserName\tPerNo\tLocked\n";
    while (query->next()) {
        const QString userName = query->text(0).trimmed();
        const auto lock = jl::server::lockStateOf(connection.handle(), userName, now);
        out << userName << '\t' << query->text(1).trimmed() << '\t'
            << (lock.locked ? QStringLiteral("locked until ")
                                  + lock.lockedUntil.toString(QStringLiteral("yyyy-MM-dd HH:mm"))
                            : QStringLiteral("no"))
            << '\n';
    }
    return 0;
}

int loginCommand(const QStringList &arguments, const PasswordSource &password,
                 QTextStream &out, QTextStream &err)
{
    expectCount(arguments, 2, "login");
    const QString userName = arguments.at(1).trimmed().toUpper().left(kNameLength);
    // As a workstation logs in: with the workstations' role.
    Installation site(arguments.at(0), Installation::As::Workstation);
    const auto typed = password(QStringLiteral("Password for %1: ").arg(userName));
    if (!typed) {
        err << "jaillog-db: No password on standard input.\n";
        return 1;
    }
    const auto reply = jl::server::callLogin(site.db(), userName, *typed, true,
                                             {QStringLiteral("jaillog-db"), QString()});
    if (!reply.sessionKey.isEmpty())
        jl::server::callLogout(site.db(), reply.sessionKey);
    if (!reply.accepted) {
        out << "Login refused: " << reply.errorMessage << '\n';
        return 1;
    }
    if (reply.passwordExpired) {
        out << "Password accepted, but it has expired and must be changed before the "
            << "login can complete: " << reply.errorMessage << '\n';
        return 1;
    }
    out << "Login accepted for " << userName << ".\n";
    return 0;
}

void printDemoLogins(QTextStream &out)
{
    out << "Demo users (type the password as shown):\n";
    for (const auto &login : jl::admin::demo::demoLogins()) {
        out << "  " << QString::fromStdString(login.userName).leftJustified(12) << ' '
            << QString::fromStdString(login.password).leftJustified(14) << ' '
            << QString::fromStdString(login.note) << '\n';
    }
}

} // namespace jaillogdb
