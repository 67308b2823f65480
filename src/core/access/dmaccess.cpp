/*
 * TdtmAccess gives the program its logged-in user and that user's rights, over three database
 * modules (Cfg, EmpMast, UserAccess) that share one config. The constructor reads the UserAccess
 * switches from the installation's ini file and picks a caching or a plain helper for access
 * levels. A login comes from a Windows account, from the login dialog, or from a command-line
 * name. Each login route fills m_userName and, for a primary login, m_loginSessionKey. Logout, the
 * lock screen and the after-login handlers all depend on those two fields. The access-level,
 * employee-detail and agency lookups read that state or query by the name they are given.
 */
#include "dmaccess.h"

#include "errorreportidentity.h"
#include "loginprompts.h"

#include "core/ui/userinteraction.h"
#include "db/dataset/qvmsquery.h"
#include "db/dialect/sqltext.h"
#include "db/errors.h"
#include "db/platform.h"
#include "db/routines/datasetroutines.h"
#include "db/routines/recordnumber.h"
#include "db/server/useradmin.h"
#include "db/settings/inifile.h"
#include "db/uniqueid.h"

#include <QCoreApplication>

// Starts null; nothing in this file assigns it.
TdtmAccess *dtmAccess = nullptr;

namespace {

// Read by employeeDetail, with :PerNo bound to the PERNO found in Users for a login name.
const QString kEmpMastSelect = QStringLiteral(
    "SELECT PERNO, SSN, FNAME, MNAME, LNAME, UNIT, RANK, NAME, EMPID, BADGE_NUMBER "
    "FROM EMPMAST WHERE PERNO = :PerNo");
// The outer join still yields a row for a user with no EmpMast row; GetUserPrimaryAgency reads
// PrimaryAgency from the joined row.
const QString kFindEmployeeByUserName = QStringLiteral(
    "SELECT Users.UserName, EmpMast.* FROM Users LEFT OUTER JOIN EmpMast "
    "ON Users.PerNo = EmpMast.PerNo WHERE UserName = :UserName");
// Used only by the Windows-authentication branch of a primary Login.
const QString kFindUserByWindowsUserName =
    QStringLiteral("SELECT * FROM Users WHERE WindowsUserName = :WindowsUserName");

// Normalises names and access keys before they are compared or looked up, e.g. " jdoe " becomes
// "JDOE".
QString trimmedUpper(const QString &text)
{
    return text.trimmed().toUpper();
}

// Every field value read in this file goes through here, so leading and trailing spaces never
// reach callers.
QString fieldText(TQvDataSet &dataSet, const QString &name)
{
    return dataSet.fieldByName(name).asString().trimmed();
}

// Gives back an unopened dataset; each caller binds parameters and opens it, or passes it to
// OpenWithParams.
std::unique_ptr<TQvMSQuery> queryOn(TQvSQLDatabase &db, const QString &statement)
{
    auto query = db.CreateDataSet();
    query->setSQLText(statement);
    return query;
}

} // namespace

