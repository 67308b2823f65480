/*
 * Builds the report definitions for the jail log print layouts: a table of named entry layouts,
 * each also offered as an occurrence-grouped twin named with the "Occ" suffix, plus one watch and
 * confinement layout. logReportDefinition picks a builder by layout name. The builder copies the
 * run into a shared LayoutData, indexes its links and inmates, and assembles the title, page
 * header, group bands, detail block and page footer. Most element contents are closures that the
 * report engine calls for each row. Many of them capture a raw pointer to the LayoutData, which
 * the definition keeps alive through keepAlive. Missing values print blank, and an unknown layout
 * name throws EQvError.
 */
#include "logreportlayouts.h"

#include "core/reports/reportpainting.h"
#include "db/errors.h"
#include "db/routines/stringroutines.h"

#include <array>

namespace {

// Every band spans x from 0 to kWidth, and the heading logos, centred titles and rules are placed
// relative to it.
constexpr qreal kWidth = 576; // the body of a Letter page between the margins
// The line pitch: each labelled line is kRow high and advances y by kRow.
constexpr qreal kRow = 12;
// Labels are bold 9 point and values plain 9 point; the heading and watch column titles set their
// own sizes.
const ReportFont kLabel{9, true};
const ReportFont kValue{9, false};

// Grouping levels, header or footer texts included.
enum class Level {
    Dorm,         // "Dorm:" code and description
    LogCode,      // "Log Code/Description:"
    Officer,      // "Officer:", "Personnel No:", "Username:"
    Date,         // "Date:"
    Time,         // no band of its own
    LogNoFooter,  // footer "Jail Log No:" and the inmates when asked
    LogNoInmates, // header "Jail Log No:" and the inmates
    LogNo,        // header "Jail Log No:"
    BookNoLinked, // "Book No:", the inmate's name and status
    BookNoInmate, // "Book No:", "Inmate Name:", status
};

// The table the engine walks. Entries and InmateEntries both use run.entries unchanged, while
// Links uses the joined rows of linkedEntries. logLayout forces the inmate lines on for both
// non-Entries masters.
enum class Master { Entries, Links, InmateEntries };

// One layout: its grouping levels from outer to inner and the extra fields shown in the entry
// block. Only the first levelCount slots of levels are read; the unused slots are never looked at.
struct LayoutSpec
{
    const char *name;
    Master master;
    std::array<Level, 5> levels;
    int levelCount;
    const char *ownTitle;
    bool dateInBlock;   // no date group: "Date:" in the entry block
    bool inmateInBlock; // "Booking No/Inmate Name:" before each entry block
    bool dormInBlock;   // "Dorm Code/Description:" in the entry block
};

// Default titles, each shared by a plain layout and its dorm variant. makeData uses one only when
// the run carries no title of its own.
const char *const kByDate = "Jail Log Report By Date";
const char *const kByCode = "Jail Log Report By Code";
const char *const kByOfficer = "Jail Log Report By Officer";
const char *const kByLogNo = "Jail Log Report By Inmate JailLog No";
const char *const kByBookNo = "Jail Log Report By Inmate Booking No";

// The entry-based layouts; each has an occurrence-based twin named with "Occ".
const LayoutSpec kLayouts[] = {
    {"rptJailLogDate",
     Master::Entries,
     {Level::Date, Level::Time, Level::LogNoFooter},
     3,
     kByDate,
     false,
     false,
     false},
    {"rptJailLogCode",
     Master::Entries,
     {Level::LogCode, Level::Date, Level::Time, Level::LogNoFooter},
     4,
     kByCode,
     false,
     false,
     false},
    {"rptByOfficer",
     Master::Entries,
     {Level::Officer, Level::Date, Level::Time, Level::LogNoFooter},
     4,
     kByOfficer,
     false,
     false,
     false},
    {"rptByLogNo",
     Master::Entries,
     {Level::LogNoInmates, Level::Date},
     2,
     kByLogNo,
     false,
     false,
     false},
    {"rptJLDormDateByDate",
     Master::Entries,
     {Level::Dorm, Level::Date, Level::Time, Level::LogNoFooter},
     4,
     kByDate,
     false,
     false,
     false},
    {"rptJLDormDateByLogCode",
     Master::Entries,
     {Level::Dorm, Level::LogCode, Level::Date, Level::Time, Level::LogNoFooter},
     5,
     kByCode,
     false,
     false,
     false},
    {"rptJLDormDateByOfficer",
     Master::Entries,
     {Level::Dorm, Level::Officer, Level::Date, Level::Time, Level::LogNoFooter},
     5,
     kByOfficer,
     false,
     false,
     false},
    {"rptByBookNo",
     Master::Links,
     {Level::BookNoLinked, Level::LogNo, Level::Date},
     3,
     kByBookNo,
     false,
     false,
     false},
    {"rptJLDormDateByLogNo",
     Master::InmateEntries,
     {Level::Dorm, Level::LogNo},
     2,
     kByLogNo,
     true,
     true,
     false},
    {"rptJLDormDateByBookNo",
     Master::InmateEntries,
     {Level::BookNoInmate, Level::LogNo},
     2,
     kByBookNo,
     true,
     false,
     true},
};

// The watch layout is built by watchLayout, has no "Occ" twin and is not in kLayouts.
const QString kWatchLayout = QStringLiteral("rptWatchLog");
const QString kOccSuffix = QStringLiteral("Occ");

// Matches the plain name or the name plus "Occ", and sets *occurrence for the latter. For example,
// "rptJailLogDateOcc" returns the rptJailLogDate spec with *occurrence true. The comparisons are
// exact, so "rptByLogNo" never matches "rptJLDormDateByLogNo". An unknown name returns nullptr and
// leaves *occurrence untouched.
const LayoutSpec *findSpec(const QString &layout, bool *occurrence)
{
    for (const LayoutSpec &spec : kLayouts) {
        const QString name = QLatin1String(spec.name);
        if (layout == name || layout == name + kOccSuffix) {
            *occurrence = layout != name;
            return &spec;
        }
    }
    return nullptr;
}

// A trimmed string used as a hash key for log and booking numbers, so padded and unpadded values
// fall into the same bucket.
QString key(const QVariant &value)
{
    return value.toString().trimmed();
}

// Display text: blank for a null value, else trimmed.
QString text(const QVariant &value)
{
    return value.isNull() ? QString() : value.toString().trimmed();
}

// Accepts a QDate, a QDateTime or a string whose first ten characters are an ISO date. Anything
// else yields an invalid date, which shortDate prints as blank.
QDate dateOf(const QVariant &value)
{
    if (value.isNull())
        return {};
    if (value.typeId() == QMetaType::QDate)
        return value.toDate();
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().date();
    const QString s = value.toString().trimmed();
    QDate d = QDate::fromString(s.left(10), Qt::ISODate);
    return d;
}

// Tries the whole string as an ISO date-time first, then as an ISO time alone. A null or
// unparseable value gives an invalid time, which shortTime prints as blank.
QTime timeOf(const QVariant &value)
{
    if (value.isNull())
        return {};
    if (value.typeId() == QMetaType::QTime)
        return value.toTime();
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().time();
    const QString s = value.toString().trimmed();
    const QDateTime dt = QDateTime::fromString(s, Qt::ISODate);
    if (dt.isValid())
        return dt.time();
    return QTime::fromString(s, Qt::ISODate);
}

// Numbers count as true when nonzero, so 0.5 is true and 0 is false. Other values are compared as
// upper-cased text, so "y", "Yes", "t" and "-1" are true, while "0", "N" or an empty string are
// false.
bool flagOf(const QVariant &value)
{
    if (value.isNull())
        return false;
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return value.toDouble() != 0;
    default:
        break;
    }
    const QString s = value.toString().trimmed().toUpper();
    return s == QLatin1String("1") || s == QLatin1String("T") || s == QLatin1String("TRUE")
           || s == QLatin1String("Y") || s == QLatin1String("YES") || s == QLatin1String("-1");
}

