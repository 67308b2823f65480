#pragma once

#include <QString>
#include <QStringList>

// Who is working, as each error report carries it: the login sets these and the
// error reporting reads them. User interface thread only.
struct ErrorReportIdentity
{
    QString userName = QStringLiteral("UNKNOWN");
    QString agencyName = QStringLiteral("UNKNOWN");
    QStringList fieldNames;   // "QVPerNo", "QVUserName", ...
    QStringList fieldValues;  // parallel to fieldNames
};

ErrorReportIdentity &errorReportIdentity();
