#pragma once

#include <QHash>
#include <QString>
#include <QVariant>

class TQvSQLDatabase;

// Answers which person number a login name has and which access level a
// person has for a suite, module and section, asking the database each time.
class TUserAccessHelper
{
public:
    // The connections are not owned.
    TUserAccessHelper(TQvSQLDatabase &empMast, TQvSQLDatabase &userAccess);
    virtual ~TUserAccessHelper() = default;

    TUserAccessHelper(const TUserAccessHelper &) = delete;
    TUserAccessHelper &operator=(const TUserAccessHelper &) = delete;

    // Trimmed and upper case; empty when the name is empty or not found.
    virtual QString GetLoginPerNo(const QString &loginName);
    // Trimmed and upper case; "XX" when the person number is empty or no level is found.
    virtual QString GetAccessLevelByPerNo(const QString &perNo, const QString &suite,
                                          const QString &module, const QString &section);

protected:
    // Every database question goes through here.
    virtual QVariant queryValue(TQvSQLDatabase &connection, const QString &statement,
                                const QVariantList &values);

private:
    TQvSQLDatabase &m_empMast;
    TQvSQLDatabase &m_userAccess;
};

// Remembers every answer for the life of the process; rights changed on the
// server reach a running program only after it is started again.
class TUserAccessCachingHelper : public TUserAccessHelper
{
public:
    using TUserAccessHelper::TUserAccessHelper;

    // A name that was not found is asked again next time.
    QString GetLoginPerNo(const QString &loginName) override;
    // Every answer is kept, "XX" included.
    QString GetAccessLevelByPerNo(const QString &perNo, const QString &suite,
                                  const QString &module, const QString &section) override;

private:
    QHash<QString, QString> m_perNoByLogin;
    QHash<QString, QString> m_levelByKey;  // person, suite, module, section; FS between
};
