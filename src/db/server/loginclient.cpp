#include "loginclient.h"

#include "loginpolicy.h"

#include "db/dataset/qvmsstoredproc.h"

namespace jl::server {

namespace {

TParam &addText(TQvMSStoredProc &proc, const QString &name, int size, const QString &value,
                ParamDirection direction = ParamDirection::Input)
{
    TParam &p = proc.params().add(name, direction);
    p.setSize(size);
    p.setValue(value);
    return p;
}

TParam &addBool(TQvMSStoredProc &proc, const QString &name, bool value,
                ParamDirection direction = ParamDirection::Input)
{
    TParam &p = proc.params().add(name, direction);
    p.setAsBoolean(value);
    return p;
}

void prepare(TQvMSStoredProc &proc, TQvSQLDatabase &db, const char *name)
{
    proc.setConnection(&db);
    proc.setStoredProcName(QLatin1String(name) + QLatin1String(";1"));
    proc.params().add(QStringLiteral("RETURN_VALUE"), ParamDirection::Result);
}

} // namespace

namespace {

LoginReply runLogin(TQvSQLDatabase &db, const QString &userName, const QString &password,
                    bool primaryLogin, const LoginModule &module, const QString &sessionKey)
{
    TQvMSStoredProc proc;
    prepare(proc, db, "qvsp_Login");
    addText(proc, QStringLiteral("UserName"), 15, userName);
    addText(proc, QStringLiteral("Password"), kPasswordMaxLength, password);
    addBool(proc, QStringLiteral("PasswordExpired"), false, ParamDirection::InputOutput);
    addText(proc, QStringLiteral("ErrorMessage"), 300, QString(), ParamDirection::InputOutput);
    addBool(proc, QStringLiteral("PrimaryLogin"), primaryLogin);
    addText(proc, QStringLiteral("ModuleName"), 128, module.name);
    addText(proc, QStringLiteral("ModuleVersion"), 128, module.version);
    addText(proc, QStringLiteral("LoginSessionKey"), 22, sessionKey, ParamDirection::InputOutput);
    // The parameter list may move its items as it grows: look the password up.
    auto forget = [&proc] { proc.paramByName(QStringLiteral("Password")).clear(); };
    try {
        proc.ExecProc();
    } catch (...) {
        forget();
        throw;
    }
    forget();
    LoginReply reply;
    reply.accepted = proc.paramByName(QStringLiteral("RETURN_VALUE")).asInteger() != 0;
    reply.passwordExpired = proc.paramByName(QStringLiteral("PasswordExpired")).value().toBool();
    reply.errorMessage = proc.paramByName(QStringLiteral("ErrorMessage")).asString();
    reply.sessionKey = proc.paramByName(QStringLiteral("LoginSessionKey")).asString().trimmed();
    return reply;
}

} // namespace

LoginReply callLogin(TQvSQLDatabase &db, const QString &userName, const QString &password,
                     bool primaryLogin, const LoginModule &module)
{
    return runLogin(db, userName, password, primaryLogin, module, QString());
}

LoginReply callUnlock(TQvSQLDatabase &db, const QString &userName, const QString &password,
                      const QString &sessionKey, const LoginModule &module)
{
    return runLogin(db, userName, password, false, module, sessionKey);
}

bool callLogout(TQvSQLDatabase &db, const QString &sessionKey)
{
    TQvMSStoredProc proc;
    prepare(proc, db, "qvsp_Logout");
    addText(proc, QStringLiteral("LoginSessionKey"), 22, sessionKey);
    proc.ExecProc();
    return proc.paramByName(QStringLiteral("RETURN_VALUE")).asInteger() != 0;
}

namespace {

void runWriteLoginHistory(TQvMSStoredProc &proc, TQvSQLDatabase &db, const QString &userName,
                          bool success, bool primaryLogin, const LoginModule &module,
                          const QString &sessionKey)
{
    prepare(proc, db, "qvsp_WriteLoginHistory");
    addText(proc, QStringLiteral("UserName"), 15, userName);
    addBool(proc, QStringLiteral("Success"), success);
    addBool(proc, QStringLiteral("PrimaryLogin"), primaryLogin);
    addText(proc, QStringLiteral("ModuleName"), 128, module.name);
    addText(proc, QStringLiteral("ModuleVersion"), 128, module.version);
    addText(proc, QStringLiteral("LoginSessionKey"), 22, sessionKey, ParamDirection::InputOutput);
    proc.ExecProc();
}

} // namespace

QString callWriteLoginHistory(TQvSQLDatabase &db, const QString &userName, bool success,
                              bool primaryLogin, const LoginModule &module)
{
    TQvMSStoredProc proc;
    runWriteLoginHistory(proc, db, userName, success, primaryLogin, module, QString());
    return proc.paramByName(QStringLiteral("LoginSessionKey")).asString().trimmed();
}

bool callWriteLockHistory(TQvSQLDatabase &db, const QString &userName,
                          const QString &sessionKey, const LoginModule &module)
{
    TQvMSStoredProc proc;
    runWriteLoginHistory(proc, db, userName, true, false, module, sessionKey);
    return proc.paramByName(QStringLiteral("RETURN_VALUE")).asInteger() != 0;
}

bool callCheckPasswordStrength(TQvSQLDatabase &db, const QString &userName,
                               const QString &password, QString *errorMessage)
{
    TQvMSStoredProc proc;
    prepare(proc, db, "qvsp_CheckPasswordStrength");
    addText(proc, QStringLiteral("UserName"), 15, userName);
    addText(proc, QStringLiteral("Password"), kPasswordMaxLength, password);
    addText(proc, QStringLiteral("ErrorMessage"), 300, QString(), ParamDirection::InputOutput);
    proc.ExecProc();
    proc.paramByName(QStringLiteral("Password")).clear();
    const bool ok = proc.paramByName(QStringLiteral("RETURN_VALUE")).value().toBool();
    if (errorMessage)
        *errorMessage = ok ? QString()
                           : proc.paramByName(QStringLiteral("ErrorMessage")).asString();
    return ok;
}

} // namespace jl::server