// Joins two parts with one space and skips an empty side: ("A1", "") gives "A1", and two empty
// parts give an empty string.
QString joined(const QString &a, const QString &b)
{
    if (a.isEmpty())
        return b;
    if (b.isEmpty())
        return a;
    return a + QLatin1Char(' ') + b;
}

// Everything the element functions read, owned by the definition.
struct LayoutData
{
    LogReportRun run;
    ReportTable master; // the rows the engine walks
    // Chooses whether rowDate and rowTime read the occurrence fields or the entry's DATE and TIME.
    bool occurrence = false;
    QString title;
    QImage logo;
    QHash<QString, QList<int>> linksByLogNo; // JAILOGNO -> rows of run.links
    QHash<QString, int> inmateByBookNo;      // BOOKNO -> row of run.inmates

    // Invalid dates and times print as blank, so a missing value leaves an empty field instead of
    // a placeholder.
    QString shortDate(const QDate &d) const
    {
        return d.isValid() ? run.formats.shortDate(d) : QString();
    }
    QString shortTime(const QTime &t) const
    {
        return t.isValid() ? run.formats.shortTime(t) : QString();
    }
    QString shortDateTime(const QDate &d, const QTime &t) const
    {
        return joined(shortDate(d), shortTime(t));
    }

    // The date and time a row is grouped and shown by.
    QDate rowDate(const ReportScope &s) const
    {
        // Occurrence layouts group and show rows by the occurrence moment, and the others by the
        // entry date.
        return occurrence ? dateOf(s.value(QStringLiteral("OccurrenceDateTime")))
                          : dateOf(s.value(QStringLiteral("DATE")));
    }
    QTime rowTime(const ReportScope &s) const
    {
        // In occurrence layouts a non-null OccurrenceTime wins; otherwise the time part of
        // OccurrenceDateTime is used.
        if (!occurrence)
            return timeOf(s.value(QStringLiteral("TIME")));
        const QVariant own = s.value(QStringLiteral("OccurrenceTime"));
        return own.isNull() ? timeOf(s.value(QStringLiteral("OccurrenceDateTime"))) : timeOf(own);
    }

    QString inmateName(const QString &first, const QString &middle, const QString &last,
                       const QString &title) const
    {
        return FormatPersonName(first, middle, last, 0, title);
    }
    // A booking counts as released, and prints "Inactive", when flagOf reads NAMERELEAS as true.
    // Null or false prints "Active".
    static QString status(const QVariant &released)
    {
        return flagOf(released) ? QStringLiteral("Inactive") : QStringLiteral("Active");
    }
    // Name and status of a booking in run.inmates; blank when it is not there.
    QString linkedName(const QString &bookNo) const
    {
        // A booking number missing from run.inmates gives -1, so the name prints blank. When
        // run.inmates repeats a booking, the row indexed last in makeData is the one used.
        const int row = inmateByBookNo.value(bookNo, -1);
        if (row < 0)
            return {};
        const ReportTable &t = run.inmates;
        return inmateName(text(t.value(row, QStringLiteral("FNAME"))),
                          text(t.value(row, QStringLiteral("MNAME"))),
                          text(t.value(row, QStringLiteral("LNAME"))),
                          text(t.value(row, QStringLiteral("TITLE"))));
    }
    QString linkedStatus(const QString &bookNo) const
    {
        const int row = inmateByBookNo.value(bookNo, -1);
        return row < 0 ? QString() : status(run.inmates.value(row, QStringLiteral("NAMERELEAS")));
    }
    QString rowName(const ReportScope &s) const
    {
        return inmateName(
            text(s.value(QStringLiteral("FNAME"))), text(s.value(QStringLiteral("MNAME"))),
            text(s.value(QStringLiteral("LNAME"))), text(s.value(QStringLiteral("TITLE"))));
    }