// A null config is replaced by a default one, so m_config is never null afterwards.
TdtmAccess::TdtmAccess(std::unique_ptr<TQvConfigInfo> config)
    : m_config(config ? std::move(config) : std::make_unique<TQvConfigInfo>())
    , m_moduleName(jl::platform::programFileName())
    , m_moduleVersion(QCoreApplication::applicationVersion())
{
    // All three modules point at the config owned by m_config, which therefore must live as long
    // as they do.
    const std::pair<TQvSQLDatabase *, const char *> connections[] = {
        {&m_dbCFG, "Cfg"}, {&m_dbEmpMast, "EmpMast"}, {&m_dbUserAccess, "UserAccess"}};
    for (const auto &[db, programId] : connections) {
        db->setQvConfigInfo(m_config.get());
        db->setProgramName(QLatin1String(programId));
    }
    // With no settings file the defaults stay: every agency allowed, no Windows authentication,
    // caching on, the idle lock's starting value.
    const QString settingsFile = m_config->tessarynIni();
    if (!settingsFile.isEmpty()) {
        const auto ini = jl::settings::IniFile::load(settingsFile);
        const QString section = QStringLiteral("UserAccess");
        m_allowAllAgencyAccess = ini.readBool(section, QStringLiteral("AllowAllAgencyAccess"),
                                              true);
        m_useWindowsAuthentication =
            ini.readBool(section, QStringLiteral("UseWindowsAuthentication"), false);
        m_permissionCaching = ini.readBool(section, QStringLiteral("PermissionCaching"), true);
        // A negative or unreadable value keeps the default rather than never locking.
        const int idle = ini.readInteger(section, QStringLiteral("IdleLockMinutes"),
                                         m_idleLockMinutes);
        // A value of 0 is kept; -5 is ignored and the earlier value stays.
        if (idle >= 0)
            m_idleLockMinutes = idle;
    }
    // The helper is chosen once here; setAccessLookups can still replace it later.
    if (m_permissionCaching)
        m_access = std::make_unique<TUserAccessCachingHelper>(m_dbEmpMast, m_dbUserAccess);
    else
        m_access = std::make_unique<TUserAccessHelper>(m_dbEmpMast, m_dbUserAccess);
}

// Logout can throw from the server call; the error is reported here so it never leaves the
// destructor.
TdtmAccess::~TdtmAccess()
{
    try {
        Logout();
    } catch (const EQvError &e) {
        reportError(e);
    }
    m_afterLogin.clear();
}

// usersColumn appends its where clause to this text after a newline; the table hint reads without
// waiting on locks.
QString TdtmAccess::usersStatement()
{
    return QStringLiteral(
        "SELECT /* 000042-000000 */ UserName, PerNo  FROM USERS (readuncommitted)");
}

// Every later access-level and PERNO lookup goes through the replacement.
void TdtmAccess::setAccessLookups(std::unique_ptr<TUserAccessHelper> lookups)
{
    m_access = std::move(lookups);
}

void TdtmAccess::setModule(const QString &name, const QString &version)
{
    m_moduleName = name;
    m_moduleVersion = version;
}

// The module name and version passed to every login, logout, lock and unlock call; by default the
// program file name and the application version.
jl::server::LoginModule TdtmAccess::loginModule() const
{
    return {m_moduleName, m_moduleVersion};
}

// A set handler takes the place of the message box entirely.
void TdtmAccess::reportError(const EQvError &error)
{
    if (m_reportError)
        m_reportError(error);
    else
        userInteraction().error(error.message());
}

// Dialog logins and password changes need prompts set first; without them the login fails with
// this error.
LoginPrompts &TdtmAccess::prompts() const
{
    if (!m_prompts)
        throw EQvError(QStringLiteral("The login dialog is not available."));
    return *m_prompts;
}

// --- Login and identity ---------------------------------------------------

QString TdtmAccess::Login(const QString &ADialogCaption, bool APrimaryLogin)
{
    // Any EQvError is reported and an empty name returned, which callers take as no login.
    try {
        // Read before Logout, which does not change it.
        const QString windowsUser = GetWindowsUserName();
        // A primary login first ends the current session, so a later failure leaves nobody logged
        // in.
        if (APrimaryLogin)
            Logout();
        // Only a primary login with the installation's switch on and a known account tries the
        // Windows route.
        if (APrimaryLogin && m_useWindowsAuthentication && !windowsUser.isEmpty()) {
            auto query = queryOn(m_dbEmpMast, kFindUserByWindowsUserName);
            OpenWithParams({query.get()}, QStringLiteral("WindowsUserName"), windowsUser);
            // The account must match a Users row whose UseWindowsAuthentication is set; otherwise
            // the dialog follows.
            if (!query->isEmpty() && query->fieldByName(QStringLiteral("UseWindowsAuthentication"))
                                         .asBoolean()) {
                const QString name = fieldText(*query, QStringLiteral("UserName"));
                query->close();
                // The full identity follows at once, so the handlers run once, there.
                acceptUser(name, false, false);
                afterLogin();
                return name;
            }
        }
        return loginThroughDialog(ADialogCaption, APrimaryLogin, QString());
    } catch (const EQvError &e) {
        reportError(e);
        return {};
    }
}

