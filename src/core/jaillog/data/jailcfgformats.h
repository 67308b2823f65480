#pragma once

#include <QLocale>
#include <QString>

// The date and time display formats that all date and time text of the
// program follows, in Qt notation. They start as the workstation's own and a
// site may replace them through its jail settings file.
struct TFormatSettings
{
    QString ShortDateFormat;
    QString LongDateFormat;
    QString ShortTimeFormat;
    QString LongTimeFormat;

    static TFormatSettings fromLocale(const QLocale &locale = QLocale::system());
};

// The process-wide formats.
TFormatSettings &formatSettings();

// A site's format as the suite's settings files write it (letters in any
// case; "m" after an hour is minutes, "n" minutes, "am/pm", "a/p" and
// "ampm" a 12-hour clock, quoted text kept, "t"/"tt" and "ddddd"/"dddddd"
// the short/long time and date formats, "c" short date and long time) in
// Qt notation. Formats the site writes the Qt way ("MM/dd/yyyy hh:mm:ss")
// come out the same. The expansions come from `base`.
QString QtFormatFromSiteFormat(const QString &siteFormat,
                               const TFormatSettings &base = TFormatSettings::fromLocale());
