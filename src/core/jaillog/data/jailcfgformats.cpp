#include "jailcfgformats.h"

#include "db/localformat.h"

TFormatSettings TFormatSettings::fromLocale(const QLocale &locale)
{
    return {locale.dateFormat(QLocale::ShortFormat), locale.dateFormat(QLocale::LongFormat),
            locale.timeFormat(QLocale::ShortFormat), jl::localformat::longTimeFormat(locale)};
}

TFormatSettings &formatSettings()
{
    static TFormatSettings settings = TFormatSettings::fromLocale();
    return settings;
}

namespace {

QString quotedLiteral(const QString &text)
{
    if (text.isEmpty())
        return {};  // "''" would be a quote character in Qt notation
    QString inner = text;
    inner.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + inner + QLatin1Char('\'');
}

bool startsWithAt(const QString &text, qsizetype at, QLatin1String word)
{
    return text.mid(at, word.size()).compare(word, Qt::CaseInsensitive) == 0;
}

} // namespace

QString QtFormatFromSiteFormat(const QString &siteFormat, const TFormatSettings &base)
{
    QString out;
    const qsizetype length = siteFormat.size();
    bool afterHour = false;  // an "m" right after an hour means minutes
    qsizetype i = 0;
    while (i < length) {
        const QChar c = siteFormat.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const qsizetype end = siteFormat.indexOf(c, i + 1);
            const qsizetype stop = end < 0 ? length : end;
            out += quotedLiteral(siteFormat.mid(i + 1, stop - i - 1));
            i = stop + 1;
            continue;
        }
        if (!c.isLetter() || c.unicode() > 127) {
            out += c;
            ++i;
            continue;
        }
        const char letter = char(c.toLower().unicode());
        if (letter == 'a') {
            afterHour = false;
            const bool upper = c.isUpper();
            if (startsWithAt(siteFormat, i, QLatin1String("am/pm"))) {
                out += upper ? QLatin1String("AP") : QLatin1String("ap");
                i += 5;
            } else if (startsWithAt(siteFormat, i, QLatin1String("a/p"))) {
                out += upper ? QLatin1String("A") : QLatin1String("a");
                i += 3;
            } else if (startsWithAt(siteFormat, i, QLatin1String("ampm"))) {
                out += QLatin1String("AP");
                i += 4;
            } else {
                out += quotedLiteral(c);
                ++i;
            }
            continue;
        }
        qsizetype run = 1;
        while (i + run < length && siteFormat.at(i + run).toLower() == c.toLower())
            ++run;
        i += run;
        const bool minutesHere = letter == 'm' && afterHour;
        afterHour = letter == 'h';
        switch (letter) {
        case 'd':
            if (run >= 6)
                out += base.LongDateFormat;
            else if (run == 5)
                out += base.ShortDateFormat;
            else
                out += QString(run, QLatin1Char('d'));
            break;
        case 'm':
            if (minutesHere)
                out += run == 1 ? QLatin1String("m") : QLatin1String("mm");
            else
                out += QString(qMin<qsizetype>(run, 4), QLatin1Char('M'));
            break;
        case 'y': out += run <= 2 ? QLatin1String("yy") : QLatin1String("yyyy"); break;
        case 'h': out += run == 1 ? QLatin1String("h") : QLatin1String("hh"); break;
        case 'n': out += run == 1 ? QLatin1String("m") : QLatin1String("mm"); break;
        case 's': out += run == 1 ? QLatin1String("s") : QLatin1String("ss"); break;
        case 'z': out += run < 3 ? QLatin1String("z") : QLatin1String("zzz"); break;
        case 't': out += run == 1 ? base.ShortTimeFormat : base.LongTimeFormat; break;
        case 'c':
            out += base.ShortDateFormat + QLatin1Char(' ') + base.LongTimeFormat;
            break;
        default: out += quotedLiteral(siteFormat.mid(i - run, run)); break;
        }
    }
    return out;
}
