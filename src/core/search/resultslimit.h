#pragma once

#include <QString>

// What the officer is told when a search or view stopped at its row limit.
inline QString ResultsLimitedWarning(int limit)
{
    return QStringLiteral("Requested search was limited to the first %1 matches.").arg(limit)
           + QStringLiteral("\r\n\t     Please be more specific.");
}