// Loops until a login is accepted or the dialog is cancelled; a rejected attempt only shows a
// notice and asks again.
QString TdtmAccess::loginThroughDialog(const QString &caption, bool primary,
                                       const QString &presetName)
{
    // Queried once per call; the typed name is cut to this length.
    const int maxLength = maxUserNameLength();
    for (;;) {
        // A preset name comes from a command-line name that was not trusted.
        std::optional<LoginDialogResult> typed =
            presetName.isEmpty() ? prompts().showLoginDialog(caption, true)
                                 : prompts().showLoginDialogFor(caption, true, presetName);
        // A cancelled dialog ends the loop with an empty name.
        if (!typed)
            return {};
        // E.g. " jdoe " with a 15-character column becomes "JDOE".
        const QString name = trimmedUpper(typed->userName).left(maxLength);
        jl::server::LoginReply reply =
            jl::server::callLogin(m_dbEmpMast, name, typed->password, primary, loginModule());
        // The password is overwritten with spaces before it is cleared, so its characters do not
        // stay in the string's buffer.
        typed->password.fill(QLatin1Char(' '));
        typed->password.clear();
        // The notice closes itself after 5 seconds, and then the dialog shows again.
        if (!reply.accepted) {
            userInteraction().timedNotice(QStringLiteral("Invalid Login Attempt"),
                                          reply.errorMessage, 5);
            continue;
        }
        // Stays true when no password change is asked for.
        bool changed = true;
        if (reply.passwordExpired)
            changed = changePassword(name, QStringLiteral("Your password has expired and must "
                                                          "be changed."));
        else if (typed->changePasswordAfterLogin)
            changed = changePassword(name, QString());
        // Refusing a required or requested change ends the server session just opened and returns
        // empty; m_userName is not touched.
        if (!changed) {
            if (!reply.sessionKey.isEmpty())
                jl::server::callLogout(m_dbEmpMast, reply.sessionKey);
            return {};
        }
        // A secondary login leaves the current user and key in place, yet afterLogin still runs
        // for the current user.
        if (primary) {
            m_userName = name;
            m_loginSessionKey = reply.sessionKey;
        }
        afterLogin();
        return name;
    }
}

// The dialog's answer is whether the password was changed.
bool TdtmAccess::changePassword(const QString &userName, const QString &message)
{
    return prompts().showChangePasswordDialog(userName, false, message);
}

// Gives back the accepted name, or empty when the name is blank, was refused, or an error was
// reported.
QString TdtmAccess::SetUserName(const QString &ACommandLineLoginName, bool APrimaryLogin,
                                const QString &ADialogCaption)
{
    try {
        if (APrimaryLogin)
            Logout();
        const QString name = trimmedUpper(ACommandLineLoginName);
        // A primary call with a blank name still logs the current user out.
        if (name.isEmpty())
            return {};
        // An untrusted name is not refused: the dialog opens with it filled in.
        if (!trustedCommandLineName(name))
            return loginThroughDialog(ADialogCaption, APrimaryLogin, name);
        // A trusted name runs the juvenile check and the handlers but not afterLogin, so the
        // error-report identity and agency are not refreshed.
        acceptUser(name, APrimaryLogin, true);
        return name;
    } catch (const EQvError &e) {
        reportError(e);
        return {};
    }
}

