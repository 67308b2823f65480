#include "useraccesshelper.h"

#include "db/routines/datasetroutines.h"

TUserAccessHelper::TUserAccessHelper(TQvSQLDatabase &empMast, TQvSQLDatabase &userAccess)
    : m_empMast(empMast), m_userAccess(userAccess)
{
}

QString TUserAccessHelper::GetLoginPerNo(const QString &loginName)
{
    if (loginName.isEmpty())
        return {};
    const QVariant value = queryValue(
        m_empMast, QStringLiteral("SELECT TOP 1 PerNo FROM dbo.Users WHERE UserName = :UserName"),
        {loginName});
    return value.isNull() ? QString() : value.toString().trimmed().toUpper();
}

QString TUserAccessHelper::GetAccessLevelByPerNo(const QString &perNo, const QString &suite,
                                                 const QString &module, const QString &section)
{
    if (perNo.isEmpty())
        return QStringLiteral("XX");
    const QVariant value = queryValue(
        m_userAccess,
        QStringLiteral("SELECT TOP 1 [Level] FROM AccessV4 WHERE PerNo = :PerNo AND "
                       "Suite = :Suite AND Module = :Module AND Section = :Section"),
        {perNo, suite, module, section});
    const QString level = value.isNull() ? QString() : value.toString().trimmed().toUpper();
    return level.isEmpty() ? QStringLiteral("XX") : level;
}

QVariant TUserAccessHelper::queryValue(TQvSQLDatabase &connection, const QString &statement,
                                       const QVariantList &values)
{
    return QueryValue(connection, statement, values);
}

QString TUserAccessCachingHelper::GetLoginPerNo(const QString &loginName)
{
    const auto found = m_perNoByLogin.constFind(loginName);
    if (found != m_perNoByLogin.constEnd())
        return *found;
    const QString perNo = TUserAccessHelper::GetLoginPerNo(loginName);
    if (!perNo.isEmpty())
        m_perNoByLogin.insert(loginName, perNo);
    return perNo;
}

QString TUserAccessCachingHelper::GetAccessLevelByPerNo(const QString &perNo,
                                                        const QString &suite,
                                                        const QString &module,
                                                        const QString &section)
{
    const QChar separator(28);
    const QString key = perNo + separator + suite + separator + module + separator + section;
    const auto found = m_levelByKey.constFind(key);
    if (found != m_levelByKey.constEnd())
        return *found;
    const QString level = TUserAccessHelper::GetAccessLevelByPerNo(perNo, suite, module, section);
    m_levelByKey.insert(key, level);
    return level;
}
