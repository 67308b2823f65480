#pragma once

#include "logeditrule.h"

#include <QString>

#include <utility>

class TdtmAccess;
class TQvDataSet;

// An access code as the access tables answer it: "FA" full access, "LA"
// the officer's own entries only, "XX" none. Other stored codes are kept
// and grant neither full nor limited access.
class TAccessLevel
{
public:
    TAccessLevel() = default;
    explicit TAccessLevel(QString code)
        : m_code(std::move(code))
    {}

    // As stored, for display and for the rules that take codes.
    const QString &code() const { return m_code; }
    bool isFull() const { return m_code == QLatin1String("FA"); }
    bool isLimited() const { return m_code == QLatin1String("LA"); }
    // Only the stored "XX" denies; the access module answers "XX" for a
    // level it does not find.
    bool isNone() const { return m_code == QLatin1String("XX"); }

    bool operator==(const TAccessLevel &other) const = default;

private:
    QString m_code;
};

// The officer's session in the jail log: who logged in, what the access
// tables let them do, and the facility and dorm they work in. Built empty
// before the main window, filled by the login steps and the facility and
// dorm choices; everything else only reads it.
class TJailLogSession
{
public:
    enum class Identification { Identified, NoRunRight, NotLinked };

    // --- who
    const QString &xsJLUser() const { return m_user; }
    const QString &xsJLPerNo() const { return m_perNo; }
    const QString &xsOfficerName() const { return m_officerName; }

    // --- what they may do
    const TAccessLevel &xsJLAccessLevel() const { return m_run; }
    const TAccessLevel &xsAddAccess() const { return m_add; }
    const TAccessLevel &xsEditAccess() const { return m_edit; }
    const TAccessLevel &xsEditExpiredLogAccess() const { return m_editExpired; }
    const TAccessLevel &xsAccessSupervisorLog() const { return m_supervisorLog; }
    const TAccessLevel &xsJBViewJuvenileInfoAccessLevel() const { return m_viewJuveniles; }
    bool mayRun() const { return !m_run.isNone() && !m_run.code().isEmpty(); }
    bool mayAddEntries() const { return m_add.isFull(); }
    bool mayAccessSupervisorLog() const { return m_supervisorLog.isFull(); }
    // Without it juveniles are masked in the grids and reports are refused.
    bool mayViewJuveniles() const { return !m_viewJuveniles.isNone(); }
    TLogEditRights editRights(int timeOutMinutes) const;

    // --- where
    const QString &xsFACILITYCODE() const { return m_facilityCode; }
    const QString &xsFACILITYDESC() const { return m_facilityDesc; }
    const QString &xsDOORMSCODE() const { return m_dormCode; }
    const QString &xsDOORMSDESC() const { return m_dormDesc; }
    bool hasDorm() const { return !m_dormCode.isEmpty(); }

    // --- the login steps, in order
    // Starts a session for the login name the access module accepted.
    void beginLogin(const QString &loginName);
    // The right to run the module, the person number and the officer's
    // name (asked for when the employee table has none). Refusals are
    // shown before returning.
    Identification Identify(TdtmAccess &access, TQvDataSet &employees);
    // The other rights of the module, read once after the dorm is chosen.
    void ReadRights(TdtmAccess &access);
    void setFacility(const QString &code, const QString &description);
    void setDorm(const QString &code, const QString &description);

    // For tests and tools that act as an officer without the dialogs.
    void setRights(const TAccessLevel &edit, const TAccessLevel &editExpired);
    void setJuvenileRight(const TAccessLevel &viewJuveniles) { m_viewJuveniles = viewJuveniles; }

private:
    QString m_user;
    QString m_perNo;
    QString m_officerName;
    TAccessLevel m_run;
    TAccessLevel m_add;
    TAccessLevel m_edit;
    TAccessLevel m_editExpired;
    TAccessLevel m_supervisorLog;
    TAccessLevel m_viewJuveniles;
    QString m_facilityCode;
    QString m_facilityDesc;
    QString m_dormCode;
    QString m_dormDesc;
};