    // The dorm of the heading: the run's, or for one entry that entry's own.
    QString headingDorm(const char *field, const QString &runValue) const
    {
        // For a single-record run the first master row's own dorm wins when it is not blank.
        // Otherwise the run's value is used, falling back to the first row's. Example: row dorm
        // "B2" and run dorm "A1" give "B2" for a single record and "A1" for a range report.
        const QString own
            = master.isEmpty() ? QString() : text(master.value(0, QLatin1String(field)));
        if (run.singleRecord && !own.isEmpty())
            return own;
        return runValue.isEmpty() ? own : runValue;
    }
};

using Data = std::shared_ptr<LayoutData>;

// Captures only the field name, so the value is read from whichever row the engine is on when it
// renders.
ReportText fieldText(const char *field)
{
    const QString name = QLatin1String(field);
    return [name](const ReportScope &s) {
        return text(s.value(name));
    };
}

ReportText fixedText(const QString &value)
{
    return [value](const ReportScope &) {
        return value;
    };
}

// A label and its value just after it; the label is never cut.
void addLabelValue(ReportBand &band, qreal x, qreal y, qreal labelWidth, const QString &label,
                   qreal valueWidth, ReportText value)
{
    // The label box grows to the measured text width plus 2 when the text is wider, and the value
    // starts 6 points after it. Example: a 28-point "Date:" box whose text measures 30 becomes 32
    // wide, so its value starts at x + 38.
    labelWidth = std::max(labelWidth, reportTextWidth(label, kLabel) + 2);
    band.elements.append(ReportElement::label(QRectF(x, y, labelWidth, kRow), label, kLabel));
    band.elements.append(ReportElement::field(QRectF(x + labelWidth + 6, y, valueWidth, kRow),
                                              std::move(value), kValue));
}

// A fixed month/day/year form independent of run.formats. Runs over all dates print "ALL" instead
// of a date.
QString rangeDate(const LogReportRun &run, const QDate &date)
{
    if (run.allDates)
        return QStringLiteral("ALL");
    return date.isValid() ? date.toString(QStringLiteral("MM/dd/yyyy")) : QString();
}

// Runs over all dates print no time next to "ALL".
QString rangeTime(const LogReportRun &run, const QTime &time)
{
    if (run.allDates || !time.isValid())
        return {};
    return time.toString(QStringLiteral("hh:mm"));
}

// Agency name, logos, title line and facility; returns the height used.
qreal addHeading(ReportBand &band, const LayoutData &d, const QString &title, ReportText facility)
{
    // The text column sits between the two logo boxes: 96 to 480, so 576 − 192 = 384 wide. The
    // return is the 56-point logo height, which is taller than the facility line ending at 52, so
    // callers start the next line at 58.
    const qreal inner = kWidth - 2 * 96;
    band.elements.append(ReportElement::picture(QRectF(0, 0, 84, 56), d.logo));
    band.elements.append(ReportElement::picture(QRectF(kWidth - 84, 0, 84, 56), d.logo));
    band.elements.append(ReportElement::label(QRectF(96, 0, inner, 18), d.run.agencyName.trimmed(),
                                              ReportFont{14, true}, Qt::AlignHCenter));
    band.elements.append(ReportElement::label(QRectF(96, 20, inner, 16), title,
                                              ReportFont{12, true}, Qt::AlignHCenter));
    band.elements.append(ReportElement::field(QRectF(96, 38, inner, 14), std::move(facility),
                                              ReportFont{10, false}, Qt::AlignHCenter));
    return 56;
}

// "For Dorm:" or "From Dorm:"/"To Dorm:", "From:"/"To:"; from y, returns the
// new y.
qreal addRangeLines(ReportBand &band, const LayoutData &d, qreal y, bool dates, ReportText dormCode,
                    ReportText dormDesc)
{
    const LogReportRun &run = d.run;
    // The range lines are indented to x = 150, under the centred heading.
    const qreal x = 150;
    // A dorm range prints its fixed start and end codes. A single dorm prints the code closures
    // given by the caller, so the watch layout can feed them per-row fields.
    if (run.dormRange) {
        addLabelValue(band, x, y, 64, QStringLiteral("From Dorm:"), 200, fixedText(run.dormStart));
        y += kRow;
        addLabelValue(band, x, y, 64, QStringLiteral("To Dorm:"), 200, fixedText(run.dormEnd));
        y += kRow;
    } else {
        addLabelValue(band, x, y, 64, QStringLiteral("For Dorm:"), 80, std::move(dormCode));
        band.elements.append(
            ReportElement::field(QRectF(x + 150, y, 200, kRow), std::move(dormDesc), kValue));
        y += kRow;
    }
    if (dates) {
        // The From and To lines have the same shape, so they are built in one loop: label at x,
        // date at x + 66, time at x + 138.
        const std::array<std::pair<QString, std::pair<QDate, QTime>>, 2> ends = {
            std::make_pair(QStringLiteral("From:"), std::make_pair(run.dateStart, run.timeStart)),
            std::make_pair(QStringLiteral("To:"), std::make_pair(run.dateEnd, run.timeEnd))};
        for (const auto &[label, moment] : ends) {
            band.elements.append(ReportElement::label(QRectF(x, y, 64, kRow), label, kLabel));
            band.elements.append(ReportElement::field(
                QRectF(x + 66, y, 70, kRow), fixedText(rangeDate(run, moment.first)), kValue));
            band.elements.append(ReportElement::field(
                QRectF(x + 138, y, 50, kRow), fixedText(rangeTime(run, moment.second)), kValue));
            y += kRow;
        }
    }
    return y;
}