// True only when the switch is on, the name matches the OS account, and that user's row allows
// Windows authentication.
bool TdtmAccess::trustedCommandLineName(const QString &name)
{
    // Without the installation's switch every name gets the dialog.
    if (!m_useWindowsAuthentication)
        return false;
    const QString account = jl::platform::osUserName();
    // E.g. "JDOE" matches the account "jdoe", because the comparison ignores case.
    if (account.isEmpty() || name.compare(account, Qt::CaseInsensitive) != 0)
        return false;
    auto query = queryOn(m_dbEmpMast, QStringLiteral(
        "SELECT UserName, WindowsUserName, UseWindowsAuthentication FROM Users "
        "WHERE UserName = :UserName"));
    OpenWithParams({query.get()}, QStringLiteral("UserName"), name);
    if (query->isEmpty()
        || !query->fieldByName(QStringLiteral("UseWindowsAuthentication")).asBoolean())
        return false;
    // A row bound to another account does not let this one in.
    const QString bound = fieldText(*query, QStringLiteral("WindowsUserName"));
    // A row with no bound account accepts any account whose name matches.
    return bound.isEmpty() || bound.compare(account, Qt::CaseInsensitive) == 0;
}

// Every accepted user gets a login-history row; only a primary login keeps the key it returns.
void TdtmAccess::acceptUser(const QString &name, bool primary, bool notify)
{
    const QString key = jl::server::callWriteLoginHistory(m_dbEmpMast, name, true, primary,
                                                          loginModule());
    if (primary)
        m_loginSessionKey = key;
    m_userName = name;
    // Callers that pass false run afterLogin themselves, which notifies once.
    if (!notify)
        return;
    updateJuvenileRight();
    callAfterLoginHandlers();
}

// Fills the error-report identity for the current user; an empty user agency falls back to the
// configured primary agency.
void TdtmAccess::afterLogin()
{
    ErrorReportIdentity &identity = errorReportIdentity();
    identity.userName = m_userName;
    m_agencyAbbrev = GetUserPrimaryAgency(m_userName).trimmed();
    if (m_agencyAbbrev.isEmpty())
        m_agencyAbbrev = GetPrimaryAgency();
    identity.agencyName = GetAgencyNameFromAbrev(m_agencyAbbrev);
    // Must follow the line above: the values read identity.agencyName as it was just set.
    GetCustomFieldValuePairs(identity.fieldNames, identity.fieldValues);
    updateJuvenileRight();
    callAfterLoginHandlers();
}

// Handlers run in the order they were added; empty ones are skipped.
void TdtmAccess::callAfterLoginHandlers()
{
    const auto handlers = m_afterLogin;  // a handler may add another
    for (const AfterLoginEvent &handler : handlers) {
        if (handler)
            handler(*this);
    }
}

// Only the level "FA" grants the right; any other answer, "XX" for no user included, denies it.
void TdtmAccess::updateJuvenileRight()
{
    m_canViewJuvenileInfo = GetAccessLevel(m_userName, QStringLiteral("RMS"),
                                           QStringLiteral("ALL_APPS"), QStringLiteral("VIEWJUV"))
                            == QLatin1String("FA");
}

// Local state is cleared before the server call, so a throwing callLogout still leaves this object
// logged out.
void TdtmAccess::Logout()
{
    const QString key = m_loginSessionKey;
    m_loginSessionKey.clear();
    m_userName.clear();
    m_telephone.reset();
    m_canViewJuvenileInfo = false;
    if (!key.isEmpty())
        jl::server::callLogout(m_dbEmpMast, key);
}

// Cut to 30 characters, e.g. a 40-character account name keeps its first 30.
QString TdtmAccess::GetWindowsUserName()
{
    return jl::platform::osUserName().left(30);
}

void TdtmAccess::AddAfterLoginEvent(const AfterLoginEvent &AAfterLoginEvent)
{
    m_afterLogin.push_back(AAfterLoginEvent);
}

// The two lists are parallel: the value at index i belongs to the name at index i, six of each.
void TdtmAccess::GetCustomFieldValuePairs(QStringList &names, QStringList &values)
{
    names = {QStringLiteral("QVPerNo"),      QStringLiteral("QVUserName"),
             QStringLiteral("QVFullName"),   QStringLiteral("QVAgencyName"),
             QStringLiteral("QVAgencyAbbrev"), QStringLiteral("QVState")};
    values = {GetLoginPERNO(m_userName),
              m_userName,
              GetUserLongName(m_userName, false),
              errorReportIdentity().agencyName,
              m_agencyAbbrev,
              GetPrimaryAgencyState(m_agencyAbbrev)};
}

