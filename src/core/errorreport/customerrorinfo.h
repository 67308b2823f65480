#pragma once

#include <QString>
#include <QStringList>

#include <memory>

// The identity of the user as each error report carries it: two parallel lists of
// field names and values. One process-wide instance works on the lists the login
// fills; others may own lists of their own.
class TQvCustomErrorInfo
{
public:
    static constexpr int PerNoLength = 15;
    static constexpr int UserNameLength = 20;
    static constexpr int FullNameLength = 50;
    static constexpr int AgencyNameLength = 50;
    static constexpr int AgencyAbbrevLength = 4;
    static constexpr int StateLength = 2;

    // Works on the given lists, which must outlive this object.
    TQvCustomErrorInfo(QStringList &names, QStringList &values);
    // Works on lists of its own.
    TQvCustomErrorInfo();

    bool ownsLists() const { return m_owned != nullptr; }
    const QStringList &names() const { return *m_names; }
    const QStringList &values() const { return *m_values; }

    // The value is trimmed and, for a length above 0, cut to it.
    void setField(const QString &name, const QString &value, int length);
    // Empty when the name or its value is missing.
    QString field(const QString &name) const;

    QString PerNo() const { return field(QStringLiteral("QVPerNo")); }
    void setPerNo(const QString &v) { setField(QStringLiteral("QVPerNo"), v, PerNoLength); }
    QString UserName() const { return field(QStringLiteral("QVUserName")); }
    void setUserName(const QString &v)
    {
        setField(QStringLiteral("QVUserName"), v, UserNameLength);
    }
    QString FullName() const { return field(QStringLiteral("QVFullName")); }
    void setFullName(const QString &v)
    {
        setField(QStringLiteral("QVFullName"), v, FullNameLength);
    }
    QString AgencyName() const { return field(QStringLiteral("QVAgencyName")); }
    void setAgencyName(const QString &v)
    {
        setField(QStringLiteral("QVAgencyName"), v, AgencyNameLength);
    }
    QString AgencyAbbrev() const { return field(QStringLiteral("QVAgencyAbbrev")); }
    void setAgencyAbbrev(const QString &v)
    {
        setField(QStringLiteral("QVAgencyAbbrev"), v, AgencyAbbrevLength);
    }
    QString State() const { return field(QStringLiteral("QVState")); }
    void setState(const QString &v) { setField(QStringLiteral("QVState"), v, StateLength); }

private:
    struct Lists
    {
        QStringList names;
        QStringList values;
    };
    std::unique_ptr<Lists> m_owned;
    QStringList *m_names;
    QStringList *m_values;
};

namespace jl::errorreport {

struct CustomField
{
    const char *name;
    int length;
};

// The custom fields of every report, in report order, with the characters sent.
inline constexpr CustomField CustomFields[] = {
    {"QVPerNo", TQvCustomErrorInfo::PerNoLength},
    {"QVUserName", TQvCustomErrorInfo::UserNameLength},
    {"QVFullName", TQvCustomErrorInfo::FullNameLength},
    {"QVAgencyName", TQvCustomErrorInfo::AgencyNameLength},
    {"QVAgencyAbbrev", TQvCustomErrorInfo::AgencyAbbrevLength},
    {"QVState", TQvCustomErrorInfo::StateLength},
};

// "Name=value" lines for the fields that have a value entry, in report order.
QStringList customDataLines(const QStringList &names, const QStringList &values);

// The instance over the lists the login fills. Its first use, at start-up,
// sets user and agency to "UNKNOWN" unless a login already named them.
TQvCustomErrorInfo &customErrorInfo();

// The name used in report subjects: the program file's name without folder and
// extension.
QString productName();
void setProductName(const QString &name);

} // namespace jl::errorreport