// Each element's text is a string fixed when the layout is built, except the page counter.
ReportBand pageFooter(const Data &d)
{
    ReportBand band;
    band.name = QStringLiteral("PageFooter");
    band.height = 28;
    band.elements.append(ReportElement::line(QRectF(0, 4, kWidth, 0)));
    const QString printed = d->shortDateTime(d->run.printedOn.date(), d->run.printedOn.time());
    addLabelValue(band, 0, 10, 58, QStringLiteral("Printed On:"), 130, fixedText(printed));
    addLabelValue(band, 200, 10, 58, QStringLiteral("User Name:"), 150, fixedText(d->run.userName));
    band.elements.append(ReportElement::field(
        QRectF(kWidth - 140, 10, 140, kRow),
        [](const ReportScope &s) {
            // The page number and page count come from the scope at render time, so they reflect
            // the paginated output rather than anything known while building.
            return QStringLiteral("Page %1 of %2").arg(s.page).arg(s.pageCount);
        },
        kValue, Qt::AlignRight));
    return band;
}

// The inmate line of a link: booking number, name, an empty check box, status.
void addInmateLine(ReportBand &band, qreal y, ReportText bookNo, ReportText name, ReportText status)
{
    // With a 122-point label, the booking number starts at 20 + 122 + 6 = 148 and the name at 258.
    // The status follows the check box at 490.
    const qreal x = 20;
    addLabelValue(band, x, y, 122, QStringLiteral("Booking No/Inmate Name:"), 112,
                  std::move(bookNo));
    band.elements.append(
        ReportElement::field(QRectF(x + 238, y, 212, kRow), std::move(name), kValue));
    band.elements.append(ReportElement::checkBox(QRectF(x + 454, y, 10, kRow), {}));
    band.elements.append(
        ReportElement::field(QRectF(x + 470, y, 60, kRow), std::move(status), kValue));
}

// The linked inmates of an entry, one line per link.
std::shared_ptr<ReportSubBand> inmatesOfEntry(const Data &d)
{
    // A sub-band that prints, under one entry, every link row whose log number equals the entry's
    // JAILLOGNO. It does this through the linksByLogNo index instead of a separate query.
    auto sub = std::make_shared<ReportSubBand>();
    sub->detail.table = &d->run.links;
    const LayoutData *data = d.get();
    // The rows are indexes into run.links found by the current entry's key. An entry with no links
    // yields an empty list, so no inmate lines are printed for it.
    sub->detail.rows = [data](const ReportScope &s) {
        return data->linksByLogNo.value(key(s.value(QStringLiteral("JAILLOGNO"))));
    };
    sub->band.name = QStringLiteral("Inmate");
    sub->band.height = kRow + 2;
    auto bookNo = [](const ReportScope &s) {
        // The booking number comes from the sub-row (the link), not from the entry row; the name
        // and status are then looked up through inmateByBookNo.
        return text(s.subValue(QStringLiteral("BOOKNO")));
    };
    addInmateLine(
        sub->band, 1, bookNo,
        [data, bookNo](const ReportScope &s) { return data->linkedName(bookNo(s)); },
        [data, bookNo](const ReportScope &s) { return data->linkedStatus(bookNo(s)); });
    return sub;
}

