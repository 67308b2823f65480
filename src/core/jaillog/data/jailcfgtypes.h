#pragma once

#include <QString>
#include <QVariant>

class TQvDataSet;

// What linking inmates to an entry does to its inmate count, taken from the
// log code's AutomaticCountAdjustmentType.
enum TAutomaticAdjustment { adjNone, adjIncrement, adjDecrement };

// 1 increases, 2 decreases; every other value (null, negative, 3 or more)
// leaves the count alone.
TAutomaticAdjustment AutomaticAdjustmentFromType(const QVariant &adjustmentType);

// The logs a log code can be offered in (its LogTypeUse: "A", "W" or "B").
enum class TLogCodeLog { ActivityOrSupervisor, Watch };

// The filter text that keeps the codes of that log, e.g.
// "LogTypeUse = 'A' OR LogTypeUse = 'B'".
QString LogCodeFilterText(TLogCodeLog log);

// True when a log code with that LogTypeUse belongs in the log.
bool LogCodeUsableIn(const QString &logTypeUse, TLogCodeLog log);
