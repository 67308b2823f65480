// Time and memory of a long jail log report written to PDF: an activity
// report by log code with linked inmates, 1,000 and 10,000 entries, built
// in memory (no database). Run: build/bench/jl_report_bench
// Exit status 0 when every budget is met, 1 when one is missed.

#include "core/reports/pdfreportoutput.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdio>

namespace {

struct Budget
{
    int entries;
    double seconds;
    double peakMb; // 0: none
};

const Budget kBudgets[] = {{1000, 3.0, 0}, {10000, 20.0, 300.0}};

const char *const kNotes[] = {
    "Inmate observed sleeping in bunk, breathing normally, no issues noted. ",
    "Officer conducted cell search; no contraband found. Inmate compliant and respectful. ",
    "Medical staff called to the housing unit for a complaint of chest pain; inmate escorted "
    "to the infirmary without incident and returned to the pod at shift change. ",
    "Count cleared. ",
};

// Entries as the activity report by code reads them, two linked inmates each.
LogReportRun syntheticRun(int count)
{
    LogReportRun run;
    run.layout = QStringLiteral("rptJailLogCode");
    run.title = QStringLiteral("Jail Log Report By Code With Linked Inmates");
    run.showInmates = true;
    run.agencyName = QStringLiteral("Harbor County Sheriff");
    run.facility = QStringLiteral("MAIN JAIL");
    run.dormCode = QStringLiteral("A-POD");
    run.dormDesc = QStringLiteral("Alpha Pod");
    run.dateStart = QDate(2024, 1, 1);
    run.timeStart = QTime(0, 0);
    run.dateEnd = QDate(2024, 12, 31);
    run.timeEnd = QTime(23, 59);
    run.userName = QStringLiteral("jdoe");
    run.printedOn = QDateTime::currentDateTime();
    const QStringList codes = {"CNT", "MED", "SRCH", "VIS", "MEAL", "REC", "INC", "WCHK"};
    QList<QVariantList> entries;
    QList<QVariantList> links;
    QList<QVariantList> inmates;
    for (int i = 0; i < count; ++i) {
        const int code = i * int(codes.size()) / count; // ordered by code
        const QDate date = QDate(2024, 1, 1).addDays(i % 365);
        const QTime time(i % 24, i * 7 % 60);
        const QString logNo = QStringLiteral("L%1").arg(i, 7, 10, QLatin1Char('0'));
        QString note;
        for (int n = 0; n <= i % 5; ++n)
            note += QLatin1String(kNotes[(i + n) % 4]);
        entries.append({"A-POD", "Alpha Pod", "jdoe", "4471", codes.at(code),
                        codes.at(code) + QStringLiteral(" description"), QDateTime(date, time),
                        QDateTime(QDate(1899, 12, 30), time), QDateTime(date, QTime(0, 0)),
                        i % 9 == 0, logNo, note, "SGT. ALVAREZ", "MAIN JAIL"});
        for (int k = 0; k < 2; ++k) {
            const QString book = QStringLiteral("B%1").arg((i * 2 + k) % 5000);
            links.append({book, QStringLiteral("M") + book, logNo});
        }
    }
    for (int b = 0; b < 5000; ++b) {
        inmates.append({QStringLiteral("B%1").arg(b), QString(), QStringLiteral("LAST%1").arg(b),
                        "FIRST", "M", QString(), b % 3 == 0});
    }
    run.entries = ReportTable({"DOORMSCODE", "DOORMSDESC", "USERNAME", "PERNO", "LOGCODE",
                               "CODEDESC", "OccurrenceDateTime", "TIME", "DATE", "PRIORITY",
                               "JAILLOGNO", "LOGENTRY", "OFFICER", "FACILITY"},
                              entries);
    run.links = ReportTable({"BOOKNO", "MNINO", "JAILOGNO"}, links);
    run.inmates = ReportTable(
        {"BOOKNO", "TVRAID", "LNAME", "FNAME", "MNAME", "TITLE", "NAMERELEAS"}, inmates);
    return run;
}

double peakRssMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    bool met = true;
    std::printf("%-8s %7s %10s %10s %12s  %-22s %s\n", "entries", "pages", "layout+pdf", "PDF MB",
                "peak RSS MB", "budget", "result");
    for (const Budget &budget : kBudgets) {
        const LogReportRun run = syntheticRun(budget.entries);
        const QString path = dir.filePath(QStringLiteral("r%1.pdf").arg(budget.entries));
        QElapsedTimer timer;
        timer.start();
        PdfReportOutput output(path);
        const bool done = output.prepare(run);
        output.present();
        const double seconds = timer.nsecsElapsed() / 1e9;
        const double peak = peakRssMb();
        const bool ok
            = done && seconds < budget.seconds && (budget.peakMb <= 0 || peak < budget.peakMb);
        met = met && ok;
        const QString budgetText
            = budget.peakMb > 0
                  ? QStringLiteral("< %1 s, < %2 MB").arg(budget.seconds).arg(budget.peakMb)
                  : QStringLiteral("< %1 s").arg(budget.seconds);
        std::printf("%-8d %7d %9.2fs %10.1f %12.1f  %-22s %s\n", budget.entries, output.pageCount(),
                    seconds, QFileInfo(path).size() / 1048576.0, peak, qPrintable(budgetText),
                    ok ? "MET" : "MISSED");
    }
    std::printf("%s\n", met ? "all budgets met" : "BUDGET MISSED");
    return met ? 0 : 1;
}
