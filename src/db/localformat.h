#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <functional>

// Dates and times as the workstation writes them: its short date and long
// time formats. The long time carries no time zone (Qt's long format adds one).
namespace jl::localformat {

QString longTimeFormat(const QLocale &locale = QLocale::system());
QString dateTimeFormat(const QLocale &locale = QLocale::system());
QString dateTimeText(const QDateTime &value, const QLocale &locale = QLocale::system());

// A moment as the program shows it to the user: through the display handler
// the layers above install (the site's formats), else the workstation's
// short date, and the long time unless the moment is a midnight.
using DisplayHandler = std::function<QString(const QDateTime &)>;
void setDisplayHandler(DisplayHandler handler);
QString displayText(const QDateTime &value);

} // namespace jl::localformat
