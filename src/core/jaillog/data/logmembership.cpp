#include "logmembership.h"

std::optional<TJailLogKind> JailLogKindOf(const QVariant &watchLogFKey,
                                          const QVariant &supervisorLog)
{
    if (watchLogFKey.isNull())
        return std::nullopt;
    if (!watchLogFKey.toString().isEmpty())
        return TJailLogKind::Watch;
    if (supervisorLog.isNull())
        return TJailLogKind::Activity;
    bool isNumber = false;
    const int flag = supervisorLog.toInt(&isNumber);
    if (supervisorLog.typeId() == QMetaType::Bool)
        return supervisorLog.toBool() ? TJailLogKind::Supervisor : TJailLogKind::Activity;
    if (!isNumber)
        return std::nullopt;
    if (flag == 0)
        return TJailLogKind::Activity;
    if (flag == 1)
        return TJailLogKind::Supervisor;
    return std::nullopt;
}

QString JailLogCondition(TJailLogKind kind)
{
    switch (kind) {
    case TJailLogKind::Activity:
        return QStringLiteral(
            "AND WatchLogFKey = '' AND ((SupervisorLog = 0) or (SupervisorLog is null))");
    case TJailLogKind::Supervisor:
        return QStringLiteral("AND WatchLogFKey = '' AND (SupervisorLog = 1)");
    case TJailLogKind::Watch:
        break;
    }
    return QStringLiteral("AND WatchLogFKey = :WatchLogFKey");
}
