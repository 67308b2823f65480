/*
 * Prepares a PostgreSQL server for an installation from a libpq connection string given by an
 * administrator, and undoes that work when the installation fails. ServerConninfo parses the
 * string once, keeps the password apart from the other settings, and writes those settings out
 * again as libpq keyword strings or as the program's ';'-separated connection strings.
 * ServerTarget connects and checks the role's rights. When the database is missing it creates it,
 * and it records what it created so that rollBack removes exactly that: the database, or else the
 * schema, plus the workstations' role when noteWorkstationRole found it absent. Helper functions
 * name the settings files and write the administrator's connection and password into files only
 * their owner can read.
 */
#include "serverinstallation.h"

#include "postgres/pgadminconnection.h"
#include "postgres/postgresschema.h"

#include "db/errors.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include <libpq-fe.h>

#include <functional>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace jl::admin {

namespace {

const QString kWorkstationPassword = QStringLiteral("workstation.password");
const QString kAdministrationConninfo = QStringLiteral("administration.conninfo");
const QString kAdministrationPassword = QStringLiteral("administration.pgpass");
// The longest name the server keeps whole.
constexpr int kMaxNameBytes = 63;

// Asks libpq for its built-in or environment default of a setting; the result is empty when there
// is none or the defaults cannot be read.
QString libpqDefault(const char *keyword)
{
    QString value;
    if (PQconninfoOption *defaults = PQconndefaults()) {
        for (PQconninfoOption *option = defaults; option->keyword; ++option) {
            if (std::strcmp(option->keyword, keyword) == 0 && option->val)
                value = QString::fromUtf8(option->val);
        }
        PQconninfoFree(defaults);
    }
    return value;
}

// A value in a libpq keyword string.
QString quotedValue(QString value)
{
    // Backslashes are escaped first so the escapes added for quotes are not doubled: O'Brien
    // becomes 'O\'Brien'.
    value.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    value.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + value + QLatin1Char('\'');
}

// libpq's complaint about a string it cannot read may quote the string, and
// with it a password: only the words outside quotes are kept.
QString withoutQuotedText(QString text)
{
    // A quote with no closing quote matches to the end of the text, so everything after an
    // unbalanced quote is hidden as well; "secret" and "abc both become "...".
    static const QRegularExpression quoted(QStringLiteral("\"[^\"]*\"?"));
    return text.replace(quoted, QStringLiteral("\"...\"")).trimmed();
}

bool mentions(const QString &text, const char *words)
{
    return text.contains(QLatin1String(words), Qt::CaseInsensitive);
}

bool missingDatabase(const QString &text)
{
    // Both phrases must appear; the constructor of ServerTarget relies on this to tell a missing
    // database from other failures.
    return mentions(text, "database \"") && mentions(text, "does not exist");
}

QString connectCause(const QString &text)
{
    // Checked in order and the first match wins; an unknown role is reported as a refused login,
    // the same as a wrong password.
    if (mentions(text, "password authentication failed") || mentions(text, "no password")
        || mentions(text, "authentication failed")
        || (mentions(text, "role \"") && mentions(text, "does not exist"))) {
        return QStringLiteral("the server refused the user name or the password.");
    }
    if (missingDatabase(text))
        return QStringLiteral("the database does not exist.");
    if (mentions(text, "permission denied for database"))
        return QStringLiteral("the role may not connect to the database.");
    if (mentions(text, "Connection refused") || mentions(text, "timeout expired")
        || mentions(text, "could not translate host name") || mentions(text, "No route to host")
        || mentions(text, "No such file") || mentions(text, "could not connect")) {
        return QStringLiteral("the server is not running or cannot be reached.");
    }
    return QStringLiteral("the server did not accept the connection.");
}

// The connection, or null with libpq's reason.
std::unique_ptr<pg::AdminConnection> tryConnect(const ServerConninfo &conninfo,
                                                const QString &database, QString *reason)
{
    // The password is included here because this string goes only to libpq and is never stored.
    QString text = conninfo.keywordString(true, database);
    // A server that does not answer is reported rather than waited for.
    if (conninfo.value("connect_timeout").isEmpty())
        text += QStringLiteral(" connect_timeout=10");
    try {
        return std::make_unique<pg::AdminConnection>(text);
    } catch (const EDatabaseError &error) {
        QString message = error.message();
        // The generic prefix is removed so the reason is not repeated by failToConnect's own
        // wording.
        message.remove(QStringLiteral("Cannot connect to the PostgreSQL server: "));
        *reason = message;
        return nullptr;
    }
}

[[noreturn]] void failToConnect(const ServerConninfo &conninfo, const QString &database,
                                const QString &reason)
{
    // The message gives both the short cause and libpq's full reason.
    throw EQvError(QStringLiteral("Cannot connect to the PostgreSQL server %1 (database %2) "
                                  "as %3: %4\n%5")
                       .arg(conninfo.server(),
                            database.isEmpty() ? conninfo.database() : database,
                            conninfo.user(), connectCause(reason), reason));
}

bool roleExists(pg::AdminConnection &conn, const QString &role)
{
    return conn.value(QStringLiteral("SELECT 1 FROM pg_roles WHERE rolname = $1"), {role})
        .has_value();
}

// The administrative role must make the workstation role, and the database
// when there is none yet.
void checkRights(pg::AdminConnection &conn, const ServerConninfo &conninfo,
                 bool createsDatabase)
{
    // Reads the flags of the role this session logs in as; the booleans come back as "t" or "f".
    const pg::Result rights = conn.exec(QStringLiteral(
        "SELECT rolsuper, rolcreaterole, rolcreatedb FROM pg_roles "
        "WHERE rolname = current_user"));
    // A superuser counts as having both rights, and an unknown role, with no rows, has neither.
    const bool super = rights.rows() > 0 && rights.text(0, 0) == QLatin1String("t");
    const bool createRole = super || (rights.rows() > 0 && rights.text(0, 1) == "t");
    const bool createDb = super || (rights.rows() > 0 && rights.text(0, 2) == "t");
    const QString role = conn.userName();
    if (!createRole) {
        throw EQvError(QStringLiteral(
            "The role %1 on the server %2 may not create roles (CREATEROLE), which the "
            "installation needs for the workstations' role. Give jaillog-db an administrative "
            "role: ALTER ROLE %1 CREATEROLE, or a superuser. Nothing was changed.")
                           .arg(role, conninfo.server()));
    }
    if (createsDatabase && !createDb) {
        throw EQvError(QStringLiteral(
            "The database %1 does not exist on the server %2, and the role %3 may not create "
            "databases (CREATEDB). Create it first (CREATE DATABASE %1 OWNER %3) or give the "
            "role CREATEDB. Nothing was changed.")
                           .arg(conninfo.database(), conninfo.server(), role));
    }
}

} // namespace

