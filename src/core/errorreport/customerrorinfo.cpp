#include "customerrorinfo.h"

#include "core/access/errorreportidentity.h"

#include <QCoreApplication>
#include <QFileInfo>

TQvCustomErrorInfo::TQvCustomErrorInfo(QStringList &names, QStringList &values)
    : m_names(&names)
    , m_values(&values)
{}

TQvCustomErrorInfo::TQvCustomErrorInfo()
    : m_owned(std::make_unique<Lists>())
    , m_names(&m_owned->names)
    , m_values(&m_owned->values)
{}

void TQvCustomErrorInfo::setField(const QString &name, const QString &value, int length)
{
    QString text = value.trimmed();
    if (length > 0)
        text.truncate(length);
    const qsizetype at = m_names->indexOf(name);
    if (at >= 0 && at < m_values->size()) {
        (*m_values)[at] = text;
        return;
    }
    m_names->append(name);
    m_values->append(text);
}

QString TQvCustomErrorInfo::field(const QString &name) const
{
    const qsizetype at = m_names->indexOf(name);
    return at >= 0 && at < m_values->size() ? m_values->at(at) : QString();
}

namespace jl::errorreport {

QStringList customDataLines(const QStringList &names, const QStringList &values)
{
    QStringList lines;
    for (const CustomField &f : CustomFields) {
        const QString name = QString::fromLatin1(f.name);
        const qsizetype at = names.indexOf(name);
        if (at < 0 || at >= values.size())
            continue;
        lines << QStringLiteral("%1=%2").arg(name, values.at(at).left(f.length).trimmed());
    }
    return lines;
}

TQvCustomErrorInfo &customErrorInfo()
{
    static TQvCustomErrorInfo *info = [] {
        ErrorReportIdentity &identity = errorReportIdentity();
        auto *made = new TQvCustomErrorInfo(identity.fieldNames, identity.fieldValues);
        // Only before login: a login that came first has set its own values.
        if (!identity.fieldNames.contains(QStringLiteral("QVUserName")))
            made->setUserName(QStringLiteral("UNKNOWN"));
        if (!identity.fieldNames.contains(QStringLiteral("QVAgencyName")))
            made->setAgencyName(QStringLiteral("UNKNOWN"));
        return made;
    }();
    return *info;
}

namespace {
QString &storedProductName()
{
    static QString name;
    return name;
}
} // namespace

QString productName()
{
    QString &name = storedProductName();
    if (name.isEmpty()) {
        const QString file = QCoreApplication::instance()
                                 ? QCoreApplication::applicationFilePath()
                                 : QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
        name = QFileInfo(file).completeBaseName();
    }
    return name;
}

void setProductName(const QString &name)
{
    storedProductName() = name;
}

} // namespace jl::errorreport
