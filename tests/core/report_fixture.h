/*
 * Builds report inputs and reads written PDFs back for the report tests. Entry, Inmate and
 * booking/log pairs become ReportTable rows whose column names match what the layouts read.
 * baseRun gives a run with a fixed agency, dorm, date range, print moment and US formats, which
 * each test then adjusts. The poppler helpers run pdftotext or pdfimages on a file and turn the
 * output into text, pages or word boxes. firstMissingInOrder checks that expected pieces appear in
 * sequence in that text.
 */
#pragma once

#include "core/reports/logreportrun.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace reportfixture {

// One log entry as the entry statements read it.
struct Entry
{
    QString logNo;
    QDate date;
    QTime time;
    // These defaults make every entry a plain head count in A-POD, so a test changes only the
    // fields it checks.
    QString logCode = QStringLiteral("CNT");
    QString codeDesc = QStringLiteral("Head Count");
    QString officer = QStringLiteral("SGT. ALVAREZ");
    // A QVariant so a test can pass a null narrative, which the layouts print as "No entry is
    // available.".
    QVariant logEntry = QStringLiteral("All inmates present.");
    QString dorm = QStringLiteral("A-POD");
    // While left invalid, entryValues builds the occurrence from date and time. Set it to make the
    // occurrence differ from the moment the entry was written.
    QDateTime occurrence;
    bool priority = false;
};

// Only number, date and time vary; every other field keeps the struct defaults.
inline Entry entry(const QString &logNo, const QDate &date, const QTime &time)
{
    Entry e;
    e.logNo = logNo;
    e.date = date;
    e.time = time;
    return e;
}

// Column names in the same order in which entryValues fills each row. Both lists must keep the
// same length and order, or values land under the wrong column.
inline QStringList entryFields()
{
    return {QStringLiteral("DOORMSCODE"),
            QStringLiteral("DOORMSDESC"),
            QStringLiteral("USERNAME"),
            QStringLiteral("PERNO"),
            QStringLiteral("LOGCODE"),
            QStringLiteral("CODEDESC"),
            QStringLiteral("OccurrenceDateTime"),
            QStringLiteral("TIME"),
            QStringLiteral("DATE"),
            QStringLiteral("PRIORITY"),
            QStringLiteral("JAILLOGNO"),
            QStringLiteral("LOGENTRY"),
            QStringLiteral("OFFICER"),
            QStringLiteral("FACILITY")};
}

// Builds one row for entries(). The dorm description, user name, personnel number and facility are
// the same on every row.
inline QVariantList entryValues(const Entry &e)
{
    // Dates at midnight, times on the day the database keeps them on.
    const QDateTime occurrence = e.occurrence.isValid() ? e.occurrence : QDateTime(e.date, e.time);
    // For example, date 3/1/2024 with time 8:05 gives an occurrence of 3/1/2024 8:05, printed as
    // "3/1/2024 8:05 AM" in the first PDF test.
    return {e.dorm,
            QStringLiteral("Alpha Pod"),
            QStringLiteral("jdoe"),
            QStringLiteral("4471"),
            e.logCode,
            e.codeDesc,
            occurrence,
            QDateTime(QDate(1899, 12, 30), e.time),
            QDateTime(e.date, QTime(0, 0)),
            e.priority,
            e.logNo,
            e.logEntry,
            e.officer,
            QStringLiteral("MAIN JAIL")};
}

// Rows keep the list's order. An empty list gives a table with its columns and no rows.
inline ReportTable entries(const QList<Entry> &list)
{
    ReportTable table(entryFields(), {});
    for (const Entry &e : list)
        table.appendRow(entryValues(e));
    return table;
}

// Each pair links one booking to one log number, and a booking may appear with several log
// numbers. MNINO is made from the booking, so B-7 gives MB-7.
inline ReportTable links(const QList<std::pair<QString, QString>> &bookAndLogNo)
{
    ReportTable table(
        {QStringLiteral("BOOKNO"), QStringLiteral("MNINO"), QStringLiteral("JAILOGNO")}, {});
    for (const auto &[book, logNo] : bookAndLogNo)
        table.appendRow({book, QStringLiteral("M") + book, logNo});
    return table;
}

struct Inmate
{
    QString bookNo;
    QString last;
    QString first;
    QString middle;
    bool released = false;
};

