#pragma once

#include <QDateTime>

// Datetimes on the embedded engine are SQL Server serial days: days since
// 1900-01-01 00:00, local wall-clock time, the fraction being the time of day.
namespace jl::serialdate {

double fromDateTime(const QDateTime &value);
double fromDate(const QDate &value);
QDateTime toDateTime(double serial);

// Parses the ISO 8601 form the program writes into SQL text
// ('2026-12-16T14:05:00.000', seconds and milliseconds optional).
bool parseIsoLiteral(const QString &text, QDateTime *result);
QString toIsoLiteral(const QDateTime &value);

} // namespace jl::serialdate