// Falls back to 15 when the query gives no row or a length that is not positive.
int TdtmAccess::maxUserNameLength()
{
    auto query = queryOn(m_dbEmpMast, QStringLiteral(
        "SELECT COLUMNPROPERTY(OBJECT_ID('USERS'), :Field, 'PRECISION') AS LENGTH"));
    OpenWithParams({query.get()}, QStringLiteral("Field"), QStringLiteral("USERNAME"));
    const int length = query->isEmpty() ? 0 : query->fieldByName(QStringLiteral("Length"))
                                                  .asInteger();
    return length > 0 ? length : 15;
}

// --- Access levels --------------------------------------------------------

QString TdtmAccess::GetAccessLevel(const QString &ALoginName, const QString &ASuite,
                                   const QString &AModule, const QString &ASection)
{
    // A blank login answers "XX" without any lookup.
    if (ALoginName.trimmed().isEmpty())
        return QStringLiteral("XX");
    return GetAccessLevelByPerNo(GetLoginPERNO(ALoginName), ASuite, AModule, ASection);
}

QString TdtmAccess::GetAccessLevelByPerNo(const QString &APerNo, const QString &ASuite,
                                          const QString &AModule, const QString &ASection)
{
    // All four keys are trimmed and upper-cased, so the helper sees one spelling however callers
    // write them.
    return m_access->GetAccessLevelByPerNo(trimmedUpper(APerNo), trimmedUpper(ASuite),
                                           trimmedUpper(AModule), trimmedUpper(ASection));
}

QString TdtmAccess::GetAccessLevelByAgency(const QString &sLoginName, const QString &sSuite,
                                           const QString &sModule, const QString &sSection,
                                           const QString &sAgency)
{
    // The level is kept whole when all agencies are allowed, when the agencies match or when no
    // agency is given; otherwise, e.g. for "FA" in another agency, it becomes "LA", and "XX" stays
    // "XX".
    const QString agency = GetUserPrimaryAgency(sLoginName);
    const QString level = GetAccessLevel(sLoginName, sSuite, sModule, sSection);
    if (m_allowAllAgencyAccess || sAgency.compare(agency, Qt::CaseInsensitive) == 0
        || sAgency.trimmed().isEmpty())
        return level;
    return level != QLatin1String("XX") ? QStringLiteral("LA") : QStringLiteral("XX");
}

QString TdtmAccess::GetAccessLevelByReportNumber(const QString &sLoginName,
                                                 const QString &sSuite, const QString &sModule,
                                                 const QString &sSection,
                                                 const QString &sReportNumber)
{
    // A blank report number skips the agency check; otherwise the agency is the record number's
    // prefix.
    if (sReportNumber.trimmed().isEmpty())
        return GetAccessLevel(sLoginName, sSuite, sModule, sSection);
    return GetAccessLevelByAgency(sLoginName, sSuite, sModule, sSection,
                                  RecordNumberPrefix(sReportNumber));
}

QString TdtmAccess::GetLoginPERNO(const QString &ALoginName)
{
    return m_access->GetLoginPerNo(trimmedUpper(ALoginName));
}

// --- User details ---------------------------------------------------------

std::optional<QString> TdtmAccess::usersColumn(const QString &condition, const QString &column)
{
    // Only the first row is read; no row gives nullopt, which callers turn into empty or false.
    auto users = queryOn(m_dbEmpMast, usersStatement() + QLatin1Char('\n') + condition);
    users->setReadOnly(true);
    users->open();
    if (users->isEmpty())
        return std::nullopt;
    return fieldText(*users, column);
}

