#include "applicationinfo.h"

#include <QDir>

namespace {

TQvApplicationInfo g_applicationInfo;

QHash<QString, TQvVersionResource> &resources()
{
    static QHash<QString, TQvVersionResource> table;
    return table;
}

QString key(const QString &filePath)
{
    return QDir::cleanPath(filePath);
}

} // namespace

TQvApplicationInfo &QvApplicationInfo()
{
    return g_applicationInfo;
}

void TQvVersionInfo::registerResource(const QString &filePath,
                                      const TQvVersionResource &resource)
{
    resources().insert(key(filePath), resource);
}

void TQvVersionInfo::unregisterResource(const QString &filePath)
{
    resources().remove(key(filePath));
}

bool TQvVersionInfo::registered() const
{
    return resources().contains(key(m_filePath));
}

QString TQvVersionInfo::StringValue(int index) const
{
    const QString notAvailable = QStringLiteral("Value Not Available");
    const auto it = resources().constFind(key(m_filePath));
    if (it == resources().constEnd())
        return notAvailable;
    switch (index) {
    case FileDescriptionIndex:
        return it->FileDescription;
    case FileVersionIndex:
        return it->FileVersion;
    case ProductNameIndex:
        return it->ProductName;
    default:
        return notAvailable;
    }
}