// The detail band shows one entry as four rows. Its height follows from y: without the inmate
// line, y runs 4, 16, 28, 40, so the height is 40 + 12 + 4 = 56. With the inmate line it runs 18,
// 30, 42, 54, so the height is 70.
ReportBand entryBlock(const Data &d, const LayoutSpec &spec)
{
    const LayoutData *data = d.get();
    const bool occ = d->occurrence;
    ReportBand band;
    band.name = QStringLiteral("Entry");
    qreal y = 4;
    // Used only by rptJLDormDateByLogNo, whose master has no booking group, so each entry names
    // its inmate itself.
    if (spec.inmateInBlock) {
        addInmateLine(
            band, y, fieldText("BOOKNO"), [data](const ReportScope &s) { return data->rowName(s); },
            [](const ReportScope &s) {
                return LayoutData::status(s.value(QStringLiteral("NAMERELEAS")));
            });
        y += kRow + 2;
    }
    qreal x = 0;
    // Used only by layouts with no Date group. Without it, Time starts at x = 0; with it, Time
    // moves right by 96.
    if (spec.dateInBlock) {
        addLabelValue(band, x, y, 28, QStringLiteral("Date:"), 58,
                      [data](const ReportScope &s) { return data->shortDate(data->rowDate(s)); });
        x += 96;
    }
    addLabelValue(band, x, y, 28, QStringLiteral("Time:"), 56,
                  [data](const ReportScope &s) { return data->shortTime(data->rowTime(s)); });
    addLabelValue(band, 196, y, 52, QStringLiteral("Username:"), 120, fieldText("USERNAME"));
    addLabelValue(band, 380, y, 40, QStringLiteral("Officer:"), 146, fieldText("OFFICER"));
    y += kRow;
    // The moment not used for grouping is shown as the secondary one: occurrence layouts show the
    // entry date and time, and the others show the occurrence.
    if (occ) {
        addLabelValue(band, 0, y, 84, QStringLiteral("Entry Date/Time:"), 148,
                      [data](const ReportScope &s) {
                          return data->shortDateTime(dateOf(s.value(QStringLiteral("DATE"))),
                                                     timeOf(s.value(QStringLiteral("TIME"))));
                      });
    } else {
        addLabelValue(band, 0, y, 112, QStringLiteral("Occurrence Date/Time:"), 122,
                      [data](const ReportScope &s) {
                          const QVariant v = s.value(QStringLiteral("OccurrenceDateTime"));
                          return data->shortDateTime(dateOf(v), timeOf(v));
                      });
    }
    addLabelValue(band, 236, y, 108, QStringLiteral("Log Code/Description:"), 216,
                  [](const ReportScope &s) {
                      return joined(text(s.value(QStringLiteral("LOGCODE"))),
                                    text(s.value(QStringLiteral("CODEDESC"))));
                  });
    y += kRow;
    addLabelValue(band, 0, y, 70, QStringLiteral("Personnel No:"), 100, fieldText("PERNO"));
    band.elements.append(
        ReportElement::label(QRectF(196, y, 40, kRow), QStringLiteral("Priority"), kLabel));
    band.elements.append(
        ReportElement::checkBox(QRectF(240, y, 10, kRow), [](const ReportScope &s) {
            return flagOf(s.value(QStringLiteral("PRIORITY")));
        }));
    // Used only by rptJLDormDateByBookNo, which groups by booking and not by dorm, so the dorm is
    // shown per entry.
    if (spec.dormInBlock) {
        addLabelValue(band, 270, y, 118, QStringLiteral("Dorm Code/Description:"), 176,
                      [](const ReportScope &s) {
                          return joined(text(s.value(QStringLiteral("DOORMSCODE"))),
                                        text(s.value(QStringLiteral("DOORMSDESC"))));
                      });
    }
    y += kRow;
    band.elements.append(
        ReportElement::label(QRectF(0, y, 34, kRow), QStringLiteral("Entry:"), kLabel));
    band.elements.append(ReportElement::memo(
        QRectF(36, y, kWidth - 36, kRow),
        [](const ReportScope &s) {
            const QVariant v = s.value(QStringLiteral("LOGENTRY"));
            // Only a null LOGENTRY gets the placeholder text; an empty string prints as an empty
            // memo.
            return v.isNull() ? QStringLiteral("No entry is available.") : v.toString();
        },
        kValue));
    band.height = y + kRow + 4;
    return band;
}

// The band that shows a log number. With withInmates it carries the inmatesOfEntry sub-band, so
// the linked inmates print beneath the number.
ReportBand logNoBand(const Data &d, bool withInmates, const QString &name)
{
    ReportBand band;
    band.name = name;
    band.height = kRow + 4;
    addLabelValue(band, 0, 2, 64, QStringLiteral("Jail Log No:"), 120, fieldText("JAILLOGNO"));
    if (withInmates)
        band.sub = inmatesOfEntry(d);
    return band;
}

