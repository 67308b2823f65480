#include "useradmin.h"

#include "loginpolicy.h"

#include "db/connection/qvsqldatabase.h"
#include "db/uniqueid.h"

namespace jl::server {

void grantAccess(TQvSQLDatabase &db, const AccessGrant &grant)
{
    const QVariantHash values = {{QStringLiteral("Suite"), grant.suite},
                                 {QStringLiteral("Module"), grant.module},
                                 {QStringLiteral("Section"), grant.section},
                                 {QStringLiteral("Level"), grant.level},
                                 {QStringLiteral("PerNo"), grant.perNo}};
    const int updated = db.execSql(
        QStringLiteral("UPDATE ACCESSv4 SET LEVEL = :Level WHERE SUITE = :Suite AND "
                       "MODULE = :Module AND SECTION = :Section AND PERNO = :PerNo"),
        values);
    if (updated > 0)
        return;
    QVariantHash row = values;
    row.insert(QStringLiteral("UniqueKey"), NewUniqueKey());
    db.execSql(QStringLiteral("INSERT INTO ACCESSv4 (SUITE, MODULE, SECTION, LEVEL, PERNO, "
                              "UNIQUEKEY) VALUES (:Suite, :Module, :Section, :Level, :PerNo, "
                              ":UniqueKey)"),
               row);
}

bool storePassword(TQvSQLDatabase &db, const QString &userName, const QString &password,
                   bool changeAtNextLogin)
{
    return db.execSql(QStringLiteral("UPDATE Users SET EncryptedPassword = "
                                     "dbo.fnqv_EncryptPassword (:Password), PwdLastChanged = "
                                     "GETDATE(), PwdChangeNow = :ChangeNow, "
                                     "FailedLogins = 0, LockedUntil = NULL "
                                     "WHERE UserName = :UserName"),
                      {{QStringLiteral("Password"), password},
                       {QStringLiteral("ChangeNow"), changeAtNextLogin ? 1 : 0},
                       {QStringLiteral("UserName"), userName}})
           > 0;
}

void recordPasswordSet(TQvSQLDatabase &db, const QString &userName,
                       const QString &workstation, const LoginModule &module)
{
    db.execSql(QStringLiteral("INSERT INTO LoginHistory (EventTime, UserName, Workstation, "
                              "ModuleName, ModuleVersion, PrimaryLogin, Outcome, Message, "
                              "LoginSessionKey, UNIQUEKEY) VALUES (GETDATE(), :UserName, "
                              ":Workstation, :ModuleName, :ModuleVersion, 0, :Outcome, "
                              ":Message, NULL, :UniqueKey)"),
               {{QStringLiteral("UserName"), userName.left(15)},
                {QStringLiteral("Workstation"), workstation.left(30)},
                {QStringLiteral("ModuleName"), module.name.left(128)},
                {QStringLiteral("ModuleVersion"), module.version.left(128)},
                {QStringLiteral("Outcome"), QString::fromLatin1(outcome::kPasswordSet)},
                {QStringLiteral("Message"), QStringLiteral("Password set by an administrator.")},
                {QStringLiteral("UniqueKey"), NewUniqueKey()}});
}

} // namespace jl::server
