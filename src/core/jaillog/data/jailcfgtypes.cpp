#include "jailcfgtypes.h"

namespace {

QChar letterOf(TLogCodeLog log)
{
    return log == TLogCodeLog::Watch ? QLatin1Char('W') : QLatin1Char('A');
}

} // namespace

TAutomaticAdjustment AutomaticAdjustmentFromType(const QVariant &adjustmentType)
{
    bool ok = false;
    const int type = adjustmentType.isNull() ? 0 : adjustmentType.toInt(&ok);
    if (!ok)
        return adjNone;
    switch (type) {
    case 1: return adjIncrement;
    case 2: return adjDecrement;
    default: return adjNone;
    }
}

QString LogCodeFilterText(TLogCodeLog log)
{
    return QStringLiteral("LogTypeUse = '%1' OR LogTypeUse = 'B'").arg(letterOf(log));
}

bool LogCodeUsableIn(const QString &logTypeUse, TLogCodeLog log)
{
    // The column is fixed width: a stored "A " is the letter A.
    const QString use = logTypeUse.trimmed();
    return use == letterOf(log) || use == QLatin1String("B");
}
