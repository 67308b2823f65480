#pragma once

// An empty installation with two agencies, three users and a few grants, and
// an access module on it.

#include "core/access/dmaccess.h"
#include "core/access/loginprompts.h"
#include "db/server/passwordhash.h"
#include "support/tempinstallation.h"

#include <deque>

inline const QString kAnnPassword = QStringLiteral("BLUE-HERON-42");

// Dialog answers from queues; records what was asked.
class ScriptedPrompts : public LoginPrompts
{
public:
    std::optional<LoginDialogResult> showLoginDialog(const QString &caption, bool) override
    {
        captions.push_back(caption);
        presetNames.push_back(QString());
        return next();
    }
    std::optional<LoginDialogResult> showLoginDialogFor(const QString &caption, bool,
                                                        const QString &userName) override
    {
        captions.push_back(caption);
        presetNames.push_back(userName);
        return next();
    }
    bool showChangePasswordDialog(const QString &userName, bool requireOld,
                                  const QString &message) override
    {
        changeRequests.push_back({userName, message});
        requiredOldPassword = requireOld;
        return changeAnswer ? changeAnswer(userName) : false;
    }

    std::deque<LoginDialogResult> logins;  // cancelled once they run out
    std::function<bool(const QString &)> changeAnswer;
    QStringList captions;
    QStringList presetNames;
    QList<QPair<QString, QString>> changeRequests;
    bool requiredOldPassword = true;

private:
    std::optional<LoginDialogResult> next()
    {
        if (logins.empty())
            return std::nullopt;
        LoginDialogResult answer = logins.front();
        logins.pop_front();
        return answer;
    }
};

inline LoginDialogResult typed(const QString &user, const QString &password,
                               bool changeAfter = false)
{
    return {user, password, changeAfter};
}

class AccessFixture
{
public:
    AccessFixture()
    {
        paths = install.create();
        access = makeAccess();
        seed(access->dbEmpMast());
        access->setLoginPrompts(&prompts);
    }

    std::unique_ptr<TdtmAccess> makeAccess()
    {
        auto config = TQvConfigInfo::forSettingsFile(paths.settingsFile);
        auto module = std::make_unique<TdtmAccess>(std::move(config));
        module->dbEmpMast().setServerClock([this] { return now; });
        module->setModule(QStringLiteral("jaillog"), QStringLiteral("1.0"));
        return module;
    }

    static void seed(TQvSQLDatabase &db)
    {
        static const QString hash = jl::server::hashPassword(kAnnPassword);
        const QStringList statements = {
            "INSERT INTO CFGAGNCY (ORG, ORG_ABBREV, ORG_STATEA, [PRIMARY], UNIQUEKEY) VALUES "
            "('ABC COUNTY SHERIFF', 'ABC', 'OH', 1, 'A1'), "
            "('XYZ CITY POLICE', 'XYZ', 'IN', 0, 'A2')",
            "INSERT INTO EMPMAST (PERNO, NAME, FNAME, MNAME, LNAME, RANK, EMPID, BADGE_NUMBER, "
            "SSN, UNIT, PrimaryAgency, OFFICE_NO, UNIQUEKEY) VALUES "
            "('P1', ' LEE, ANN ', 'Ann', NULL, 'Lee', 'SGT', 'E1', '42', '123-45-6789', "
            "'DETENTION', 'ABC', '555-0101', 'E1'), "
            "('P2', 'PUBLIC, JOHN Q', 'John', 'Q', 'Public', 'DEP', 'E2', '77', NULL, 'PATROL', "
            "'XYZ', NULL, 'E2')",
            "INSERT INTO Users (UserName, PerNo, WindowsUserName, UseWindowsAuthentication, "
            "PwdLastChanged, PwdChangeNow, UNIQUEKEY) VALUES "
            "('ANN', 'p1 ', 'ann', 0, GETDATE() - 1, 0, 'U1'), "
            "('JOHN', 'P2', NULL, 0, GETDATE() - 1, 0, 'U2'), "
            "('LOOSE', 'NOLINK', NULL, 0, GETDATE() - 1, 0, 'U3')",
            "INSERT INTO AccessV4 (SUITE, MODULE, SECTION, LEVEL, PERNO, UNIQUEKEY) VALUES "
            "('JAIL', 'JAILLOG', 'RUN', ' fa ', 'P1', 'G1'), "
            "('RMS', 'ALL_APPS', 'VIEWJUV', 'FA', 'P1', 'G2'), "
            "('JAIL', 'JAILLOG', 'RUN', 'LA', 'P2', 'G3')",
        };
        for (const QString &sql : statements)
            db.execSql(sql);
        db.execSql("UPDATE Users SET EncryptedPassword = :H", {{"H", hash}});
    }

    QVariant value(const QString &sql) { return install.scalar(sql); }

    TempInstallation install;
    jl::admin::InstallationPaths paths;
    QDateTime now = QDateTime(QDate(2026, 12, 16), QTime(8, 0));
    ScriptedPrompts prompts;
    std::unique_ptr<TdtmAccess> access;
};