// Builds one grouping level. Each group breaks when its breakKey text changes between consecutive
// rows, so the master must already be ordered by the same fields.
ReportGroup groupOf(Level level, const Data &d, bool showInmates)
{
    const LayoutData *data = d.get();
    ReportGroup group;
    ReportBand header;
    header.height = kRow + 6;
    switch (level) {
    case Level::Dorm:
        group.name = QStringLiteral("Dorm");
        group.breakKey = fieldText("DOORMSCODE");
        addLabelValue(header, 0, 3, 30, QStringLiteral("Dorm:"), 400, [](const ReportScope &s) {
            return joined(text(s.value(QStringLiteral("DOORMSCODE"))),
                          text(s.value(QStringLiteral("DOORMSDESC"))));
        });
        break;
    case Level::LogCode:
        group.name = QStringLiteral("LogCode");
        group.breakKey = fieldText("LOGCODE");
        addLabelValue(header, 0, 3, 108, QStringLiteral("Log Code/Description:"), 400,
                      [](const ReportScope &s) {
                          return joined(text(s.value(QStringLiteral("LOGCODE"))),
                                        text(s.value(QStringLiteral("CODEDESC"))));
                      });
        break;
    case Level::Officer:
        group.name = QStringLiteral("Officer");
        group.breakKey = fieldText("OFFICER");
        addLabelValue(header, 0, 3, 40, QStringLiteral("Officer:"), 180, fieldText("OFFICER"));
        addLabelValue(header, 230, 3, 70, QStringLiteral("Personnel No:"), 90, fieldText("PERNO"));
        addLabelValue(header, 400, 3, 52, QStringLiteral("Username:"), 122, fieldText("USERNAME"));
        break;
    case Level::Date:
        group.name = QStringLiteral("Date");
        // The break key is the formatted short date, and the header shows that same text. Rows
        // break when the displayed date changes, and two rows with missing dates fall into one
        // blank group.
        group.breakKey = [data](const ReportScope &s) {
            return data->shortDate(data->rowDate(s));
        };
        addLabelValue(header, 0, 3, 28, QStringLiteral("Date:"), 120, group.breakKey);
        break;
    // Time only forces breaks for the inner log-number group and prints nothing itself, so it
    // returns before any header is added.
    case Level::Time:
        group.name = QStringLiteral("Time");
        group.breakKey = [data](const ReportScope &s) {
            return data->shortTime(data->rowTime(s));
        };
        return group;
    // The log number prints in a footer, after the entries of that number. Here showInmates
    // decides whether the linked inmates follow it.
    case Level::LogNoFooter:
        group.name = QStringLiteral("LogNo");
        group.breakKey = fieldText("JAILLOGNO");
        group.footers.append(logNoBand(d, showInmates, QStringLiteral("LogNoFooter")));
        return group;
    case Level::LogNoInmates:
        group.name = QStringLiteral("LogNo");
        group.breakKey = fieldText("JAILLOGNO");
        group.headers.append(logNoBand(d, true, QStringLiteral("LogNoHeader")));
        return group;
    case Level::LogNo:
        group.name = QStringLiteral("LogNo");
        group.breakKey = fieldText("JAILLOGNO");
        group.headers.append(logNoBand(d, false, QStringLiteral("LogNoHeader")));
        return group;
    // The two booking levels differ only in the name label: the linked form prints the name
    // without "Inmate Name:" in a wider field.
    case Level::BookNoLinked:
    case Level::BookNoInmate:
        group.name = QStringLiteral("BookNo");
        group.breakKey = fieldText("BOOKNO");
        addLabelValue(header, 0, 3, 46, QStringLiteral("Book No:"), 80, fieldText("BOOKNO"));
        if (level == Level::BookNoInmate) {
            addLabelValue(header, 140, 3, 64, QStringLiteral("Inmate Name:"), 260,
                          [data](const ReportScope &s) { return data->rowName(s); });
        } else {
            header.elements.append(ReportElement::field(
                QRectF(140, 3, 324, kRow),
                [data](const ReportScope &s) { return data->rowName(s); }, kValue));
        }
        header.elements.append(ReportElement::field(
            QRectF(480, 3, 96, kRow),
            [](const ReportScope &s) {
                return LayoutData::status(s.value(QStringLiteral("NAMERELEAS")));
            },
            kValue));
        break;
    }
    // Only the levels that break out of the switch reach here; the log-number and Time levels
    // return earlier with their own bands or none.
    header.name = group.name + QStringLiteral("Header");
    group.headers.append(header);
    return group;
}

// Entries joined to each link (and the link's inmate), in the links' order:
// the rows of the report by booking number.
ReportTable linkedEntries(const LayoutData &d)
{
    // Produces one row per pair of link and entry with the same log number. A link whose number
    // matches two entries gives two rows, and entries without any link are left out. Rows follow
    // the links' order, then each entry's order within run.entries.
    const LogReportRun &run = d.run;
    QStringList fields = run.entries.fields();
    const QStringList extra
        = {QStringLiteral("BOOKNO"),    QStringLiteral("MNINO"), QStringLiteral("LNAME"),
           QStringLiteral("FNAME"),     QStringLiteral("MNAME"), QStringLiteral("TITLE"),
           QStringLiteral("NAMERELEAS")};
    // Only inmate fields that run.entries lacks are appended. A field the entries already have
    // keeps the entry's value in the loop below.
    for (const QString &f : extra) {
        if (run.entries.column(f) < 0)
            fields.append(f);
    }
    // Indexes entries by trimmed JAILLOGNO. It is matched against the links' JAILOGNO column,
    // which is the column name the links table uses here and in makeData.
    QHash<QString, QList<int>> entriesByLogNo;
    for (int r = 0; r < run.entries.rowCount(); ++r)
        entriesByLogNo[key(run.entries.value(r, QStringLiteral("JAILLOGNO")))].append(r);
    ReportTable table(fields, {});
    const int entryColumns = int(run.entries.fields().size());
    for (int l = 0; l < run.links.rowCount(); ++l) {
        const QString bookNo = key(run.links.value(l, QStringLiteral("BOOKNO")));
        const int inmate = d.inmateByBookNo.value(bookNo, -1);
        for (const int e :
             entriesByLogNo.value(key(run.links.value(l, QStringLiteral("JAILOGNO"))))) {
            QVariantList values;
            values.reserve(fields.size());
            for (int c = 0; c < entryColumns; ++c)
                values.append(run.entries.value(e, c));
            // The appended BOOKNO and MNINO come from the link itself. The name and status fields
            // come from the inmate row for that booking, or are null when the booking is not in
            // run.inmates.
            for (int c = entryColumns; c < fields.size(); ++c) {
                const QString &f = fields.at(c);
                if (f == QLatin1String("BOOKNO") || f == QLatin1String("MNINO"))
                    values.append(run.links.value(l, f));
                else
                    values.append(inmate < 0 ? QVariant() : run.inmates.value(inmate, f));
            }
            table.appendRow(std::move(values));
        }
    }
    return table;
}

