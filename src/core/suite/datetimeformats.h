#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

// The four date and time formats of a workstation or a site.
struct TFormatSettings
{
    QString ShortDateFormat;
    QString LongDateFormat;
    QString ShortTimeFormat;
    QString LongTimeFormat;

    static TFormatSettings fromLocale(const QLocale &locale = QLocale::system());
};

// A site's format as the suite's settings files write it (letters in any
// case; "m" after an hour is minutes, "n" minutes, "am/pm", "a/p" and
// "ampm" a 12-hour clock, quoted text kept, "t"/"tt" and "ddddd"/"dddddd"
// the short/long time and date formats, "c" short date and long time) in
// Qt notation. Qt has no one-letter marker: "a/p" shows "am" or "pm". Formats the site writes the Qt way ("MM/dd/yyyy hh:mm:ss")
// come out the same. The expansions come from `base`.
QString QtFormatFromSiteFormat(const QString &siteFormat,
                               const TFormatSettings &base = TFormatSettings::fromLocale());

// All date and time text of the program, shown or typed: the grids, the
// search summaries, saved searches, pickers, the entry editor and reports
// format and read dates and times here and nowhere else. It starts with the
// workstation locale's formats; the jail configuration puts the site's
// formats in place of any it sets. Month and day names and AM/PM come from
// the locale. SQL text never uses it: statements carry ISO literals.
class TDateTimeFormats
{
public:
    explicit TDateTimeFormats(const QLocale &locale = QLocale::system());
    // Formats in Qt notation; an empty one takes the locale's.
    TDateTimeFormats(const QLocale &locale, const TFormatSettings &formats);

    const QLocale &locale() const { return m_locale; }
    // In Qt notation.
    const TFormatSettings &formats() const { return m_formats; }
    // The short date with a four-digit year: what is typed into a picker or
    // kept in a saved search must not move to another century.
    QString fullYearDateFormat() const;

    // Each format the site sets (its own notation, see QtFormatFromSiteFormat)
    // replaces the current one; an empty one keeps it.
    void applySiteFormats(const TFormatSettings &siteFormats);

    QString shortDate(const QDate &date) const;
    QString longDate(const QDate &date) const;
    QString fullYearDate(const QDate &date) const;
    QString shortTime(const QTime &time) const;
    QString longTime(const QTime &time) const;
    // Short date and long time; a moment at midnight shows as its date alone.
    QString dateTime(const QDateTime &value) const;
    // Short date and short time, as the log grids show a moment.
    QString shortDateTime(const QDateTime &value) const;

    // Invalid when the text is no date. Read with the current formats, then
    // with the locale's own (text written before the site set its formats),
    // then as ISO. Two-digit years are 1930 to 2029.
    QDate readDate(const QString &text) const;
    // Invalid when the text is no time: long, then short time, the locale's,
    // then ISO.
    QTime readTime(const QString &text) const;
    // A date and a time as dateTime or shortDateTime write them, or a date alone.
    QDateTime readDateTime(const QString &text) const;

private:
    QLocale m_locale;
    TFormatSettings m_formats;
};

// The program's formats.
TDateTimeFormats &dateTimeFormats();
