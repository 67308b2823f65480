#include "commands.h"

#include "reportcommand.h"
#include "sqlcommand.h"
#include "usercommands.h"

#include "admin/adminconnection.h"
#include "admin/installation.h"
#include "admin/postgres/pgadminconnection.h"
#include "admin/schemabuilder.h"
#include "admin/serverinstallation.h"
#include "db/errors.h"
#include "db/schema/schemadef.h"

#include <QElapsedTimer>
#include <QRegularExpression>

#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>

namespace jaillogdb {

namespace {

const char kUsage[] =
    "Usage: jaillog-db COMMAND ARGUMENTS\n"
    "\n"
    "Commands:\n"
    "  init DIR [--group NAME] [--postgres CONNINFO]\n"
    "                           Create an empty installation in DIR (a new or empty folder).\n"
    "                           Its files are for their owner alone, or with --group also\n"
    "                           for the accounts of that group (the officers' accounts).\n"
    "      --postgres CONNINFO  Keep the database on a PostgreSQL server: CONNINFO is a\n"
    "                           libpq connection string or URI of an administrative role\n"
    "                           naming the database (created when missing). The\n"
    "                           workstations connect as the role DATABASE_workstation.\n"
    "  demo DIR [OPTIONS]       Create an installation in DIR holding a generated demo jail.\n"
    "      --group NAME         Share it with a group, as init does.\n"
    "      --postgres CONNINFO  On a PostgreSQL server, as init does.\n"
    "      --seed N             Seed of the generator (default 20261216); the same seed\n"
    "                           gives the same jail.\n"
    "      --entries N          Log entries of all three logs (default 2500).\n"
    "      --inmates N          Booked inmates (default 150).\n"
    "      --watches N          Open watches (default 12).\n"
    "  migrate DIR [--group NAME]\n"
    "                           Bring the database of the installation in DIR to the\n"
    "                           current schema, make what it lacks of it, and make its\n"
    "                           files private again (shared with the group NAME if given).\n"
    "  sql DIR PROGRAMID STATEMENT [--timeout SECONDS]\n"
    "                           Run one statement on the database of a program ID\n"
    "                           (CFG, JAIL, EMPMAST, ...) and print its rows; stop it\n"
    "                           after SECONDS (default 60, 0: no limit), exit status 124.\n"
    "  user-add DIR USERNAME PERNO\n"
    "                           Add a user for person number PERNO (an employee record\n"
    "                           is made when there is none); password from standard input.\n"
    "  passwd DIR USERNAME [--change-at-login]\n"
    "                           Set a user's password (from standard input) and lift any\n"
    "                           lock; --change-at-login makes the user change it at once.\n"
    "  grant DIR PERNO SUITE MODULE SECTION LEVEL\n"
    "                           Give a person an access level (FA, LA, XX, ...).\n"
    "  users DIR                List the users, their person numbers and locks.\n"
    "  login DIR USERNAME       Try a login as a workstation does (password from standard\n"
    "                           input); exit status 0 only when it succeeds.\n"
    "  help                     Show this text (also --help, -h).\n";

// The usage with the report command's options.
QString usageText()
{
    QString text = QString::fromLatin1(kUsage);
    const qsizetype help = text.indexOf(QLatin1String("  help "));
    text.insert(help, QString::fromLatin1(kReportUsage));
    return text;
}

// A command line that does not make sense: the usage follows the message.
class UsageFailure : public std::exception
{
public:
    explicit UsageFailure(QString message) : m_message(std::move(message)) {}
    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return "usage"; }

private:
    QString m_message;
};

void expectArguments(const QStringList &arguments, qsizetype count, const char *command)
{
    if (arguments.size() != count) {
        throw UsageFailure(QStringLiteral("'%1' takes %2 argument(s), %3 given.")
                               .arg(QLatin1String(command)).arg(count).arg(arguments.size()));
    }
}

// Quoted for a POSIX shell when it needs to be.
QString shellWord(const QString &text)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_/.,:+=@%-]+$"));
    if (plain.match(text).hasMatch())
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

void printInstallation(const jl::admin::InstallationPaths &paths, QTextStream &out)
{
    out << "Installation: " << paths.folder << '\n'
        << "  Settings file: " << paths.settingsFile << '\n';
    if (paths.onServer()) {
        out << "  Server:        " << paths.server.section(QLatin1Char('/'), 0, 0) << '\n'
            << "  Database:      " << paths.server.section(QLatin1Char('/'), 1) << '\n';
    } else {
        out << "  Database:      " << paths.databaseFile << '\n';
    }
    out << "Start the program with: TESSARYN_INI=" << shellWord(paths.settingsFile)
        << " jaillog\n";
}

} // namespace

