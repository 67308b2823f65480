/*
 * Builds demo template databases on the shared test server and points installations at copies of
 * them. demoTemplate makes one database per kind and process and caches it behind a mutex. It
 * creates the schema, lowers the password hash cost, copies the embedded file's rows with the demo
 * users' passwords from demoPasswordOf and adds a workstation role, then closes its connection and
 * fixes the clock. pointInstallationAt takes a database copied from such a template and rewrites
 * its ConnectLib rows and the settings file's ConnStr line, using either the admin's password or a
 * pgpass file for the workstation role.
 */
#include "pgdemo.h"

#include "pgcluster.h"

#include "admin/demo/demologins.h"
#include "admin/postgres/pgadminconnection.h"
#include "admin/postgres/postgrescopy.h"
#include "admin/postgres/postgresroles.h"
#include "admin/postgres/postgresschema.h"
#include "db/schema/schemadef.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>

#include <map>
#include <stdexcept>

namespace pgtest {

namespace {

[[noreturn]] void fail(const QString &what)
{
    throw std::runtime_error(what.toStdString());
}

// The map is built once from demoLogins. Both sides are uppercased, so the lookup ignores case,
// and an unknown user gives nullopt.
std::optional<QString> demoPasswordOf(const QString &userName)
{
    static const QHash<QString, QString> passwords = [] {
        QHash<QString, QString> map;
        for (const auto &login : jl::admin::demo::demoLogins()) {
            map.insert(QString::fromStdString(login.userName).toUpper(),
                       QString::fromStdString(login.password));
        }
        return map;
    }();
    const auto it = passwords.find(userName.toUpper());
    return it == passwords.end() ? std::nullopt : std::optional<QString>(*it);
}

} // namespace

// The clock is written as a constant literal with milliseconds, to match timestamp(3). The doubled
// quotes are the quote inside the function's SQL string body.
void fixServerClock(const QString &conninfo, const QDateTime &clock)
{
    jl::admin::pg::AdminConnection admin(conninfo);
    // Same signature and volatility as support.sql's, so the statements'
    // plans are those of the program.
    admin.runScript(
        QStringLiteral("CREATE OR REPLACE FUNCTION jaillog.getdate() RETURNS timestamp(3) "
                       "LANGUAGE sql STABLE PARALLEL SAFE AS "
                       "'SELECT timestamp(3) ''%1'''")
            .arg(clock.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))));
}

// The map's node holds the template, so the returned reference stays valid after later inserts. A
// later call for the same kind returns the cached entry whatever embeddedFile and clock it passes.
const DemoTemplate &demoTemplate(const QString &kind, const QString &embeddedFile,
                                 const QDateTime &clock)
{
    static QMutex mutex;
    static std::map<QString, DemoTemplate> made;
    const QMutexLocker lock(&mutex);
    const auto it = made.find(kind);
    if (it != made.end())
        return it->second;

    Cluster &cluster = Cluster::shared();
    DemoTemplate demo;
    demo.database = cluster.createDatabase();
    {
        jl::admin::pg::AdminConnection admin(cluster.conninfo(demo.database));
        jl::admin::pg::createOrMigrateSchema(admin, jl::schema::currentSchema(),
                                             jl::admin::pg::defaultSchemaOptions());
        // Lowered before the copy, which hashes the demo passwords at this cost.
        admin.runScript(QStringLiteral(
            "UPDATE jaillog.jl_settings SET value = '4' WHERE name = 'PasswordHashCost'"));
        jl::admin::pg::CopyOptions options;
        options.passwordOf = demoPasswordOf;
        jl::admin::pg::copyEmbeddedDatabase(embeddedFile, admin, options);
        const auto role = jl::admin::pg::createWorkstationRole(
            admin, demo.database + QStringLiteral("_workstation"));
        demo.workstationRole = role.name;
        demo.workstationPassword = role.password;
    }  // a template must have no connections when it is copied
    // Run after admin has closed, with a connection of its own, so the template has no open
    // sessions when later databases copy it.
    fixServerClock(cluster.conninfo(demo.database), clock);
    return made.emplace(kind, demo).first->second;
}

QString pointInstallationAt(const QString &folder, const QString &settingsFile,
                            const QString &database, const DemoTemplate &demo,
                            ServerAccount account)
{
    Cluster &cluster = Cluster::shared();
    QString connection = QStringLiteral("Driver=POSTGRESQL;host=%1;port=%2;dbname=%3;")
                             .arg(cluster.host()).arg(cluster.port()).arg(database);
    if (account == ServerAccount::Workstation) {
        const QString passfile = QDir(folder).filePath(QStringLiteral("pgpass"));
        jl::admin::pg::writePgpassFile(passfile, cluster.host(), cluster.port(), database,
                                       {demo.workstationRole, demo.workstationPassword});
        // For the workstation role the password appears only in the pgpass file, never in the
        // string.
        connection += QStringLiteral("user=%1;passfile=%2").arg(demo.workstationRole, passfile);
    } else {
        connection += QStringLiteral("user=%1;password=%2")
                          .arg(cluster.adminUser(), cluster.adminPassword());
    }

    jl::admin::pg::AdminConnection admin(cluster.conninfo(database));
    // Each row becomes the connection string bound as $1, plus ";Initial Catalog=" and that row's
    // own programid.
    admin.exec(QStringLiteral("UPDATE jaillog.connectlib "
                              "SET connstring = $1 || ';Initial Catalog=' || programid"),
               {connection});

    QFile file(settingsFile);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot read ") + settingsFile);
    QString text = QString::fromUtf8(file.readAll());
    file.close();
    // The multiline option makes ^ and $ match at each line, so every ConnStr line is replaced,
    // each with catalog CFG.
    static const QRegularExpression connStr(QStringLiteral("^ConnStr=.*$"),
                                            QRegularExpression::MultilineOption);
    if (!text.contains(connStr))
        fail(settingsFile + QStringLiteral(" has no ConnStr"));
    text.replace(connStr, QStringLiteral("ConnStr=") + connection
                              + QStringLiteral(";Initial Catalog=CFG"));
    // Reopened with truncation so no part of the old, longer text remains.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text.toUtf8()) < 0)
        fail(QStringLiteral("cannot write ") + settingsFile);
    return connection;
}

} // namespace pgtest