QString TdtmAccess::employeeDetail(const QString &loginName,
                                   const std::function<QString(TQvMSQuery &)> &read)
{
    // Two queries: the PERNO from Users, then the EmpMast row; either one missing gives an empty
    // result without calling read.
    const auto perNo = usersColumn(QStringLiteral("where USERNAME = ")
                                       + jl::sql::quotedString(loginName),
                                   QStringLiteral("PERNO"));
    if (!perNo)
        return {};
    auto employee = queryOn(m_dbEmpMast, kEmpMastSelect);
    employee->setReadOnly(true);
    employee->paramByName(QStringLiteral("PerNo")).setValue(*perNo);
    employee->open();
    return employee->isEmpty() ? QString() : read(*employee);
}

QString TdtmAccess::GetLoginOFFNAME(const QString &sLoginName)
{
    return employeeDetail(sLoginName, [](TQvMSQuery &e) {
        return fieldText(e, QStringLiteral("NAME"));
    });
}

QString TdtmAccess::GetLoginOFFRANK(const QString &sLoginName)
{
    return employeeDetail(sLoginName, [](TQvMSQuery &e) {
        return fieldText(e, QStringLiteral("RANK"));
    });
}

QString TdtmAccess::GetLoginOFFBADGE(const QString &sLoginName)
{
    return employeeDetail(sLoginName, [](TQvMSQuery &e) {
        // E.g. EMPID "123" and BADGE_NUMBER "45" give "123/45"; the slash is there even when both
        // are empty.
        return fieldText(e, QStringLiteral("EMPID")) + QLatin1Char('/')
               + fieldText(e, QStringLiteral("BADGE_NUMBER"));
    });
}

QString TdtmAccess::GetLoginSSN(const QString &sLoginName)
{
    return employeeDetail(sLoginName, [](TQvMSQuery &e) {
        return fieldText(e, QStringLiteral("SSN"));
    });
}

QString TdtmAccess::GetUserUnit(const QString &sLoginName)
{
    return employeeDetail(sLoginName, [](TQvMSQuery &e) {
        return fieldText(e, QStringLiteral("UNIT"));
    });
}

QString TdtmAccess::GetUserLongName(const QString &sLoginName, bool bLastNameFirst)
{
    return employeeDetail(sLoginName, [bLastNameFirst](TQvMSQuery &e) {
        const QString first = fieldText(e, QStringLiteral("FNAME"));
        const QString middle = fieldText(e, QStringLiteral("MNAME"));
        const QString last = fieldText(e, QStringLiteral("LNAME"));
        // For John Q Smith this gives "Smith, John Q", or "John Q Smith" below; an empty middle
        // name gives "Smith, John" and "John Smith".
        if (bLastNameFirst)
            return last + QStringLiteral(", ") + first
                   + (middle.isEmpty() ? QString() : QLatin1Char(' ') + middle);
        return first + QLatin1Char(' ')
               + (middle.isEmpty() ? QString() : middle + QLatin1Char(' ')) + last;
    });
}

// --- Other lookups --------------------------------------------------------

QString TdtmAccess::GetLoginName(const QString &sPerno)
{
    // Empty when no Users row has that PERNO.
    return usersColumn(QStringLiteral("where PERNO = ") + jl::sql::quotedString(sPerno),
                       QStringLiteral("USERNAME"))
        .value_or(QString());
}

QString TdtmAccess::GetEmployeeNameByPerNo(const QString &APerNo)
{
    const QVariant name = QueryValue(
        m_dbEmpMast, QStringLiteral("SELECT TOP 1 [Name] FROM EmpMast WITH (NOLOCK) "
                                    "WHERE PerNo = :PerNo"),
        {APerNo});
    // A missing or null name gives an empty string.
    return name.isNull() ? QString() : name.toString();
}

QString TdtmAccess::GetUserPrimaryAgency(const QString &sUserName)
{
    // A blank name returns empty without a query.
    if (sUserName.trimmed().isEmpty())
        return {};
    auto query = queryOn(m_dbEmpMast, kFindEmployeeByUserName);
    OpenWithParams({query.get()}, QStringLiteral("UserName"), sUserName);
    return query->isEmpty() ? QString() : fieldText(*query, QStringLiteral("PrimaryAgency"));
}