inline ReportTable inmates(const QList<Inmate> &list)
{
    ReportTable table({QStringLiteral("BOOKNO"), QStringLiteral("TVRAID"), QStringLiteral("LNAME"),
                       QStringLiteral("FNAME"), QStringLiteral("MNAME"), QStringLiteral("TITLE"),
                       QStringLiteral("NAMERELEAS")},
                      {});
    // TVRAID and TITLE stay empty. released goes to NAMERELEAS, which the reports print as
    // Inactive when true and Active when false.
    for (const Inmate &i : list)
        table.appendRow({i.bookNo, QString(), i.last, i.first, i.middle, QString(), i.released});
    return table;
}

// The range runs from midnight on 3/1/2024 to the last millisecond of 3/2/2024. The formats print
// dates as M/d/yyyy and times as h:mm AP, so 8:05 in the morning reads 8:05 AM.
inline LogReportRun baseRun(const QString &layout)
{
    LogReportRun run;
    run.layout = layout;
    run.agencyName = QStringLiteral("  Harbor County Sheriff  ");
    run.facility = QStringLiteral("MAIN JAIL");
    run.dormCode = QStringLiteral("A-POD");
    run.dormDesc = QStringLiteral("Alpha Pod");
    run.dateStart = QDate(2024, 3, 1);
    run.timeStart = QTime(0, 0);
    run.dateEnd = QDate(2024, 3, 2);
    run.timeEnd = QTime(23, 59, 59, 999);
    run.userName = QStringLiteral("jdoe");
    run.printedOn = QDateTime(QDate(2024, 3, 3), QTime(8, 15));
    run.formats = TDateTimeFormats(QLocale(QLocale::English, QLocale::UnitedStates),
                                   TFormatSettings{QStringLiteral("M/d/yyyy"), QString(),
                                                   QStringLiteral("h:mm AP"), QString()});
    return run;
}

inline QByteArray jpegLogo()
{
    // A 64 by 48 picture of one colour, encoded as JPEG into memory, so the logo loads as a real
    // picture.
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(QColor(20, 60, 140));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

// Output of a poppler tool on a file.
inline QString poppler(const QString &tool, const QStringList &args)
{
    QProcess process;
    process.start(tool, args);
    // Waits up to 60 seconds. A timeout, a failed start or a non-zero exit records a non-fatal
    // test failure with the tool's error output and returns an empty string, so later checks on
    // the text fail as well.
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        ADD_FAILURE() << tool.toStdString()
                      << " failed: " << process.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The text line by line as it lies on the page, left to right.
inline QString pdfText(const QString &pdf)
{
    return poppler(QStringLiteral("pdftotext"),
                   {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf,
                    QStringLiteral("-")});
}

// Pages as pdftotext separates them.
inline QStringList pdfPages(const QString &pdf)
{
    // pdftotext ends every page with a form feed, so the split leaves an empty last piece, which
    // is dropped here.
    QStringList pages = pdfText(pdf).split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// Where `expected` occur in `text` one after the other; the first missing
// one, or an empty string when all are there in order.
inline QString firstMissingInOrder(const QString &text, const QStringList &expected)
{
    // Each search starts after the end of the previous match, so a repeated piece must occur
    // again. In "A B A", {"B","A"} passes, while {"A","A","A"} returns "A".
    qsizetype at = 0;
    for (const QString &e : expected) {
        const qsizetype found = text.indexOf(e, at);
        if (found < 0)
            return e;
        at = found + e.size();
    }
    return {};
}

// Coordinates in points as pdftotext reports them, measured from the top-left of the page; page
// counts from 1.
struct WordBox
{
    QString word;
    double xMin, yMin, xMax, yMax;
    int page;
};

// Every word's box in points, from pdftotext -bbox.
inline QList<WordBox> wordBoxes(const QString &pdf)
{
    const QString html
        = poppler(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-enc"),
                                                QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    static const QRegularExpression page(QStringLiteral("<page "));
    static const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">"
        "([^<]*)</word>"));
    QList<WordBox> boxes;
    int pageNo = 0;
    // Splitting on the page tag leaves the document head before the first page, so the loop starts
    // at piece 1, which is also that page's number. Word text is kept exactly as it appears in the
    // output.
    const QStringList pages = html.split(page);
    for (int p = 1; p < pages.size(); ++p) {
        pageNo = p;
        auto it = word.globalMatch(pages.at(p));
        while (it.hasNext()) {
            const auto m = it.next();
            boxes.append({m.captured(5), m.captured(1).toDouble(), m.captured(2).toDouble(),
                          m.captured(3).toDouble(), m.captured(4).toDouble(), pageNo});
        }
    }
    return boxes;
}

} // namespace reportfixture