bool takeOptionValue(const QStringList &arguments, qsizetype &i, QString &argument, QString &value)
{
    const qsizetype equals = argument.indexOf(QLatin1Char('='));
    if (equals >= 0) {
        value = argument.mid(equals + 1);
        argument.truncate(equals);
        return true;
    }
    if (i + 1 < arguments.size()) {
        value = arguments.at(++i);
        return true;
    }
    return false;
}

namespace {

int readCount(const QString &option, const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < 0)
        throw UsageFailure(QStringLiteral("%1 needs a whole number of 0 or more, not '%2'.")
                               .arg(option, text));
    return value;
}

jl::admin::DemoOptions readDemoOptions(const QStringList &arguments, QString *folder)
{
    jl::admin::DemoOptions options;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        QString argument = arguments.at(i);
        if (!argument.startsWith(QLatin1String("--"))) {
            if (!folder->isEmpty())
                throw UsageFailure(QStringLiteral("'demo' takes one folder; '%1' is a second.")
                                       .arg(argument));
            *folder = argument;
            continue;
        }
        QString value;
        if (!takeOptionValue(arguments, i, argument, value))
            throw UsageFailure(QStringLiteral("%1 needs a value.").arg(argument));
        if (argument == QLatin1String("--seed")) {
            bool ok = false;
            options.seed = value.toUInt(&ok);
            if (!ok)
                throw UsageFailure(QStringLiteral("--seed needs a whole number from 0 to "
                                                  "4294967295, not '%1'.").arg(value));
        } else if (argument == QLatin1String("--entries")) {
            options.entries = readCount(argument, value);
        } else if (argument == QLatin1String("--inmates")) {
            options.inmates = readCount(argument, value);
        } else if (argument == QLatin1String("--watches")) {
            options.watches = readCount(argument, value);
        } else if (argument == QLatin1String("--group")) {
            options.group = value;
        } else if (argument == QLatin1String("--postgres")) {
            options.postgres = value;
        } else {
            throw UsageFailure(QStringLiteral("Unknown option '%1'.").arg(argument));
        }
    }
    if (folder->isEmpty())
        throw UsageFailure(QStringLiteral("'demo' needs the folder of the new installation."));
    return options;
}

qint64 countRows(jl::admin::AdminConnection &connection, const QString &sql)
{
    try {
        const auto query = connection.query(sql);
        return query->next() ? query->integer(0) : -1;
    } catch (const EDatabaseError &) {
        return -1;
    }
}

// The value of "--NAME VALUE", taken out of the arguments.
QString takeOption(QStringList &arguments, const QString &name, const char *needs)
{
    QString value;
    const qsizetype at = arguments.indexOf(name);
    if (at >= 0) {
        if (at + 1 >= arguments.size() || arguments.at(at + 1).isEmpty())
            throw UsageFailure(QStringLiteral("%1 needs %2.").arg(name, QLatin1String(needs)));
        value = arguments.at(at + 1);
        arguments.remove(at, 2);
    }
    return value;
}

// The folder and the group of "COMMAND DIR [--group NAME]".
QString readGroupOption(QStringList &arguments, const char *command)
{
    const QString group = takeOption(arguments, QStringLiteral("--group"),
                                     "the name of a group");
    expectArguments(arguments, 1, command);
    return group;
}

int initCommand(QStringList arguments, QTextStream &out)
{
    const QString postgres = takeOption(arguments, QStringLiteral("--postgres"),
                                        "a connection string or URI");
    const QString group = readGroupOption(arguments, "init");
    const auto paths = jl::admin::createInstallation(arguments.first(), group, postgres);
    out << "Created an empty installation.\n";
    printInstallation(paths, out);
    return Success;
}