ServerConninfo ServerConninfo::parse(const QString &conninfo)
{
    // Blank input is refused before libpq sees it.
    if (conninfo.trimmed().isEmpty())
        throw EQvError(QStringLiteral("--postgres needs a connection string or URI of an "
                                      "administrative role, naming the database."));
    char *error = nullptr;
    const QByteArray text = conninfo.toUtf8();
    PQconninfoOption *options = PQconninfoParse(text.constData(), &error);
    // libpq's complaint is filtered through withoutQuotedText, since it may quote the password
    // given.
    if (!options) {
        const QString why = error ? withoutQuotedText(QString::fromUtf8(error))
                                  : QStringLiteral("out of memory");
        // The libpq error buffer is freed before the throw.
        PQfreemem(error);
        throw EQvError(QStringLiteral("The connection given with --postgres is not a libpq "
                                      "connection string or URI: %1").arg(why));
    }
    ServerConninfo result;
    for (PQconninfoOption *option = options; option->keyword; ++option) {
        // Only settings present and non-empty are kept, so a later lookup of any other keyword
        // comes back empty.
        if (!option->val || !*option->val)
            continue;
        const QByteArray keyword(option->keyword);
        const QString value = QString::fromUtf8(option->val);
        if (keyword == "password") {
            // The password is kept apart so keywordString writes it only on request and the
            // program's connection strings never carry it.
            result.m_password = value;
            continue;
        }
        // The values end up in the program's connection strings, split at ';'.
        if (value.contains(QLatin1Char(';')) || value.contains(QLatin1Char('\n'))
            || value.contains(QLatin1Char('\r'))) {
            // The options are freed before throwing, as on the normal path.
            PQconninfoFree(options);
            throw EQvError(QStringLiteral("The setting '%1' of the connection given with "
                                          "--postgres cannot be used: it contains ';' or a "
                                          "line break.").arg(QString::fromUtf8(keyword)));
        }
        result.m_values.append({keyword, value});
    }
    PQconninfoFree(options);
    if (result.database().isEmpty())
        throw EQvError(QStringLiteral("The connection given with --postgres must name the "
                                      "database of the installation (dbname=... or "
                                      "postgresql://HOST/DATABASE)."));
    // For example, a database name of 52 bytes is refused here, because the workstations' role
    // would exceed the server's 63 bytes.
    if (result.database().toUtf8().size() > kMaxNameBytes - int(sizeof("_workstation") - 1)) {
        throw EQvError(QStringLiteral("The database name '%1' is too long: the workstations' "
                                      "role is named after it and the server keeps at most %2 "
                                      "bytes of a name.").arg(result.database())
                           .arg(kMaxNameBytes));
    }
    return result;
}

