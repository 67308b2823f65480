#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <memory>

namespace jl::admin {

namespace pg { class AdminConnection; }

// An administrator's connection to a PostgreSQL server as given to jaillog-db:
// a libpq keyword string or URI, read by libpq itself. Its password is kept
// apart and never part of a message or of the text this gives out.
class ServerConninfo
{
public:
    // Throws EQvError when libpq cannot read it or it names no database.
    static ServerConninfo parse(const QString &conninfo);

    QString value(const char *keyword) const;
    QString database() const { return value("dbname"); }
    QString user() const;
    bool hasPassword() const { return !m_password.isEmpty(); }
    const QString &password() const { return m_password; }
    // "host:port", for messages, with libpq's defaults where nothing is given.
    QString server() const;

    // A keyword string for libpq: on another database when one is given, with
    // the password only when asked, with passfile when one is given.
    QString keywordString(bool withPassword, const QString &database = QString(),
                          const QString &passfile = QString()) const;
    // The same keywords as the program's connection string (Driver=POSTGRESQL),
    // without the password.
    QString programConnectionString(const QString &catalog) const;

private:
    QList<QPair<QByteArray, QString>> m_values; // every keyword given, but the password
    QString m_password;
};

// Connects as the administrator to that database (the conninfo's own when
// empty). Throws EQvError naming host:port and the cause.
std::unique_ptr<pg::AdminConnection> connectAdministrator(const ServerConninfo &conninfo,
                                                          const QString &database = QString());

// The files of a server installation in its settings folder.
QString workstationPasswordFile(const QString &settingsFolder);
QString administrationConninfoFile(const QString &settingsFolder);
QString administrationPasswordFile(const QString &settingsFolder);
// Whether a file is one only the installation's owner may read, whoever
// else shares the installation.
bool isAdministrationFile(const QString &path);

// The program's connection string of the workstations for a program ID: the
// server the administrator reached, as the role, with its password file.
QString workstationConnectionString(pg::AdminConnection &conn, const ServerConninfo &conninfo,
                                    const QString &role, const QString &passwordFile,
                                    const QString &catalog);

// Writes a file made for the owner alone before anything is in it. Throws EQvError.
void writeOwnerOnlyFile(const QString &path, const QByteArray &contents);

// Writes administration.conninfo (and the administrator's pgpass file when
// the conninfo has a password) into the staged settings folder; they name
// each other where the installation will be.
void writeAdministrationFiles(const QString &stagedSettingsFolder,
                              const QString &finalSettingsFolder,
                              const ServerConninfo &conninfo);
// The administrator's conninfo of the installation with that settings folder.
// Throws EQvError when the installation has none.
ServerConninfo readAdministrationConninfo(const QString &settingsFolder);

// The database an installation is made in: checked, created when missing,
// and on failure returned to how it was (rollBack()).
class ServerTarget
{
public:
    // Connects, checks the administrator's rights and that the database holds
    // no installation yet, and creates it when it does not exist. Throws EQvError.
    explicit ServerTarget(const ServerConninfo &conninfo);
    ~ServerTarget();
    ServerTarget(const ServerTarget &) = delete;
    ServerTarget &operator=(const ServerTarget &) = delete;

    pg::AdminConnection &connection() { return *m_connection; }
    QString workstationRoleName() const;
    // Call before the role is made, so that a role init made is dropped again.
    void noteWorkstationRole();
    // Drops what was made: the database when it was created here, else the
    // schema; the workstation role when it was created here. Answers what
    // could not be undone, empty when all was.
    QString rollBack();

private:
    ServerConninfo m_conninfo;
    std::unique_ptr<pg::AdminConnection> m_connection;
    bool m_createdDatabase = false;
    bool m_createdRole = false;
};

} // namespace jl::admin
