#include "errorreport.h"

#include "secretmask.h"

namespace jl::errorreport {

QString ErrorReport::text() const
{
    QString t;
    const auto heading = [&t](const char *title) {
        t += QStringLiteral("\n== %1 ==\n").arg(QLatin1String(title));
    };
    t += QStringLiteral("Error report: %1\n").arg(productName);
    heading("Error");
    t += QStringLiteral("Date: %1\n").arg(errorTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    t += QStringLiteral("Type: %1\n").arg(errorType);
    t += QStringLiteral("Message: %1\n").arg(errorMessage);
    heading("Custom data");
    for (const QString &line : customData)
        t += line + QLatin1Char('\n');
    heading("System");
    for (const Fact &fact : facts)
        t += QStringLiteral("%1: %2\n").arg(fact.first, fact.second);
    if (!settings.isEmpty()) {
        heading("Settings");
        for (const QString &line : settings)
            t += line + QLatin1Char('\n');
    }
    heading("Call stack");
    for (const QString &line : stack)
        t += line + QLatin1Char('\n');
    if (!memoryMap.isEmpty()) {
        heading("Modules");
        t += QString::fromLocal8Bit(memoryMap);
        if (!t.endsWith(QLatin1Char('\n')))
            t += QLatin1Char('\n');
    }
    if (!reproduceText.trimmed().isEmpty()) {
        heading("Steps to reproduce");
        t += reproduceText.trimmed() + QLatin1Char('\n');
    }
    return scrubSecrets(t, secrets);
}

QString ErrorReport::fileName(const QString &extension) const
{
    return QStringLiteral("%1_%2.%3")
        .arg(productName, errorTime.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")), extension);
}

} // namespace jl::errorreport