QString ServerConninfo::value(const char *keyword) const
{
    // Returns the first setting with that keyword, or an empty string when there is none.
    for (const auto &[name, value] : m_values) {
        if (name == keyword)
            return value;
    }
    return {};
}

QString ServerConninfo::user() const
{
    const QString given = value("user");
    return given.isEmpty() ? libpqDefault("user") : given;
}

QString ServerConninfo::server() const
{
    // The host is searched in order: host, then hostaddr, then libpq's default, and last
    // "localhost"; the result looks like "db1:5432".
    QString host = value("host");
    if (host.isEmpty())
        host = value("hostaddr");
    if (host.isEmpty())
        host = libpqDefault("host");
    if (host.isEmpty())
        host = QStringLiteral("localhost");
    QString port = value("port");
    if (port.isEmpty())
        port = libpqDefault("port");
    return host + QLatin1Char(':') + port;
}

QString ServerConninfo::keywordString(bool withPassword, const QString &database,
                                      const QString &passfile) const
{
    QStringList words;
    for (const auto &[name, value] : m_values) {
        // A database or passfile given as an argument replaces the parsed one, and the password
        // always goes last.
        if ((name == "dbname" && !database.isEmpty())
            || (name == "passfile" && !passfile.isEmpty()))
            continue;
        words << QString::fromUtf8(name) + QLatin1Char('=') + quotedValue(value);
    }
    if (!database.isEmpty())
        words << QStringLiteral("dbname=") + quotedValue(database);
    if (!passfile.isEmpty())
        words << QStringLiteral("passfile=") + quotedValue(passfile);
    if (withPassword && hasPassword())
        words << QStringLiteral("password=") + quotedValue(m_password);
    return words.join(QLatin1Char(' '));
}

QString ServerConninfo::programConnectionString(const QString &catalog) const
{
    QStringList entries{QStringLiteral("Driver=POSTGRESQL")};
    for (const auto &[name, value] : m_values)
        entries << QString::fromUtf8(name) + QLatin1Char('=') + value;
    entries << QStringLiteral("Initial Catalog=") + catalog;
    return entries.join(QLatin1Char(';'));
}

std::unique_ptr<pg::AdminConnection> connectAdministrator(const ServerConninfo &conninfo,
                                                          const QString &database)
{
    QString reason;
    auto connection = tryConnect(conninfo, database, &reason);
    if (!connection)
        failToConnect(conninfo, database, reason);
    return connection;
}

QString workstationConnectionString(pg::AdminConnection &conn, const ServerConninfo &conninfo,
                                    const QString &role, const QString &passwordFile,
                                    const QString &catalog)
{
    // The host and port are read from the live connection, so the workstations reach the same
    // server the administrator reached, whatever defaults resolved it.
    const char *host = PQhost(conn.handle());
    QStringList entries{QStringLiteral("Driver=POSTGRESQL"),
                        QStringLiteral("host=") + QString::fromUtf8(host ? host : ""),
                        QStringLiteral("port=") + QString::fromUtf8(PQport(conn.handle())),
                        QStringLiteral("dbname=") + conn.databaseName(),
                        QStringLiteral("user=") + role,
                        QStringLiteral("PasswordFile=") + passwordFile};
    // How the administrator reached the server holds for the workstations too;
    // whose the session is does not (user, passfile, client certificates).
    for (const char *keyword : {"sslmode", "sslrootcert", "sslcrl", "channel_binding",
                                "gssencmode", "target_session_attrs", "connect_timeout"}) {
        const QString value = conninfo.value(keyword);
        if (!value.isEmpty())
            entries << QString::fromLatin1(keyword) + QLatin1Char('=') + value;
    }
    entries << QStringLiteral("Initial Catalog=") + catalog;
    return entries.join(QLatin1Char(';'));
}

