#pragma once

#include "useraccesshelper.h"

#include "db/connection/qvsqldatabase.h"
#include "db/server/loginclient.h"
#include "db/settings/qvconfiginfo.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class EQvError;
class LoginPrompts;
class TQvMSQuery;

// Logs the user in, keeps who is logged in for the life of the process,
// answers access-level questions and looks up user and employee details.
// The password typed at login is never kept: once the server has checked it,
// it is gone.
class TdtmAccess
{
public:
    using AfterLoginEvent = std::function<void(TdtmAccess &sender)>;
    using ErrorReporter = std::function<void(const EQvError &error)>;

    // The settings instance is owned; without one the settings file is searched
    // for as the program does.
    explicit TdtmAccess(std::unique_ptr<TQvConfigInfo> config = nullptr);
    // Logs out; an error there is reported, not passed on.
    ~TdtmAccess();

    TdtmAccess(const TdtmAccess &) = delete;
    TdtmAccess &operator=(const TdtmAccess &) = delete;

    // Login and identity.
    QString Login(const QString &ADialogCaption, bool APrimaryLogin);
    // A name from the command line is trusted only when it is the operating
    // system account this process runs under and the user's row allows that
    // account to sign in without a password; otherwise the login dialog is
    // shown with the name filled in. Returns the user logged in, or empty text.
    QString SetUserName(const QString &ACommandLineLoginName, bool APrimaryLogin,
                        const QString &ADialogCaption = QStringLiteral("Jail Log"));
    void Logout();
    static QString GetWindowsUserName();
    void AddAfterLoginEvent(const AfterLoginEvent &AAfterLoginEvent);
    void GetCustomFieldValuePairs(QStringList &names, QStringList &values);

    // Access levels: "FA", "LA", "XX" or another stored code.
    QString GetAccessLevel(const QString &ALoginName, const QString &ASuite,
                           const QString &AModule, const QString &ASection);
    QString GetAccessLevelByPerNo(const QString &APerNo, const QString &ASuite,
                                  const QString &AModule, const QString &ASection);
    QString GetAccessLevelByAgency(const QString &sLoginName, const QString &sSuite,
                                   const QString &sModule, const QString &sSection,
                                   const QString &sAgency);
    QString GetAccessLevelByReportNumber(const QString &sLoginName, const QString &sSuite,
                                         const QString &sModule, const QString &sSection,
                                         const QString &sReportNumber);
    QString GetLoginPERNO(const QString &ALoginName);

    // User details; empty text when the user or the employee is not found.
    QString GetLoginOFFNAME(const QString &sLoginName);
    QString GetLoginOFFRANK(const QString &sLoginName);
    QString GetLoginRank(const QString &sLoginName) { return GetLoginOFFRANK(sLoginName); }
    QString GetLoginOFFBADGE(const QString &sLoginName);
    QString GetLoginSSN(const QString &sLoginName);
    QString GetUserUnit(const QString &sLoginName);
    QString GetUserLongName(const QString &sLoginName, bool bLastNameFirst);

    // Other lookups.
    QString GetLoginName(const QString &sPerno);
    QString GetEmployeeNameByPerNo(const QString &APerNo);
    QString GetUserPrimaryAgency(const QString &sUserName);
    QString GetPrimaryAgency();
    QString GetAgencyNameFromAbrev(const QString &sAgencyAbrev);
    QString GetPrimaryAgencyState(const QString &sAgencyAbbrev);
    QString Telephone();
    bool CheckUserExists(const QString &sLoginName);
    QString GetLibPath() const;

    // The workstation's lock screen. Only the session's own user gets back in;
    // the password goes through the login procedure, whose lockout rules count
    // failed unlocks too.
    struct UnlockResult
    {
        bool unlocked = false;
        bool mayRetry = true;  // false once the account is locked out: log out
        QString message;
    };
    // Records that the session went behind the lock screen; false when there
    // is no session to record it for.
    bool LockSession();
    UnlockResult UnlockSession(const QString &password);
    // Minutes without input before the main window locks; 0: never.
    int IdleLockMinutes() const { return m_idleLockMinutes; }

