/*
 * Writes log reports to PDF through PdfReportOutput and reads them back with poppler. The tests
 * check the words and their order, page counts, where words lie and which images are embedded.
 * Each run builder here assembles its tables from report_fixture.h, and the ReportPdf fixture
 * writes the result and expects prepare to succeed before present. Further tests cover an unknown
 * layout, paths that cannot be written, and cancellation through the progress callback, which must
 * leave an earlier file untouched.
 */
#include "report_fixture.h"

#include "core/reports/logreportlayouts.h"
#include "core/reports/pdfreportoutput.h"
#include "db/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

// The layouts written to PDF and read back with poppler: the words and their
// order, the page count, where the words lie. No pixels compared.
namespace {

using namespace reportfixture;

class ReportPdf : public testing::Test
{
protected:
    // Expects prepare to succeed and the file to exist after present, and returns the path for
    // reading back. With JL_REPORT_KEEP set, tests that use the default name overwrite each
    // other's file in that folder.
    QString write(const LogReportRun &run, const QString &name = QStringLiteral("r.pdf"))
    {
        // JL_REPORT_KEEP names a folder to keep the PDFs in, for a look.
        const QString keep = qEnvironmentVariable("JL_REPORT_KEEP");
        const QString path = keep.isEmpty() ? m_dir.filePath(name) : keep + '/' + name;
        PdfReportOutput output(path);
        EXPECT_TRUE(output.prepare(run));
        output.present();
        EXPECT_TRUE(QFileInfo::exists(path));
        return path;
    }