// Copies the run so the definition does not depend on the caller's object. The logo is decoded as
// JPEG only when bytes are present; a failed decode leaves a null image.
Data makeData(const LogReportRun &run, const QString &ownTitle)
{
    auto d = std::make_shared<LayoutData>();
    d->run = run;
    d->title = run.title.isEmpty() ? ownTitle : run.title;
    if (!run.agencyLogo.isEmpty())
        d->logo = QImage::fromData(run.agencyLogo, "JPEG");
    for (int r = 0; r < run.links.rowCount(); ++r)
        d->linksByLogNo[key(run.links.value(r, QStringLiteral("JAILOGNO")))].append(r);
    // QHash::insert replaces, so a booking number repeated in run.inmates maps to its last row.
    for (int r = 0; r < run.inmates.rowCount(); ++r)
        d->inmateByBookNo.insert(key(run.inmates.value(r, QStringLiteral("BOOKNO"))), r);
    return d;
}

// Builds an entry-based layout from a spec. Groups are appended in the spec's order, outermost
// first, and the entry block is the detail band.
ReportDefinition logLayout(const LogReportRun &run, const LayoutSpec &spec, bool occurrence)
{
    Data d = makeData(run, QLatin1String(spec.ownTitle));
    d->occurrence = occurrence;
    // The master is stored in the shared data so that the def.table pointer below stays valid
    // while keepAlive holds d.
    d->master = spec.master == Master::Links ? linkedEntries(*d) : run.entries;
    const LayoutData *data = d.get();

    ReportDefinition def;
    def.name = run.layout;
    def.table = &d->master;
    // keepAlive owns the LayoutData that def.table and every closure capturing data point into.
    // Dropping it would leave those pointers dangling.
    def.keepAlive = d;

    def.title.name = QStringLiteral("Title");
    addHeading(def.title, *d, d->title, [data](const ReportScope &) {
        // When the run has no facility, the first master row's FACILITY is used. With no rows the
        // facility prints blank.
        return data->run.facility.isEmpty() && !data->master.isEmpty()
                   ? text(data->master.value(0, QStringLiteral("FACILITY")))
                   : data->run.facility;
    });
    // Resolved once at build time and shared by the title and the page header.
    const QString dormCode = d->headingDorm("DOORMSCODE", run.dormCode);
    const QString dormDesc = d->headingDorm("DOORMSDESC", run.dormDesc);
    // Starts just below the 56-point heading. A single-record run prints only the dorm line,
    // without From and To.
    qreal y = addRangeLines(def.title, *d, 58, !run.singleRecord, fixedText(dormCode),
                            fixedText(dormDesc));
    if (occurrence) {
        def.title.elements.append(ReportElement::label(
            QRectF(96, y, kWidth - 192, kRow),
            QStringLiteral("Grouped By Occurrence Date and Time"), kLabel, Qt::AlignHCenter));
        y += kRow;
    }
    // The title's height is set after its contents so the closing rule at y + 3 fits inside it.
    def.title.elements.append(ReportElement::line(QRectF(0, y + 3, kWidth, 0)));
    def.title.height = y + 6;

    def.pageHeader.name = QStringLiteral("PageHeader");
    def.pageHeader.elements.append(ReportElement::label(QRectF(96, 0, kWidth - 192, 16), d->title,
                                                        ReportFont{12, true}, Qt::AlignHCenter));
    // With a dorm range no single dorm exists, so the page header leaves out "For Dorm:".
    if (!run.dormRange) {
        addLabelValue(def.pageHeader, kWidth - 150, 2, 50, QStringLiteral("For Dorm:"), 96,
                      fixedText(dormCode));
    }
    def.pageHeader.elements.append(ReportElement::line(QRectF(0, 19, kWidth, 0)));
    def.pageHeader.height = 22;

    // Links and InmateEntries layouts always show linked inmates. Only plain entry layouts follow
    // the run's choice.
    const bool showInmates = run.showInmates || spec.master != Master::Entries;
    for (int i = 0; i < spec.levelCount; ++i)
        def.groups.append(groupOf(spec.levels[i], d, showInmates));
    def.detail = entryBlock(d, spec);
    def.pageFooter = pageFooter(d);
    return def;
}