QString workstationPasswordFile(const QString &settingsFolder)
{
    return settingsFolder + QLatin1Char('/') + kWorkstationPassword;
}

QString administrationConninfoFile(const QString &settingsFolder)
{
    return settingsFolder + QLatin1Char('/') + kAdministrationConninfo;
}

QString administrationPasswordFile(const QString &settingsFolder)
{
    return settingsFolder + QLatin1Char('/') + kAdministrationPassword;
}

// Matches on the file name alone, in any folder.
bool isAdministrationFile(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    return name == kAdministrationConninfo || name == kAdministrationPassword;
}

void writeOwnerOnlyFile(const QString &path, const QByteArray &contents)
{
    // O_EXCL makes the call fail when the file already exists, and the mode gives read and write
    // to the owner only.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    qsizetype written = 0;
    while (fd >= 0 && written < contents.size()) {
        const ssize_t n = ::write(fd, contents.constData() + written,
                                  size_t(contents.size() - written));
        // An interrupted write is retried; a partial write continues from where it stopped, and a
        // write of nothing stops the loop so the size check below fails.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += n;
    }
    // errno is saved before close so that close cannot overwrite the error reported.
    const int error = errno;
    if (fd >= 0)
        ::close(fd);
    if (fd < 0 || written != contents.size()) {
        throw EQvError(QStringLiteral("Could not write the file '%1': %2")
                           .arg(path, QString::fromLocal8Bit(std::strerror(error))));
    }
}

// The files are written into the staged folder, but the passfile path inside the connection points
// at the final folder, where they will be read.
void writeAdministrationFiles(const QString &stagedSettingsFolder,
                              const QString &finalSettingsFolder,
                              const ServerConninfo &conninfo)
{
    QString passfile;
    if (conninfo.hasPassword()) {
        // Any server, database and user: the file serves this one connection.
        QString password = conninfo.password();
        password.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
            .replace(QLatin1Char(':'), QStringLiteral("\\:"));
        writeOwnerOnlyFile(administrationPasswordFile(stagedSettingsFolder),
                           QStringLiteral("*:*:*:*:%1\n").arg(password).toUtf8());
        passfile = administrationPasswordFile(finalSettingsFolder);
    }
    // The stored connection never holds the password; with one given, it names the passfile
    // instead.
    writeOwnerOnlyFile(administrationConninfoFile(stagedSettingsFolder),
                       (conninfo.keywordString(false, QString(), passfile) + QLatin1Char('\n'))
                           .toUtf8());
}

ServerConninfo readAdministrationConninfo(const QString &settingsFolder)
{
    const QString path = administrationConninfoFile(settingsFolder);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw EQvError(QStringLiteral("The administrator's connection of the installation "
                                      "cannot be read from %1: %2. Only the account that "
                                      "made the installation may administer it.")
                           .arg(path, file.errorString()));
    }
    // The stored line is parsed again, so it passes the same checks as the original --postgres
    // argument.
    return ServerConninfo::parse(QString::fromUtf8(file.readAll()).trimmed());
}