    // A fresh folder for each test, removed with its files when the test ends.
    QTemporaryDir m_dir;
};

// The same day as baseRun's dateStart, so entries on it and on the next day fall inside the range.
const QDate kDay(2024, 3, 1);

// Three entries under two codes. CNT has LOG-101 and LOG-102 on 3/1, and MED has LOG-103 on 3/2.
// LOG-102 also checks the null narrative and the priority flag.
QList<Entry> twoCodes()
{
    Entry a = entry(QStringLiteral("LOG-101"), kDay, QTime(8, 5));
    Entry b = entry(QStringLiteral("LOG-102"), kDay, QTime(9, 40));
    b.logEntry = QVariant(); // null narrative
    b.priority = true;
    Entry c = entry(QStringLiteral("LOG-103"), kDay.addDays(1), QTime(7, 0));
    c.logCode = QStringLiteral("MED");
    c.codeDesc = QStringLiteral("Medical Call");
    c.logEntry = QStringLiteral("Nurse called to cell 12.");
    return {a, b, c};
}

// B-7 and B-9 both link to LOG-101, and B-9 also links to LOG-103, while LOG-102 has no link. B-9
// is released and has no middle name, so it prints as "DOE, JANE" with Inactive.
LogReportRun byCodeWithInmates()
{
    LogReportRun run = baseRun(QStringLiteral("rptJailLogCode"));
    run.title = QStringLiteral("Supervisor Jail Log Report By Code With Linked Inmates");
    run.showInmates = true;
    run.entries = entries(twoCodes());
    run.links = links({{QStringLiteral("B-7"), QStringLiteral("LOG-101")},
                       {QStringLiteral("B-9"), QStringLiteral("LOG-101")},
                       {QStringLiteral("B-9"), QStringLiteral("LOG-103")}});
    run.inmates = inmates(
        {{QStringLiteral("B-7"), QStringLiteral("SMITH"), QStringLiteral("JOHN"),
          QStringLiteral("Q"), false},
         {QStringLiteral("B-9"), QStringLiteral("DOE"), QStringLiteral("JANE"), QString(), true}});
    return run;
}

TEST_F(ReportPdf, ActivityReportByCodeReadsInOrder)
{
    const QString pdf = write(byCodeWithInmates(), QStringLiteral("bycode.pdf"));
    const QStringList pages = pdfPages(pdf);
    // All three entries fit on one page. The expected list follows the page from header through
    // each group to the footer, so anything out of place shows up as the first missing piece.
    ASSERT_EQ(pages.size(), 1);
    const QString text = pages.first();
    const QStringList expected = {"Harbor County Sheriff",
                                  "Supervisor Jail Log Report By Code With Linked Inmates",
                                  "MAIN JAIL",
                                  "For Dorm:",
                                  "A-POD",
                                  "Alpha Pod",
                                  "From:",
                                  "03/01/2024",
                                  "00:00",
                                  "To:",
                                  "03/02/2024",
                                  "23:59",
                                  "Log Code/Description:",
                                  "CNT Head Count",
                                  "Date:",
                                  "3/1/2024",
                                  "Time:",
                                  "8:05 AM",
                                  "Username:",
                                  "jdoe",
                                  "Officer:",
                                  "SGT. ALVAREZ",
                                  "Occurrence Date/Time:",
                                  "3/1/2024 8:05 AM",
                                  "Personnel No:",
                                  "4471",
                                  "Priority",
                                  "Entry:",
                                  "All inmates present.",
                                  "Jail Log No:",
                                  "LOG-101",
                                  "Booking No/Inmate Name:",
                                  "B-7",
                                  "SMITH, JOHN Q",
                                  "Active",
                                  "Booking No/Inmate Name:",
                                  "B-9",
                                  "DOE, JANE",
                                  "Inactive",
                                  "Time:",
                                  "9:40 AM",
                                  "No entry is available.",
                                  "LOG-102",
                                  "Log Code/Description:",
                                  "MED Medical Call",
                                  "Date:",
                                  "3/2/2024",
                                  "Nurse called to cell 12.",
                                  "LOG-103",
                                  "B-9",
                                  "DOE, JANE",
                                  "Inactive",
                                  "Printed On:",
                                  "3/3/2024 8:15 AM",
                                  "User Name:",
                                  "jdoe",
                                  "Page 1 of 1"};
    EXPECT_EQ(firstMissingInOrder(text, expected), QString()) << text.toStdString();
    // The entry layouts show no "Grouped By" line and no second title for LOG-102's inmates.
    EXPECT_FALSE(text.contains(QStringLiteral("Grouped By Occurrence Date and Time")));
    // Two lines for LOG-101's inmates plus one for LOG-103's.
    EXPECT_EQ(text.count(QStringLiteral("Booking No/Inmate Name:")), 3);
}

TEST_F(ReportPdf, InmatesStayHiddenUnlessAsked)
{
    LogReportRun run = byCodeWithInmates();
    run.showInmates = false;
    // The links and inmates are still set, so the showInmates flag alone is what hides the booking
    // lines.
    const QString text = pdfText(write(run));
    EXPECT_TRUE(text.contains(QStringLiteral("Jail Log No:")));
    EXPECT_FALSE(text.contains(QStringLiteral("Booking No/Inmate Name:")));
}

TEST_F(ReportPdf, OccurrenceTwinGroupsOnTheOccurrenceAndShowsTheEntryMoment)
{
    LogReportRun run = baseRun(QStringLiteral("rptJailLogDateOcc"));
    Entry late = entry(QStringLiteral("LOG-200"), kDay.addDays(1), QTime(6, 30));
    // The Occ layout groups by this moment, so the group reads 3/1/2024 10:10 PM, while the entry
    // moment prints under Entry Date/Time.
    late.occurrence = QDateTime(kDay, QTime(22, 10)); // written the morning after
    run.entries = entries({late});
    const QString text = pdfText(write(run));
    const QStringList expected = {"Jail Log Report By Date",
                                  "Grouped By Occurrence Date and Time",
                                  "Date:",
                                  "3/1/2024",
                                  "Time:",
                                  "10:10 PM",
                                  "Entry Date/Time:",
                                  "3/2/2024 6:30 AM",
                                  "LOG-200"};
    EXPECT_EQ(firstMissingInOrder(text, expected), QString()) << text.toStdString();
    // The Occ layout prints Entry Date/Time in place of this label.
    EXPECT_FALSE(text.contains(QStringLiteral("Occurrence Date/Time:")));
}

TEST_F(ReportPdf, SingleEntryPrintsItsOwnDormAndNoRange)
{
    LogReportRun run = baseRun(QStringLiteral("rptJailLogDate"));
    // With singleRecord set, the dorm header comes from the entry (B-POD), not from the run's
    // A-POD, and the date range is left out.
    run.singleRecord = true;
    run.title = QStringLiteral("Log Report");
    Entry e = entry(QStringLiteral("LOG-300"), kDay, QTime(12, 0));
    e.dorm = QStringLiteral("B-POD");
    run.entries = entries({e});
    const QString text = pdfText(write(run, QStringLiteral("single.pdf")));
    EXPECT_EQ(firstMissingInOrder(text, {"Log Report", "For Dorm:", "B-POD", "Date:", "LOG-300"}),
              QString())
        << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("From:")));
    EXPECT_FALSE(text.contains(QStringLiteral("To:")));
}

