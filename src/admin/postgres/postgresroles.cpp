#include "postgresroles.h"

#include "pgadminconnection.h"
#include "postgresschema.h"

#include "db/errors.h"

#include <libpq-fe.h>

#include <QFile>
#include <QRandomGenerator>

namespace jl::admin::pg {

namespace {

QString randomPassword()
{
    static const char alphabet[] =
        "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
    QString password;
    for (int i = 0; i < 32; ++i)
        password += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(
            int(sizeof(alphabet) - 1))]);
    return password;
}

// A pgpass field: ':' and '\' escaped.
QString pgpassField(QString text)
{
    text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    return text.replace(QLatin1Char(':'), QStringLiteral("\\:"));
}

} // namespace

WorkstationRole createWorkstationRole(AdminConnection &conn, const QString &roleName)
{
    WorkstationRole role{roleName, randomPassword()};
    // The server gets the SCRAM verifier, never the password: statement logs
    // cannot show it.
    const QByteArray password = role.password.toUtf8();
    const QByteArray user = role.name.toUtf8();
    char *verifier = PQencryptPasswordConn(conn.handle(), password.constData(),
                                           user.constData(), "scram-sha-256");
    if (!verifier) {
        throw EDatabaseError(QStringLiteral("The password of the role %1 cannot be made: %2")
                                 .arg(role.name,
                                      QString::fromUtf8(PQerrorMessage(conn.handle()))));
    }
    const QString secret = QString::fromUtf8(verifier);
    PQfreemem(verifier);

    const bool exists = conn.value(QStringLiteral("SELECT 1 FROM pg_roles WHERE rolname = $1"),
                                   {role.name}).has_value();
    conn.runScript(QStringLiteral("%1 ROLE %2 LOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE "
                                  "NOREPLICATION NOBYPASSRLS PASSWORD %3")
                       .arg(exists ? QStringLiteral("ALTER") : QStringLiteral("CREATE"),
                            quotedIdentifier(role.name), quotedLiteral(secret)));
    grantWorkstationRights(conn, role.name);
    return role;
}

void grantWorkstationRights(AdminConnection &conn, const QString &roleName)
{
    const QString role = quotedIdentifier(roleName);
    const QString database = quotedIdentifier(conn.databaseName());
    const QString schema = QString::fromLatin1(kSchemaName);
    // Users: every column readable, since the hashes are kept apart in
    // jl_password_hashes, which the role cannot read; a user's row changes only
    // by a new password (the trigger on users refuses lockout and date changes
    // without one) and through the login procedures, which run as the owner.
    // JAILTRANSLOG and LoginHistory are an audit: read and append only.
    // qvNextNumber changes only through qvsp_GetNextNumber, so numbers never
    // go back. Everything else: what the program does on it.
    const QString sql = QStringLiteral(R"sql(
REVOKE ALL ON SCHEMA public FROM PUBLIC;
REVOKE ALL ON SCHEMA public FROM %1;
GRANT CONNECT, TEMPORARY ON DATABASE %2 TO %1;
GRANT USAGE ON SCHEMA %3 TO %1;
REVOKE CREATE ON SCHEMA %3 FROM %1;
GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA %3 TO %1;
REVOKE ALL ON %3.jailtranslog, %3.loginhistory, %3.users, %3.qvnextnumber,
              %3.jl_settings, %3.jl_password_hashes, %3.jl_password_proofs,
              %3.jl_lock_holders,
              %3.schemaversion FROM %1;
GRANT SELECT, INSERT ON %3.jailtranslog, %3.loginhistory TO %1;
GRANT SELECT ON %3.users, %3.qvnextnumber, %3.jl_lock_holders, %3.schemaversion TO %1;
GRANT UPDATE (encryptedpassword, pwdlastchanged, pwdchangenow, failedlogins, lockeduntil)
    ON %3.users TO %1;
REVOKE EXECUTE ON ALL FUNCTIONS IN SCHEMA %3 FROM PUBLIC;
GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA %3 TO %1;
ALTER DEFAULT PRIVILEGES IN SCHEMA %3 GRANT SELECT, INSERT, UPDATE, DELETE ON TABLES TO %1;
ALTER DEFAULT PRIVILEGES IN SCHEMA %3 REVOKE EXECUTE ON FUNCTIONS FROM PUBLIC;
ALTER DEFAULT PRIVILEGES IN SCHEMA %3 GRANT EXECUTE ON FUNCTIONS TO %1;
)sql")
                            .arg(role, database, schema);
    Transaction transaction(conn);
    conn.runScript(sql);
    transaction.commit();
}

void writePgpassFile(const QString &path, const QString &host, int port,
                     const QString &database, const WorkstationRole &role)
{
    QFile file(path);
    // Made owner-only before the password is in it.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        throw EConfigurationError(QStringLiteral("The password file %1 cannot be written: %2")
                                      .arg(path, file.errorString()));
    }
    const QString line = QStringLiteral("%1:%2:%3:%4:%5\n")
                             .arg(pgpassField(host), QString::number(port),
                                  pgpassField(database), pgpassField(role.name),
                                  pgpassField(role.password));
    if (file.write(line.toUtf8()) < 0 || !file.flush()) {
        throw EConfigurationError(QStringLiteral("The password file %1 cannot be written: %2")
                                      .arg(path, file.errorString()));
    }
}

} // namespace jl::admin::pg