QString TdtmAccess::GetPrimaryAgency()
{
    // Any database error gives an empty abbreviation instead of failing the login.
    try {
        return QueryValue(m_dbCFG, QStringLiteral("SELECT ORG_ABBREV FROM CFGAGNCY "
                                                  "WHERE [PRIMARY] = 1"))
            .toString().trimmed();
    } catch (const EQvError &) {
        return {};
    }
}

QString TdtmAccess::GetAgencyNameFromAbrev(const QString &sAgencyAbrev)
{
    try {
        return QueryValue(m_dbCFG, QStringLiteral("SELECT ORG FROM CFGAGNCY "
                                                  "WHERE ORG_ABBREV = :OrgAbbrev"),
                          {sAgencyAbrev})
            .toString().trimmed();
    } catch (const EQvError &) {
        return {};
    }
}

QString TdtmAccess::GetPrimaryAgencyState(const QString &sAgencyAbbrev)
{
    // Unlike the two lookups above, errors here are not caught and reach the caller.
    if (sAgencyAbbrev.trimmed().isEmpty())
        return {};
    return QueryValue(m_dbCFG, QStringLiteral("SELECT ORG_STATEA FROM CFGAGNCY "
                                              "WHERE ORG_ABBREV = :AGCY_ABBREVIATION"),
                      {sAgencyAbbrev})
        .toString().trimmed();
}

QString TdtmAccess::Telephone()
{
    // Cached for the session; Logout resets it. ISNULL gives an empty string when the user has no
    // row.
    if (!m_telephone) {
        m_telephone = QueryValue(m_dbEmpMast,
                                 QStringLiteral("SELECT ISNULL((SELECT Office_No FROM EmpMast "
                                                "JOIN Users ON Users.PerNo = EmpMast.PerNo "
                                                "WHERE UserName = :UserName), '')"),
                                 {m_userName})
                          .toString();
    }
    return *m_telephone;
}

bool TdtmAccess::CheckUserExists(const QString &sLoginName)
{
    // True when any Users row has that name, even one whose USERNAME field is blank.
    return usersColumn(QStringLiteral("where USERNAME = ") + jl::sql::quotedString(sLoginName),
                       QStringLiteral("USERNAME"))
        .has_value();
}

QString TdtmAccess::GetLibPath() const
{
    return m_config->GetLibPath();
}

// --- Lock screen ----------------------------------------------------------

bool TdtmAccess::LockSession()
{
    // Fails without a session key, so a Windows login writes no lock history.
    if (m_userName.isEmpty() || m_loginSessionKey.isEmpty())
        return false;
    return jl::server::callWriteLockHistory(m_dbEmpMast, m_userName, m_loginSessionKey,
                                            loginModule());
}

TdtmAccess::UnlockResult TdtmAccess::UnlockSession(const QString &password)
{
    UnlockResult result;
    // With nobody logged in there is nothing to unlock, and retrying would not help.
    if (m_userName.isEmpty()) {
        result.mayRetry = false;
        result.message = QStringLiteral("Nobody is logged in.");
        return result;
    }
    // A session without a key (a Windows login) is checked as a plain login.
    const jl::server::LoginReply reply =
        m_loginSessionKey.isEmpty()
            ? jl::server::callLogin(m_dbEmpMast, m_userName, password, false, loginModule())
            : jl::server::callUnlock(m_dbEmpMast, m_userName, password, m_loginSessionKey,
                                     loginModule());
    result.unlocked = reply.accepted;
    // Retrying is refused only when a keyed unlock is rejected and the reply's key differs from
    // the session's.
    result.mayRetry = reply.accepted || m_loginSessionKey.isEmpty()
                      || reply.sessionKey == m_loginSessionKey;
    result.message = reply.errorMessage;
    return result;
}

// --- Passwords ------------------------------------------------------------

bool TdtmAccess::CheckUserPassWord(const QString &sLoginName, const QString &sPassWord)
{
    // The server function decides; any nonzero answer counts as valid.
    return QueryValue(m_dbEmpMast,
                      QStringLiteral("SELECT dbo.fnqv_CheckPassword (:UserName, :Password) "
                                     "AS Valid"),
                      {sLoginName, sPassWord})
               .toInt()
           != 0;
}