// Rows with entry and inmate columns: every layout can read them.
LogReportRun everyLayoutRun(const QString &layout)
{
    // Starting from the by-code run keeps its links and inmates tables set. The title is cleared,
    // so the expected first line is the layout's own title.
    LogReportRun run = byCodeWithInmates();
    run.layout = layout;
    run.title.clear();
    QStringList fields = entryFields();
    fields << "BOOKNO"
           << "MNINO"
           << "LNAME"
           << "FNAME"
           << "MNAME"
           << "TITLE"
           << "NAMERELEAS"
           << "OccurrenceTime";
    ReportTable rows(fields, {});
    for (const Entry &e : twoCodes()) {
        QVariantList values = entryValues(e);
        // Every row carries booking B-7 for SMITH JOHN Q, not released. OccurrenceTime holds the
        // entry time on the same date as TIME.
        values << "B-7"
               << "M1"
               << "SMITH"
               << "JOHN"
               << "Q"
               << "" << false << QDateTime(QDate(1899, 12, 30), e.time);
        rows.appendRow(values);
    }
    // Only the dorm layouts by log number and by book number read these joined rows. Every other
    // layout keeps the three plain entries.
    if (layout.startsWith(QLatin1String("rptJLDormDateByLogNo"))
        || layout.startsWith(QLatin1String("rptJLDormDateByBookNo")))
        run.entries = rows;
    // The dorm layouts print a From Dorm/To Dorm range from A-POD to C-POD, the others "For Dorm:
    // A-POD".
    run.dormRange = layout.startsWith(QLatin1String("rptJLDormDate"));
    run.dormStart = QStringLiteral("A-POD");
    run.dormEnd = QStringLiteral("C-POD");
    return run;
}