int demoCommand(const QStringList &arguments, QTextStream &out)
{
    QString folder;
    const jl::admin::DemoOptions options = readDemoOptions(arguments, &folder);
    QElapsedTimer timer;
    timer.start();
    const auto paths = jl::admin::createDemoInstallation(folder, options);
    const double seconds = timer.elapsed() / 1000.0;

    std::function<qint64(const QString &)> count;
    std::unique_ptr<jl::admin::AdminConnection> embedded;
    std::unique_ptr<jl::admin::pg::AdminConnection> server;
    if (paths.onServer()) {
        server = jl::admin::connectAdministrator(
            jl::admin::readAdministrationConninfo(paths.settingsFolder()));
        server->runScript(QStringLiteral("SET search_path = jaillog"));
        count = [&server](const QString &sql) {
            try {
                return server->value(sql).value_or(QStringLiteral("-1")).toLongLong();
            } catch (const EDatabaseError &) {
                return qint64(-1);
            }
        };
    } else {
        embedded = std::make_unique<jl::admin::AdminConnection>(paths.databaseFile);
        count = [&embedded](const QString &sql) { return countRows(*embedded, sql); };
    }
    out << "Created a demo installation in " << QString::number(seconds, 'f', 1)
        << " s: "
        << count(QStringLiteral("SELECT COUNT(*) FROM JBLOG"))
        << " log entries, "
        << count(QStringLiteral("SELECT COUNT(*) FROM JAILBOOK"))
        << " booked inmates, "
        << count(QStringLiteral("SELECT COUNT(*) FROM JBWatchLog "
                                "WHERE Complete = 0 AND Suspend = 0"))
        << " open watches (seed " << options.seed << ").\n";
    printInstallation(paths, out);
    printDemoLogins(out);
    return Success;
}

int migrateCommand(QStringList arguments, QTextStream &out)
{
    const QString group = readGroupOption(arguments, "migrate");
    const auto paths = jl::admin::findInstallation(arguments.first());
    const auto report = jl::admin::repairInstallation(arguments.first(), group);
    if (report.modesFixed.isEmpty()) {
        out << "The files of the installation were already private (" << report.access
            << ").\n";
    } else {
        out << "Made " << report.modesFixed.size()
            << " file(s) and folder(s) of the installation private (" << report.access
            << "):\n";
        for (const QString &path : report.modesFixed)
            out << "  " << path << '\n';
    }
    if (!report.repaired.isEmpty()) {
        out << "Made " << report.repaired.size() << " missing object(s) of the schema:\n";
        for (const QString &object : report.repaired)
            out << "  " << object << '\n';
    }
    const int before = report.versionBefore;
    const int now = jl::schema::currentSchema().version;
    out << "The database " << paths.databaseName() << ' '
        << (before == now ? QStringLiteral("was already at schema version %1.").arg(now)
                          : QStringLiteral("is now at schema version %1 (was %2).")
                                .arg(now).arg(before))
        << '\n';
    return Success;
}

int sqlCommand(QStringList arguments, QTextStream &out, QTextStream &err)
{
    SqlCommandOptions options;
    try {
        options = takeSqlCommandOptions(arguments);
    } catch (const std::invalid_argument &e) {
        throw UsageFailure(QString::fromStdString(e.what()));
    }
    expectArguments(arguments, 3, "sql");
    return runSqlCommand(arguments.at(0), arguments.at(1), arguments.at(2), out, err, options);
}

int dispatch(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    if (arguments.isEmpty())
        throw UsageFailure(QStringLiteral("No command given."));
    const QString command = arguments.first();
    const QStringList rest = arguments.mid(1);
    if (command == QLatin1String("help") || command == QLatin1String("--help")
        || command == QLatin1String("-h")) {
        out << usageText();
        return Success;
    }
    if (command == QLatin1String("init"))
        return initCommand(rest, out);
    if (command == QLatin1String("demo"))
        return demoCommand(rest, out);
    if (command == QLatin1String("migrate"))
        return migrateCommand(rest, out);
    if (command == QLatin1String("sql"))
        return sqlCommand(rest, out, err);
    try {
        if (command == QLatin1String("user-add"))
            return userAddCommand(rest, passwordFromStdin, out, err);
        if (command == QLatin1String("passwd"))
            return passwdCommand(rest, passwordFromStdin, out, err);
        if (command == QLatin1String("grant"))
            return grantCommand(rest, out, err);
        if (command == QLatin1String("users"))
            return usersCommand(rest, out, err);
        if (command == QLatin1String("login"))
            return loginCommand(rest, passwordFromStdin, out, err);
        if (command == QLatin1String("report"))
            return reportCommand(rest, out, err);
    } catch (const std::invalid_argument &e) {
        throw UsageFailure(QString::fromStdString(e.what()));
    }
    throw UsageFailure(QStringLiteral("Unknown command '%1'.").arg(command));
}

} // namespace

int run(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    try {
        return dispatch(arguments, out, err);
    } catch (const UsageFailure &e) {
        err << "jaillog-db: " << e.message() << "\n\n" << usageText();
        return UsageError;
    } catch (const EQvError &e) {
        err << "jaillog-db: " << e.message() << '\n';
        return Failure;
    } catch (const std::exception &e) {
        err << "jaillog-db: " << QString::fromLocal8Bit(e.what()) << '\n';
        return Failure;
    }
}

} // namespace jaillogdb