bool TdtmAccess::CheckPasswordStrength(const QString &LoginName, const QString &NewPassword,
                                       QString &ErrorMessage)
{
    return jl::server::callCheckPasswordStrength(m_dbEmpMast, LoginName, NewPassword,
                                                 &ErrorMessage);
}

bool TdtmAccess::UpdateUserPassword(const QString &LoginName, const QString &NewPassword,
                                    QString &ErrorMessage)
{
    // A weak password leaves the strength check's message in ErrorMessage; the store is not tried.
    if (!CheckPasswordStrength(LoginName, NewPassword, ErrorMessage))
        return false;
    const bool done = jl::server::storePassword(m_dbEmpMast, LoginName, NewPassword, false);
    if (!done)
        ErrorMessage = QStringLiteral("Unable to update password.");
    return done;
}

// --- Access-level definitions ---------------------------------------------

void TdtmAccess::AddAccessLevel(const QString &sSuite, const QString &sModule,
                                const QString &sSection, const QString &sLevel,
                                const QString &sModuleDesc, const QString &sSectionDesc,
                                const QString &sLevelDesc)
{
    using jl::sql::quotedString;
    // Nothing is inserted when a row with the same four keys already exists, so calling this twice
    // is harmless.
    auto query = queryOn(m_dbUserAccess,
                         QStringLiteral("SELECT * FROM UAMODULES WHERE SUITE = %1 AND MODULE = %2 "
                                        "AND SECTION = %3 AND LEVEL = %4")
                             .arg(quotedString(sSuite), quotedString(sModule),
                                  quotedString(sSection), quotedString(sLevel)));
    query->open();
    if (!query->isEmpty())
        return;
    query->close();
    // Every inserted level is marked available and gets a fresh unique key.
    m_dbUserAccess.execSql(
        QStringLiteral("INSERT INTO UAMODULES (SUITE, MODULE, SECTION, LEVEL, MODULEDESC, "
                       "SECTIONDESC, LEVELDESC, AVAILABLE, UNIQUEKEY) VALUES (:Suite, :Module, "
                       ":Section, :Level, :ModuleDesc, :SectionDesc, :LevelDesc, 1, :UniqueKey)"),
        {{QStringLiteral("Suite"), sSuite},
         {QStringLiteral("Module"), sModule},
         {QStringLiteral("Section"), sSection},
         {QStringLiteral("Level"), sLevel},
         {QStringLiteral("ModuleDesc"), sModuleDesc},
         {QStringLiteral("SectionDesc"), sSectionDesc},
         {QStringLiteral("LevelDesc"), sLevelDesc},
         {QStringLiteral("UniqueKey"), NewUniqueKey()}});
}

void TdtmAccess::DeleteAccessLevel(const QString &sSuite, const QString &sModule,
                                   const QString &sSection, const QString &sLevel)
{
    using jl::sql::quotedString;
    // The same four-key condition deletes the definition from UAMODULES and then the grants from
    // ACCESSv4.
    const QString condition = QStringLiteral(" WHERE SUITE = %1 AND MODULE = %2 AND SECTION = %3 "
                                             "AND LEVEL = %4")
                                  .arg(quotedString(sSuite), quotedString(sModule),
                                       quotedString(sSection), quotedString(sLevel));
    m_dbUserAccess.execSql(QStringLiteral("DELETE FROM UAMODULES") + condition);
    m_dbUserAccess.execSql(QStringLiteral("DELETE FROM ACCESSv4") + condition);
}

void TdtmAccess::AddUserAccess(const QString &sSuite, const QString &sModule,
                               const QString &sSection, const QString &sLevel,
                               const QString &sPerno)
{
    // An existing grant takes the level asked for.
    jl::server::grantAccess(m_dbUserAccess, {sSuite, sModule, sSection, sLevel, sPerno});
}