TEST_F(ReportPdf, EveryLayoutPrintsItsGroupsAndTitle)
{
    struct Case
    {
        const char *layout;
        QStringList expected; // in order, after the title band
    };
    const QStringList block = {"Time:", "Username:", "Officer:"};
    const QStringList inmateLine = {"Booking No/Inmate Name:", "B-7", "SMITH, JOHN Q", "Active"};
    // Ten base layouts, each run plain and with the Occ suffix: twenty reports in all.
    const Case cases[] = {
        {"rptJailLogDate", QStringList{"Date:", "3/1/2024"} + block + QStringList{"Jail Log No:"}},
        {"rptJailLogCode", QStringList{"Log Code/Description:", "CNT Head Count", "Date:"} + block},
        {"rptByOfficer", QStringList{"Officer:", "SGT. ALVAREZ", "Personnel No:", "4471",
                                     "Username:", "jdoe", "Date:"}
                             + block},
        {"rptByLogNo",
         QStringList{"Jail Log No:", "LOG-101"} + inmateLine + QStringList{"Date:"} + block},
        {"rptJLDormDateByDate", QStringList{"Dorm:", "A-POD Alpha Pod", "Date:"} + block},
        {"rptJLDormDateByLogCode", QStringList{"Dorm:", "Log Code/Description:", "Date:"} + block},
        {"rptJLDormDateByOfficer", QStringList{"Dorm:", "Officer:", "Date:"} + block},
        {"rptByBookNo", QStringList{"Book No:", "B-7", "SMITH, JOHN Q", "Active",
                                    "Jail Log No:", "LOG-101", "Date:"}
                            + block},
        {"rptJLDormDateByLogNo", QStringList{"Dorm:", "Jail Log No:", "LOG-101"} + inmateLine
                                     + QStringList{"Date:"} + block},
        {"rptJLDormDateByBookNo", QStringList{"Book No:", "B-7", "Inmate Name:", "SMITH, JOHN Q",
                                              "Active", "Jail Log No:", "Date:"}
                                      + block
                                      + QStringList{"Dorm Code/Description:", "A-POD Alpha Pod"}},
    };
    for (const Case &c : cases) {
        for (const bool occ : {false, true}) {
            const QString layout = QLatin1String(c.layout) + (occ ? "Occ" : "");
            SCOPED_TRACE(layout.toStdString());
            const LogReportRun run = everyLayoutRun(layout);
            const QString text = pdfText(write(run, layout + QStringLiteral(".pdf")));
            // Expected pieces in page order: title, dorm header, the Occ grouping line, the
            // layout's own groups, then the entry block and footer.
            QStringList expected = {logReportOwnTitle(layout)};
            expected << (run.dormRange ? QStringList{"From Dorm:", "A-POD", "To Dorm:", "C-POD"}
                                       : QStringList{"For Dorm:", "A-POD"});
            if (occ)
                expected << "Grouped By Occurrence Date and Time";
            expected += c.expected;
            // The Occ twins show Entry Date/Time where the plain layouts show Occurrence
            // Date/Time.
            expected << (occ ? "Entry Date/Time:" : "Occurrence Date/Time:") << "Entry:"
                     << "Page 1 of 1";
            EXPECT_EQ(firstMissingInOrder(text, expected), QString()) << text.toStdString();
        }
    }
    // Counts every registered layout name, so adding or removing a layout changes this number.
    EXPECT_EQ(logReportLayoutNames().size(), 21);
}

TEST_F(ReportPdf, UnknownLayoutIsNotDefined)
{
    LogReportRun run = baseRun(QStringLiteral("rptNoSuchThing"));
    PdfReportOutput output(m_dir.filePath(QStringLiteral("x.pdf")));
    try {
        output.prepare(run);
        FAIL() << "no error";
    } catch (const EQvError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Report not defined."));
    }
    // prepare fails on the layout name before any file is created.
    EXPECT_FALSE(QFileInfo::exists(m_dir.filePath(QStringLiteral("x.pdf"))));
}