ServerTarget::ServerTarget(const ServerConninfo &conninfo)
    : m_conninfo(conninfo)
{
    QString reason;
    // First the installation's own database is tried; only its absence leads to creating it, and
    // any other failure is thrown.
    m_connection = tryConnect(conninfo, QString(), &reason);
    if (!m_connection) {
        if (!missingDatabase(reason))
            failToConnect(conninfo, QString(), reason);
        // The database is made from the "postgres" maintenance database, after checking that the
        // role may both create roles and create databases.
        const auto maintenance = connectAdministrator(conninfo, QStringLiteral("postgres"));
        checkRights(*maintenance, conninfo, true);
        maintenance->runScript(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 "
                                              "ENCODING 'UTF8'")
                                   .arg(pg::quotedIdentifier(conninfo.database())));
        // The flag is set before reconnecting so that rollBack drops the new database if the
        // connection fails.
        m_createdDatabase = true;
        try {
            m_connection = connectAdministrator(conninfo);
        } catch (const EQvError &error) {
            // The connection error is reported first, followed by anything rollBack could not
            // undo.
            const QString problem = rollBack();
            throw EQvError(problem.isEmpty() ? error.message()
                                             : error.message() + QLatin1Char('\n') + problem);
        }
        // A newly created database is returned without the schema and privilege checks below.
        return;
    }
    checkRights(*m_connection, conninfo, false);
    // An existing schema means an installation is already there, and it is left untouched.
    if (m_connection->value(QStringLiteral("SELECT 1 FROM pg_namespace WHERE nspname = $1"),
                            {QString::fromLatin1(pg::kSchemaName)})) {
        throw EQvError(QStringLiteral("The database %1 on the server %2 already holds an "
                                      "installation (schema %3); it is left as it is. Use "
                                      "'jaillog-db migrate' on its folder, or name another "
                                      "database.")
                           .arg(conninfo.database(), conninfo.server(),
                                QString::fromLatin1(pg::kSchemaName)));
    }
    // The installation creates a schema, so the role needs CREATE on the database itself.
    if (m_connection->value(QStringLiteral("SELECT has_database_privilege(current_database(), "
                                           "'CREATE')")) != QStringLiteral("t")) {
        throw EQvError(QStringLiteral("The role %1 may not create schemas in the database %2 "
                                      "on the server %3 (GRANT CREATE ON DATABASE %2 TO %1). "
                                      "Nothing was changed.")
                           .arg(m_connection->userName(), conninfo.database(),
                                conninfo.server()));
    }
}

ServerTarget::~ServerTarget() = default;

QString ServerTarget::workstationRoleName() const
{
    return m_conninfo.database() + QStringLiteral("_workstation");
}

// Must be called before the role is created: it records whether the role was absent, so rollBack
// drops only a role this run made.
void ServerTarget::noteWorkstationRole()
{
    m_createdRole = !roleExists(*m_connection, workstationRoleName());
}

// Undoes what this target made, going on after each failed step, and returns a description of the
// failures, or an empty string when all succeeded.
QString ServerTarget::rollBack()
{
    QStringList problems;
    const QString database = pg::quotedIdentifier(m_conninfo.database());
    const QString role = pg::quotedIdentifier(workstationRoleName());
    auto attempt = [&problems](const std::function<void()> &step) {
        try {
            step();
        } catch (const EQvError &error) {
            problems << error.message();
        }
    };
    std::unique_ptr<pg::AdminConnection> maintenance;
    if (m_createdDatabase) {
        // The session on the database is closed first, because the database cannot be dropped
        // while it is in use.
        m_connection.reset();
        attempt([&] {
            maintenance = connectAdministrator(m_conninfo, QStringLiteral("postgres"));
            // WITH (FORCE) ends the other sessions on the database before it is dropped.
            maintenance->runScript(
                QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(database));
        });
    } else if (m_connection) {
        attempt([&] {
            // An open or failed transaction is ended first, so the DROP does not run inside it.
            if (PQtransactionStatus(m_connection->handle()) != PQTRANS_IDLE)
                m_connection->runScript(QStringLiteral("ROLLBACK"));
            m_connection->runScript(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE")
                                        .arg(QString::fromLatin1(pg::kSchemaName)));
        });
    }
    // The role is dropped over whichever connection is still open; with neither, it is left in
    // place.
    pg::AdminConnection *conn = maintenance ? maintenance.get() : m_connection.get();
    if (m_createdRole && conn) {
        attempt([&] {
            // Privileges are revoked only when the database stays, because a role that still holds
            // privileges on a database cannot be dropped.
            if (!m_createdDatabase) {
                conn->runScript(QStringLiteral("REVOKE ALL ON DATABASE %1 FROM %2")
                                    .arg(database, role));
            }
            conn->runScript(QStringLiteral("DROP ROLE IF EXISTS %1").arg(role));
        });
    }
    // The flags are cleared so a later call does not try to drop the same database or role again.
    m_createdDatabase = false;
    m_createdRole = false;
    if (problems.isEmpty())
        return {};
    return QStringLiteral("What was made on the server %1 could not all be removed again: %2")
        .arg(m_conninfo.server(), problems.join(QStringLiteral("; ")));
}

} // namespace jl::admin
