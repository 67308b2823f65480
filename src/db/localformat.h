#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

// Dates and times as the workstation writes them: its short date and long
// time formats. The long time carries no time zone (Qt's long format adds one).
namespace jl::localformat {

QString longTimeFormat(const QLocale &locale = QLocale::system());
QString dateTimeFormat(const QLocale &locale = QLocale::system());
QString dateTimeText(const QDateTime &value, const QLocale &locale = QLocale::system());

} // namespace jl::localformat