LogReportRun watchRun()
{
    LogReportRun run = baseRun(QStringLiteral("rptWatchLog"));
    // With allDates set, the header prints ALL for both ends of the range.
    run.allDates = true;
    ReportTable rows({"UniqueKey", "WatchStart", "WatchEnd",  "LName",    "FName",
                      "MName",     "Title",      "WatchDesc", "Facility", "DormCode",
                      "DormDesc",  "JailLogNo",  "DATE",      "TIME",     "OccurrenceDateTime",
                      "CodeDesc",  "Officer",    "LogEntry",  "CellNo",   "ConditionDesc"},
                     {});
    const QDateTime start(kDay, QTime(6, 0));
    // Each call adds one entry to a watch that starts at 6:00 on kDay and has no end. hour sets
    // both TIME and OccurrenceDateTime.
    auto entry = [&](const QString &watch, const QString &cell, const QString &logNo, int hour,
                     const QVariant &note) {
        rows.appendRow({watch,
                        start,
                        QVariant(),
                        "SMITH",
                        "JOHN",
                        "Q",
                        "JR",
                        "Suicide Watch",
                        "MAIN JAIL",
                        "A-POD",
                        "Alpha Pod",
                        logNo,
                        QDateTime(kDay, QTime(0, 0)),
                        QDateTime(QDate(1899, 12, 30), QTime(hour, 0)),
                        QDateTime(kDay, QTime(hour, 0)),
                        "Watch Check",
                        "CPL. REYES",
                        note,
                        cell,
                        "Calm"});
    };
    // W1 gets two entries in cell C-12, then one in C-14. L2's null note prints as "No entry is
    // available.".
    entry("W1", "C-12", "L1", 7, "Sleeping.");
    entry("W1", "C-12", "L2", 8, QVariant());
    entry("W1", "C-14", "L3", 9, "Moved to C-14.");
    // A watch without entries: its headings only.
    rows.appendRow({"W2",        start,      QVariant(),  "DOE",
                    "JANE",      "",         "",          "Medical Observation",
                    "MAIN JAIL", "A-POD",    "Alpha Pod", QVariant(),
                    QVariant(),  QVariant(), QVariant(),  QVariant(),
                    QVariant(),  QVariant(), QVariant(),  QVariant()});
    run.entries = rows;
    return run;
}

// Three pages: W1 in C-12, W1 in C-14, then W2. Each page repeats the full heading.
TEST_F(ReportPdf, WatchReportStartsAPagePerWatchAndPerCell)
{
    const QStringList pages = pdfPages(write(watchRun(), QStringLiteral("watch.pdf")));
    ASSERT_EQ(pages.size(), 3);
    const QStringList heading = {"Harbor County Sheriff",
                                 "Jail Watch/Confinement Log Report",
                                 "MAIN JAIL",
                                 "For Dorm:",
                                 "A-POD",
                                 "Alpha Pod",
                                 "From:",
                                 "ALL",
                                 "To:",
                                 "ALL"};
    const QStringList cellHead = {"Confinement/Watch Type:",
                                  "Initial Date/Time of Confinement/Watch:",
                                  "Release Date/Time of Confinement/Watch:",
                                  "Entry Date/Time",
                                  "Occurrence Date/Time",
                                  "Log Description",
                                  "Condition/Attitude",
                                  "Officer"};
    EXPECT_EQ(firstMissingInOrder(
                  pages.at(0), heading + QStringList{"Inmate:", "SMITH JR, JOHN Q", "Cell:", "C-12"}
                                   + cellHead
                                   + QStringList{"3/1/2024 7:00 AM", "Watch Check", "Calm",
                                                 "CPL. REYES", "Entry:", "Sleeping.", "8:00 AM",
                                                 "No entry is available.", "Page 1 of 3"}),
              QString())
        << pages.at(0).toStdString();
    EXPECT_EQ(firstMissingInOrder(pages.at(1),
                                  heading + QStringList{"C-14", "Moved to C-14.", "Page 2 of 3"}),
              QString())
        << pages.at(1).toStdString();
    EXPECT_EQ(
        firstMissingInOrder(
            pages.at(2), heading + QStringList{"DOE, JANE", "Medical Observation", "Page 3 of 3"}),
        QString())
        << pages.at(2).toStdString();
    // W2's entry fields are all null, so its page has headings and no entry block.
    EXPECT_FALSE(pages.at(2).contains(QStringLiteral("Entry:")));
    // C-14's entry starts a new page instead of following C-12's.
    EXPECT_FALSE(pages.at(0).contains(QStringLiteral("C-14")));
}

TEST_F(ReportPdf, WatchRangePrintsDatesAndTimes)
{
    LogReportRun run = watchRun();
    run.allDates = false;
    // A range starting on 2/29 at 7:05 keeps baseRun's end, so the header shows 02/29/2024 07:05
    // to 03/02/2024 23:59.
    run.dateStart = QDate(2024, 2, 29);
    run.timeStart = QTime(7, 5);
    const QString text = pdfText(write(run));
    EXPECT_EQ(
        firstMissingInOrder(text, {"From:", "02/29/2024", "07:05", "To:", "03/02/2024", "23:59"}),
        QString());
    EXPECT_FALSE(text.contains(QStringLiteral("ALL")));
}

