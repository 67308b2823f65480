#include "jaillogsession.h"

#include "core/access/dmaccess.h"
#include "core/ui/userinteraction.h"
#include "db/dataset/field.h"
#include "db/dataset/qvdataset.h"
#include "db/routines/stringroutines.h"

#include <optional>

namespace {

const QString kJail = QStringLiteral("JAIL");
const QString kJailLogModule = QStringLiteral("JAILLOG");

TAccessLevel jailLogLevel(TdtmAccess &access, const QString &user, const QString &section)
{
    return TAccessLevel(access.GetAccessLevel(user, kJail, kJailLogModule, section));
}

} // namespace

TLogEditRights TJailLogSession::editRights(int timeOutMinutes) const
{
    return {m_user, m_edit.code(), m_editExpired.code(), timeOutMinutes};
}

void TJailLogSession::beginLogin(const QString &loginName)
{
    *this = TJailLogSession();
    m_user = loginName;
}

TJailLogSession::Identification TJailLogSession::Identify(TdtmAccess &access, TQvDataSet &employees)
{
    m_run = jailLogLevel(access, m_user, QStringLiteral("RUN"));
    if (!mayRun()) {
        userInteraction().error(QStringLiteral("You have insufficient rights to access this "
                                               "module. Contact your System Administrator."));
        return Identification::NoRunRight;
    }

    m_perNo = access.GetLoginPERNO(m_user);
    const QString perNo = m_perNo.trimmed();
    if (perNo.isEmpty() || perNo == QLatin1String("NOLINK") || perNo == QLatin1String("NO LINK")) {
        userInteraction().warning(QStringLiteral("Username [ ") + QuotedText(m_user.trimmed())
                                  + QStringLiteral(" ] is not linked to an employee. See \n"
                                                   "your System Administrator."));
        return Identification::NotLinked;
    }

    if (employees.locate(QStringLiteral("PERNO"), m_perNo)) {
        m_officerName = employees.fieldByName(QStringLiteral("NAME")).asString();
        return Identification::Identified;
    }
    userInteraction().information(
        QStringLiteral("Your Officer Name has not been found. Please enter your name."));
    m_officerName.clear();
    while (true) {
        const std::optional<QString> name = userInteraction().inputText(
            QStringLiteral("Enter Officer Name"), QStringLiteral("Officer Name:"));
        if (!name)
            break;
        if (!name->trimmed().isEmpty()) {
            m_officerName = *name;
            break;
        }
    }
    return Identification::Identified;
}

void TJailLogSession::ReadRights(TdtmAccess &access)
{
    m_add = jailLogLevel(access, m_user, QStringLiteral("AddLogRecords"));
    m_edit = jailLogLevel(access, m_user, QStringLiteral("EditLogRecords"));
    m_viewJuveniles = TAccessLevel(access.GetAccessLevel(m_user, kJail, QStringLiteral("ALL_APPS"),
                                                         QStringLiteral("VIEWJUV")));
    m_editExpired = jailLogLevel(access, m_user, QStringLiteral("EditExpiredLogs"));
    m_supervisorLog = jailLogLevel(access, m_user, QStringLiteral("AccessSupervisorLog"));
}

void TJailLogSession::setFacility(const QString &code, const QString &description)
{
    m_facilityCode = code;
    m_facilityDesc = description;
}

void TJailLogSession::setDorm(const QString &code, const QString &description)
{
    m_dormCode = code;
    m_dormDesc = description;
}

void TJailLogSession::setRights(const TAccessLevel &edit, const TAccessLevel &editExpired)
{
    m_edit = edit;
    m_editExpired = editExpired;
}