    // Passwords; the server checks and stores them.
    bool CheckUserPassWord(const QString &sLoginName, const QString &sPassWord);
    bool CheckPasswordStrength(const QString &LoginName, const QString &NewPassword,
                               QString &ErrorMessage);
    bool UpdateUserPassword(const QString &LoginName, const QString &NewPassword,
                            QString &ErrorMessage);

    // Access-level definitions (administration tools).
    void AddAccessLevel(const QString &sSuite, const QString &sModule, const QString &sSection,
                        const QString &sLevel, const QString &sModuleDesc,
                        const QString &sSectionDesc, const QString &sLevelDesc);
    void DeleteAccessLevel(const QString &sSuite, const QString &sModule,
                           const QString &sSection, const QString &sLevel);
    void AddUserAccess(const QString &sSuite, const QString &sModule, const QString &sSection,
                       const QString &sLevel, const QString &sPerno);

    // State.
    QString UserName() const { return m_userName; }
    QString xsUserName() const { return m_userName; }
    QString LoginSessionKey() const { return m_loginSessionKey; }
    bool CanViewJuvenileInfo() const { return m_canViewJuvenileInfo; }
    bool AllowAllAgencyAccess() const { return m_allowAllAgencyAccess; }
    void setAllowAllAgencyAccess(bool value) { m_allowAllAgencyAccess = value; }
    bool UseWindowsAuthentication() const { return m_useWindowsAuthentication; }
    void setUseWindowsAuthentication(bool value) { m_useWindowsAuthentication = value; }
    bool PermissionCaching() const { return m_permissionCaching; }
    QString xsAgencyAbbrev() const { return m_agencyAbbrev; }
    static QString usersStatement();

    TQvSQLDatabase &dbEmpMast() { return m_dbEmpMast; }
    TQvSQLDatabase &dbUserAccess() { return m_dbUserAccess; }
    TQvSQLDatabase &dbCFG() { return m_dbCFG; }
    TQvConfigInfo &QvConfigInfo() { return *m_config; }
    TUserAccessHelper &accessLookups() { return *m_access; }
    // Replaces the access lookups (tests count their queries).
    void setAccessLookups(std::unique_ptr<TUserAccessHelper> lookups);

    // Where the dialogs come from; by default the process-wide ones.
    void setLoginPrompts(LoginPrompts *prompts) { m_prompts = prompts; }
    // Where errors of the login go; by default an error message.
    void setErrorReporter(ErrorReporter reporter) { m_reportError = std::move(reporter); }
    // What the login history records as the program and its version.
    void setModule(const QString &name, const QString &version);

private:
    LoginPrompts &prompts() const;
    QString loginThroughDialog(const QString &caption, bool primary, const QString &presetName);
    void acceptUser(const QString &name, bool primary, bool notify);
    void afterLogin();
    void callAfterLoginHandlers();
    void updateJuvenileRight();
    bool changePassword(const QString &userName, const QString &message);
    bool trustedCommandLineName(const QString &name);
    int maxUserNameLength();
    jl::server::LoginModule loginModule() const;
    void reportError(const EQvError &error);

    // The employee row of a login name through the users statement; the
    // reader runs on it when found.
    QString employeeDetail(const QString &loginName,
                           const std::function<QString(TQvMSQuery &)> &read);
    std::optional<QString> usersColumn(const QString &condition, const QString &column);

    std::unique_ptr<TQvConfigInfo> m_config;
    TQvSQLDatabase m_dbEmpMast;
    TQvSQLDatabase m_dbUserAccess;
    TQvSQLDatabase m_dbCFG;
    std::unique_ptr<TUserAccessHelper> m_access;
    LoginPrompts *m_prompts = nullptr;
    ErrorReporter m_reportError;
    std::vector<AfterLoginEvent> m_afterLogin;

    QString m_moduleName;
    QString m_moduleVersion;
    bool m_allowAllAgencyAccess = true;
    bool m_useWindowsAuthentication = false;
    bool m_permissionCaching = true;
    int m_idleLockMinutes = 30;

    QString m_userName;
    QString m_loginSessionKey;
    std::optional<QString> m_telephone;
    bool m_canViewJuvenileInfo = false;
    QString m_agencyAbbrev;
};

// The process-wide instance; the start-up sequence creates and frees it.
extern TdtmAccess *dtmAccess;