TEST_F(ReportPdf, LongAndForeignNotesWrapInsideTheMarginsAcrossPages)
{
    LogReportRun run = baseRun(QStringLiteral("rptJailLogDate"));
    Entry words = entry(QStringLiteral("LOG-1"), kDay, QTime(1, 0));
    words.logEntry = QStringLiteral("Inmate requested a grievance form. ").repeated(2858); // ~100k
    Entry unbroken = entry(QStringLiteral("LOG-2"), kDay, QTime(2, 0));
    // Twenty thousand digits with no space, so the layout has to break inside one word.
    unbroken.logEntry = QStringLiteral("0123456789").repeated(2000);
    Entry foreign = entry(QStringLiteral("LOG-3"), kDay, QTime(3, 0));
    // Cyrillic and Greek need glyphs beyond Latin. The CR LF before the last sentence is a line
    // break inside the note.
    foreign.logEntry
        = QStringLiteral("Заключённый отказался от еды. Ο κρατούμενος κοιμάται. ").repeated(60)
          + QStringLiteral("\r\nEnd of note.");
    run.entries = entries({words, unbroken, foreign});
    const QString pdf = write(run, QStringLiteral("notes.pdf"));
    const QStringList pages = pdfPages(pdf);
    // The notes must run past twenty pages, and each page must carry its own "Page p of n".
    ASSERT_GT(pages.size(), 20);
    for (int p = 0; p < pages.size(); ++p) {
        EXPECT_TRUE(
            pages.at(p).contains(QStringLiteral("Page %1 of %2").arg(p + 1).arg(pages.size())));
    }
    const QString all = pages.join(QLatin1Char('\n'));
    // Each copy of the phrase prints once, so no text is lost or repeated at page breaks.
    EXPECT_EQ(all.count(QStringLiteral("grievance")), 2858);
    QString digits; // the unbroken line, wrapped: lines of digits alone
    for (QString line : all.split(QLatin1Char('\n'))) {
        static const QRegularExpression digitsOnly(QStringLiteral("^[0-9]+$"));
        line = line.trimmed();
        // The first wrapped line shares its row with the label; 6 is the length of "Entry:".
        if (line.startsWith(QLatin1String("Entry:")))
            line = line.mid(6).trimmed();
        if (digitsOnly.match(line).hasMatch())
            digits += line;
    }
    // Joining the digit-only lines must give back the whole number, so wrapping drops and adds no
    // digit.
    EXPECT_EQ(digits, QStringLiteral("0123456789").repeated(2000));
    EXPECT_EQ(
        firstMissingInOrder(all, {"LOG-2", "Заключённый", "κρατούμενος", "End of note.", "LOG-3"}),
        QString());
    // Bounds come from a default ReportPageGeometry. Every word box must lie inside its margins,
    // with half a point of slack for rounding in pdftotext's boxes.
    const ReportPageGeometry page;
    const double right = page.size.width() - page.margins.right();
    const double bottom = page.size.height() - page.margins.bottom();
    for (const WordBox &w : wordBoxes(pdf)) {
        ASSERT_GE(w.xMin, page.margins.left() - 0.5) << w.word.toStdString() << " p" << w.page;
        ASSERT_LE(w.xMax, right + 0.5) << w.word.toStdString() << " p" << w.page;
        ASSERT_GE(w.yMin, page.margins.top() - 0.5) << w.word.toStdString() << " p" << w.page;
        ASSERT_LE(w.yMax, bottom + 0.5) << w.word.toStdString() << " p" << w.page;
    }
}

