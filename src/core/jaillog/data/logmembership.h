#pragma once

#include <QString>
#include <QVariant>

#include <optional>

// The three logs share one entry table; two columns alone decide which log
// an entry belongs to.
enum class TJailLogKind { Activity, Supervisor, Watch };

// The log of an entry with these column values; nothing when the values fit
// no log (a null watch key, a supervisor flag other than 0, 1 or null), as
// no view's condition selects such a row.
std::optional<TJailLogKind> JailLogKindOf(const QVariant &watchLogFKey,
                                          const QVariant &supervisorLog);

// The condition that keeps a view to the activity or the supervisor log,
// as it follows "1 = 1" in the view's statement. The watch log is selected
// by its watch key instead.
QString JailLogCondition(TJailLogKind kind);