// The watch layout walks run.entries directly. It reads mixed-case field names such as Facility,
// DormCode and CellNo, which differ from the entry layouts' upper-case names.
ReportDefinition watchLayout(const LogReportRun &run)
{
    Data d = makeData(run, QStringLiteral("Jail Watch/Confinement Log Report"));
    d->master = run.entries;
    const LayoutData *data = d.get();

    ReportDefinition def;
    def.name = run.layout;
    def.table = &d->master;
    def.keepAlive = d;

    ReportGroup watch;
    watch.name = QStringLiteral("Watch");
    // Each watch, identified by UniqueKey, starts a new page with its own heading; each cell
    // change within it starts another page.
    watch.breakKey = fieldText("UniqueKey");
    watch.newPage = true;
    ReportBand heading;
    heading.name = QStringLiteral("WatchHeader");
    addHeading(heading, *d, d->title, fieldText("Facility"));
    // A copy with dormRange cleared makes addRangeLines print the "For Dorm:" form, fed from each
    // row's DormCode and DormDesc. The dates still come from the run.
    LogReportRun single = run;
    single.dormRange = false;
    LayoutData forLines;
    forLines.run = single;
    const qreal y
        = addRangeLines(heading, forLines, 58, true, fieldText("DormCode"), fieldText("DormDesc"));
    heading.elements.append(ReportElement::line(QRectF(0, y + 3, kWidth, 0)));
    heading.height = y + 6;
    watch.headers.append(heading);

    ReportGroup cell;
    cell.name = QStringLiteral("Cell");
    cell.breakKey = fieldText("CellNo");
    cell.newPage = true;
    ReportBand inmate;
    inmate.name = QStringLiteral("CellHeader");
    // Builds a closure showing the date and time of one date-time field, using the run's short
    // formats.
    auto moment = [data](const char *field) -> ReportText {
        const QString name = QLatin1String(field);
        return [data, name](const ReportScope &s) {
            const QVariant v = s.value(name);
            return data->shortDateTime(dateOf(v), timeOf(v));
        };
    };
    qreal iy = 4;
    addLabelValue(inmate, 0, iy, 40, QStringLiteral("Inmate:"), 300,
                  [data](const ReportScope &s) { return data->rowName(s); });
    addLabelValue(inmate, 380, iy, 26, QStringLiteral("Cell:"), 168, fieldText("CellNo"));
    iy += kRow;
    addLabelValue(inmate, 0, iy, 124, QStringLiteral("Confinement/Watch Type:"), 420,
                  fieldText("WatchDesc"));
    iy += kRow;
    addLabelValue(inmate, 0, iy, 204, QStringLiteral("Initial Date/Time of Confinement/Watch:"),
                  200, moment("WatchStart"));
    iy += kRow;
    addLabelValue(inmate, 0, iy, 210, QStringLiteral("Release Date/Time of Confinement/Watch:"),
                  200, moment("WatchEnd"));
    iy += kRow + 6;
    const std::array<std::pair<qreal, const char *>, 5> heads
        = {std::make_pair(0.0, "Entry Date/Time"), std::make_pair(114.0, "Occurrence Date/Time"),
           std::make_pair(228.0, "Log Description"), std::make_pair(342.0, "Condition/Attitude"),
           std::make_pair(476.0, "Officer")};
    // Each column title's width runs to the next title's start minus 4. "Entry Date/Time" gets 114
    // − 0 − 4 = 110, and "Officer" runs to kWidth for 576 − 476 − 4 = 96.
    for (std::size_t i = 0; i < heads.size(); ++i) {
        const qreal right = i + 1 < heads.size() ? heads[i + 1].first : kWidth;
        inmate.elements.append(
            ReportElement::label(QRectF(heads[i].first, iy, right - heads[i].first - 4, kRow),
                                 QLatin1String(heads[i].second), ReportFont{8, true}));
    }
    iy += kRow;
    inmate.elements.append(ReportElement::line(QRectF(0, iy + 1, kWidth, 0)));
    inmate.height = iy + 3;
    cell.headers.append(inmate);

    def.groups = {watch, cell};

    ReportBand &entry = def.detail;
    entry.name = QStringLiteral("Entry");
    // A watch without entries prints its headings alone.
    entry.visible = [](const ReportScope &s) {
        return !s.value(QStringLiteral("DATE")).isNull()
               || !s.value(QStringLiteral("JailLogNo")).isNull();
    };
    entry.elements.append(ReportElement::field(
        QRectF(0, 3, 110, kRow),
        [data](const ReportScope &s) {
            return data->shortDateTime(dateOf(s.value(QStringLiteral("DATE"))),
                                       timeOf(s.value(QStringLiteral("TIME"))));
        },
        kValue));
    entry.elements.append(
        ReportElement::field(QRectF(114, 3, 110, kRow), moment("OccurrenceDateTime"), kValue));
    entry.elements.append(
        ReportElement::field(QRectF(228, 3, 110, kRow), fieldText("CodeDesc"), kValue));
    entry.elements.append(
        ReportElement::field(QRectF(342, 3, 130, kRow), fieldText("ConditionDesc"), kValue));
    entry.elements.append(
        ReportElement::field(QRectF(476, 3, 100, kRow), fieldText("Officer"), kValue));
    entry.elements.append(
        ReportElement::label(QRectF(0, 3 + kRow, 34, kRow), QStringLiteral("Entry:"), kLabel));
    entry.elements.append(ReportElement::memo(
        QRectF(36, 3 + kRow, kWidth - 36, kRow),
        [](const ReportScope &s) {
            const QVariant v = s.value(QStringLiteral("LogEntry"));
            return v.isNull() ? QStringLiteral("No entry is available.") : v.toString();
        },
        kValue));
    // One line of columns plus one memo line: 3 + 24 + 4 = 31 points.
    entry.height = 3 + 2 * kRow + 4;

    def.pageFooter = pageFooter(d);
    return def;
}

} // namespace

ReportDefinition logReportDefinition(const LogReportRun &run)
{
    // The watch layout is checked first because it has no spec in kLayouts.
    if (run.layout == kWatchLayout)
        return watchLayout(run);
    bool occurrence = false;
    const LayoutSpec *spec = findSpec(run.layout, &occurrence);
    if (!spec)
        throw EQvError(QStringLiteral("Report not defined."));
    return logLayout(run, *spec, occurrence);
}

// Lists each layout followed by its "Occ" twin, then the watch layout last: 10 specs give 21
// names.
QStringList logReportLayoutNames()
{
    QStringList names;
    for (const LayoutSpec &spec : kLayouts) {
        names << QLatin1String(spec.name) << QLatin1String(spec.name) + kOccSuffix;
    }
    names << kWatchLayout;
    return names;
}

// An "Occ" name gets the same title as its plain twin. An unknown name gives an empty string
// instead of throwing.
QString logReportOwnTitle(const QString &layout)
{
    if (layout == kWatchLayout)
        return QStringLiteral("Jail Watch/Confinement Log Report");
    bool occurrence = false;
    const LayoutSpec *spec = findSpec(layout, &occurrence);
    return spec ? QLatin1String(spec->ownTitle) : QString();
}