TEST_F(ReportPdf, LogoPrintsWhenItIsAPictureAndIsLeftOutOtherwise)
{
    struct Case
    {
        const char *name;
        QByteArray logo;
        bool printed;
    };
    const Case cases[] = {{"jpeg", jpegLogo(), true},
                          {"missing", QByteArray(), false},
                          {"not a picture", QByteArray("\xff\xd8\xff garbage", 12), false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case uses the by-code run and changes only the logo bytes.
        LogReportRun run = byCodeWithInmates();
        run.agencyLogo = c.logo;
        const QString pdf = write(run, QLatin1String(c.name) + QStringLiteral(".pdf"));
        const QString images = poppler(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
        // pdfimages -list prints two header lines before one line per image. A printed logo is
        // expected to show as two images.
        const int count = int(images.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size()) - 2;
        EXPECT_EQ(count, c.printed ? 2 : 0) << images.toStdString();
        // The agency name prints whether or not the logo does.
        EXPECT_TRUE(pdfText(pdf).contains(QStringLiteral("Harbor County Sheriff")));
    }
}

TEST_F(ReportPdf, PathThatCannotBeWrittenFailsBeforeAnyWork)
{
    QDir(m_dir.path()).mkdir(QStringLiteral("folder"));
    struct Case
    {
        const char *name;
        QString path;
    };
    QList<Case> cases = {
        {"missing folder", m_dir.filePath(QStringLiteral("nowhere/report.pdf"))},
        {"a folder", m_dir.filePath(QStringLiteral("folder"))},
        {"empty", QString()},
    };
    const QString locked = m_dir.filePath(QStringLiteral("locked"));
    QDir(m_dir.path()).mkdir(QStringLiteral("locked"));
    // Read and execute only, so the owner cannot create a file inside the folder.
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    if (::geteuid() != 0) // root writes anywhere
        cases.append({"read-only folder", locked + QStringLiteral("/report.pdf")});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PdfReportOutput output(c.path);
        bool worked = false;
        // The callback only records that it was called. It must stay uncalled, because the path is
        // checked before any layout work starts.
        output.setProgress([&](int, int) { return worked = true; });
        try {
            output.prepare(byCodeWithInmates());
            ADD_FAILURE() << "no error";
        } catch (const EQvError &e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("The PDF file \"")))
                << e.message().toStdString();
            // The message shows the path with the platform's separators.
            EXPECT_TRUE(e.message().contains(QDir::toNativeSeparators(c.path)));
        }
        EXPECT_FALSE(worked);
    }
    // Gives the owner write permission back before the temporary folder is removed.
    QFile::setPermissions(locked,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST_F(ReportPdf, CancelledReportLeavesNoFileAndKeepsAnOldOne)
{
    LogReportRun run = baseRun(QStringLiteral("rptJailLogDate"));
    QList<Entry> many;
    for (int i = 0; i < 400; ++i)
        many.append(entry(QStringLiteral("LOG-%1").arg(i), kDay, QTime(i / 60 % 24, i % 60)));
    run.entries = entries(many);
    const QString path = m_dir.filePath(QStringLiteral("report.pdf"));
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old report");
    old.close();
    // Cancelled while laying out, then while writing pages.
    for (const double at : {0.25, 0.75}) {
        PdfReportOutput output(path);
        // Returning false cancels the report. With a total of 100 and at 0.25, the callback says
        // go on for done 0 to 24 and stops at 25.
        output.setProgress([&](int done, int total) { return done < total * at; });
        EXPECT_FALSE(output.prepare(run));
        // Only the old file remains, so no partial or temporary file is left beside it.
        EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList{"report.pdf"});
        QFile kept(path);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), QByteArray("old report"));
    }
    PdfReportOutput output(path);
    ASSERT_TRUE(output.prepare(run));
    EXPECT_GT(output.pageCount(), 5);
    output.present();
    // An uncancelled run replaces the old file with as many pages as prepare reported.
    EXPECT_EQ(pdfPages(path).size(), output.pageCount());
}

} // namespace
