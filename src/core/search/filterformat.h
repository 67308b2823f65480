#pragma once

#include "db/errors.h"

#include <QDateTime>
#include <QLocale>
#include <QString>

// A state value that cannot be read as a Boolean, date or time.
class EConvertError : public EQvError
{
public:
    using EQvError::EQvError;
};

// Dates and times in filter texts, through the program's formats
// (dateTimeFormats): state strings and summaries use its short date, with a
// four-digit year, and its long time (a saved search opens on any workstation
// with the same settings); SQL text uses ISO literals.
namespace jl::search::format {

// The locale of the program's formats.
QLocale workstationLocale();
// The program's formats become the locale's own.
void setWorkstationLocale(const QLocale &locale);

// The short date format with a four-digit year: two-digit years would move a
// saved search to another century when read back.
QString shortDateFormat();

QString dateText(const QDateTime &value);
QString timeText(const QTime &value);

// Also a date written with the locale's own format, or ISO; two-digit years
// are read as 1930 to 2029, as the date pickers read them.
QDateTime readDate(const QString &text);
// The long time format, else the short one, the locale's, or ISO.
QTime readTime(const QString &text);
// "1"/"0", any whole number (0 is false) and the words true and false.
bool readBoolean(const QString &text);

// The date part at midnight, as a quoted ISO literal.
QString dateLiteral(const QDateTime &value);
// The time of day on 30 December 1899, as a quoted ISO literal.
QString timeLiteral(const QTime &value);

} // namespace jl::search::format
