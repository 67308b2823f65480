// Time and memory of a long jail log report written to PDF: an activity
// report with linked inmates, 1,000 and 10,000 entries. Without an
// installation the rows are built in memory (by code, no database):
//   build/bench/jl_report_bench
// With JL_BENCH_INSTALL=DIR the jaillog-db report command prints the busiest
// dorm's newest entries of that installation, each size its own process
// (on a copy of an embedded installation: the command audits each report).
// Exit status 0 when every budget is met, 1 when one is missed, 2 when the
// installation cannot be used.

#include "core/reports/pdfreportoutput.h"
#include "db/connection/qvsqldatabase.h"
#include "db/dataset/qvmsquery.h"
#include "db/errors.h"
#include "db/settings/qvconfiginfo.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <iterator>
#include <vector>

// Handed to posix_spawn so the report command inherits this process's environment, including the
// QT_QPA_PLATFORM value that main sets.
extern char **environ;

namespace {

// A size counts as met only when its run finishes, its time stays below seconds and, when peakMb
// is positive, its peak resident memory stays below peakMb.
struct Budget
{
    int entries;
    double seconds;
    double peakMb; // 0: none
};

// benchInstallation collects only as many entry moments as the last budget asks for, so the
// largest size has to stay last or it would be reported as short of entries.
const Budget kBudgets[] = {{1000, 3.0, 0}, {10000, 20.0, 300.0}};

// Fragments joined to vary each note's length: entry i takes i % 5 + 1 of them, starting at
// fragment i % 4.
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
        // i * 8 / count rises from 0 to 7 as i grows, so rows come grouped by code. With count
        // 1000, i 124 gives 992 / 1000 = 0 (CNT) and i 125 gives 1000 / 1000 = 1 (MED).
        const int code = i * int(codes.size()) / count; // ordered by code
        const QDate date = QDate(2024, 1, 1).addDays(i % 365);
        // Hours cycle every 24 entries and minutes step by 7; i 30 gives 06:30 because 210 % 60 is
        // 30.
        const QTime time(i % 24, i * 7 % 60);
        // Zero-padded to seven digits, so i 42 becomes L0000042.
        const QString logNo = QStringLiteral("L%1").arg(i, 7, 10, QLatin1Char('0'));
        QString note;
        // The bound is inclusive: i 7 joins three fragments, kNotes[3], kNotes[0] and kNotes[1].
        for (int n = 0; n <= i % 5; ++n)
            note += QLatin1String(kNotes[(i + n) % 4]);
        // Values follow the entries column list below by position; every ninth entry (i % 9 == 0)
        // is flagged as priority.
        entries.append({"A-POD", "Alpha Pod", "jdoe", "4471", codes.at(code),
                        codes.at(code) + QStringLiteral(" description"), QDateTime(date, time),
                        QDateTime(QDate(1899, 12, 30), time), QDateTime(date, QTime(0, 0)),
                        i % 9 == 0, logNo, note, "SGT. ALVAREZ", "MAIN JAIL"});
        // Each entry links two books numbered (i * 2 + k) % 5000, so past 2,500 entries the books
        // repeat; i 2600 and k 1 give 5201 % 5000, book B201. Every such book exists among the
        // 5,000 inmates built below.
        for (int k = 0; k < 2; ++k) {
            const QString book = QStringLiteral("B%1").arg((i * 2 + k) % 5000);
            links.append({book, QStringLiteral("M") + book, logNo});
        }
    }
    // Every third inmate gets true in the last column, NAMERELEAS.
    for (int b = 0; b < 5000; ++b) {
        inmates.append({QStringLiteral("B%1").arg(b), QString(), QStringLiteral("LAST%1").arg(b),
                        "FIRST", "M", QString(), b % 3 == 0});
    }
    // The column names pair with the value lists by position, so a value added above needs its
    // name at the same place here.
    run.entries = ReportTable({"DOORMSCODE", "DOORMSDESC", "USERNAME", "PERNO", "LOGCODE",
                               "CODEDESC", "OccurrenceDateTime", "TIME", "DATE", "PRIORITY",
                               "JAILLOGNO", "LOGENTRY", "OFFICER", "FACILITY"},
                              entries);
    run.links = ReportTable({"BOOKNO", "MNINO", "JAILOGNO"}, links);
    run.inmates = ReportTable(
        {"BOOKNO", "TVRAID", "LNAME", "FNAME", "MNAME", "TITLE", "NAMERELEAS"}, inmates);
    return run;
}

// On Linux ru_maxrss is in kilobytes, so dividing by 1024 gives megabytes. It is the peak of the
// whole process so far, so it never falls between sizes.
double peakRssMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

// {10000, 20.0, 300.0} prints as "< 20 s, < 300 MB"; {1000, 3.0, 0} prints as "< 3 s".
QString budgetText(const Budget &budget)
{
    return budget.peakMb > 0
               ? QStringLiteral("< %1 s, < %2 MB").arg(budget.seconds).arg(budget.peakMb)
               : QStringLiteral("< %1 s").arg(budget.seconds);
}

// --- on an installation ------------------------------------------------------

// The activity entries of the busiest dorm, newest first.
struct BusiestDorm
{
    QString facility;
    QString dorm;
    // Counts every activity entry of the dorm, not only those kept in newest.
    qint64 entries = 0;
    QList<QDateTime> newest; // entry moments, as many as the largest budget
};

// The date part comes from DATE and the time part from TIME, which the rows hold separately.
QDateTime momentOf(TQvDataSet &rows)
{
    return QDateTime(rows.fieldByName(QStringLiteral("DATE")).value().toDateTime().date(),
                     rows.fieldByName(QStringLiteral("TIME")).value().toDateTime().time());
}

// Opens the installation's database from its settings file, picks the dorm with the most activity
// entries, then reads that dorm's entry moments newest first. It throws EQvError when there are no
// activity entries.
BusiestDorm findBusiestDorm(const QString &settingsFile, int count)
{
    const auto config = TQvConfigInfo::forSettingsFile(settingsFile);
    TQvSQLDatabase db;
    db.setQvConfigInfo(config.get());
    db.setProgramName(QStringLiteral("JAIL"));
    db.open();
    // Both queries share this filter, so the count and the moments describe the same rows.
    const QString activity = QStringLiteral("SupervisorLog = 0 AND WatchLogFKey = ''");
    BusiestDorm busiest;
    {
        auto dorms = db.CreateDataSet();
        // ORDER BY 3 sorts on the count column, so the first row is the busiest dorm.
        dorms->setSQLText(QStringLiteral("SELECT FACICODE, DOORMSCODE, COUNT(*) AS N FROM JBLOG "
                                         "(READUNCOMMITTED) WHERE ")
                          + activity
                          + QStringLiteral(" GROUP BY FACICODE, DOORMSCODE ORDER BY 3 DESC"));
        dorms->open();
        if (dorms->isEmpty())
            throw EQvError(QStringLiteral("The installation has no activity entries."));
        busiest.facility = dorms->fieldByName(QStringLiteral("FACICODE")).asString().trimmed();
        busiest.dorm = dorms->fieldByName(QStringLiteral("DOORMSCODE")).asString().trimmed();
        busiest.entries = dorms->fieldByName(QStringLiteral("N")).value().toLongLong();
        dorms->close();
    }
    auto rows = db.CreateDataSet();
    rows->setSQLText(QStringLiteral("SELECT DATE, TIME FROM JBLOG (READUNCOMMITTED) WHERE "
                                    "FACICODE = :F AND DOORMSCODE = :D AND ")
                     + activity + QStringLiteral(" ORDER BY DATE DESC, TIME DESC"));
    rows->paramByName(QStringLiteral("F")).setValue(busiest.facility);
    rows->paramByName(QStringLiteral("D")).setValue(busiest.dorm);
    rows->open();
    // Stops at count or at the last row, so newest can be shorter than count; benchInstallation
    // checks this for each size.
    for (rows->first(); !rows->eof() && busiest.newest.size() < count; rows->next())
        busiest.newest.append(momentOf(*rows));
    rows->close();
    return busiest;
}

struct ChildRun
{
    // Stays -1 when the spawn or the wait fails or the child does not exit normally.
    int exitCode = -1;
    double seconds = 0;
    double peakMb = 0;
    QString out;
    QString err;
};

// Runs the program to its end; its own peak RSS, not this process's.
ChildRun runMeasured(const QString &program, const QStringList &arguments,
                     const QString &outFile, const QString &errFile)
{
    // storage keeps the bytes alive while argv points into them; argv[0] is the program path and a
    // null ends the list, as posix_spawn requires.
    std::vector<QByteArray> storage{QFile::encodeName(program)};
    for (const QString &argument : arguments)
        storage.push_back(argument.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &item : storage)
        argv.push_back(item.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's output goes to files that are truncated on every run and read back after it
    // ends.
    posix_spawn_file_actions_addopen(&actions, 1, QFile::encodeName(outFile).constData(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, QFile::encodeName(errFile).constData(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ChildRun run;
    QElapsedTimer timer;
    // Started before the spawn, so the time includes process start-up.
    timer.start();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return run;
    int status = 0;
    rusage usage{};
    // wait4 blocks until the child ends and fills its own usage, so ru_maxrss is the child's peak
    // rather than this process's.
    if (wait4(pid, &status, 0, &usage) != pid)
        return run;
    run.seconds = timer.nsecsElapsed() / 1e9;
    run.peakMb = usage.ru_maxrss / 1024.0;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    QFile out(outFile);
    if (out.open(QIODevice::ReadOnly))
        run.out = QString::fromLocal8Bit(out.readAll());
    QFile err(errFile);
    if (err.open(QIODevice::ReadOnly))
        run.err = QString::fromLocal8Bit(err.readAll());
    return run;
}

QString isoMoment(const QDateTime &moment)
{
    // Seconds precision: a moment is printed like 2024-03-05T14:07:00 and any fraction of a second
    // is dropped.
    return moment.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

// Returns 2 when the settings file is missing, the copy fails or the dorm lookup throws; otherwise
// it returns 0 when every size is met and 1 when one is missed.
int benchInstallation(const QString &folder)
{
    QTemporaryDir work;
    QString site = QDir(folder).absolutePath();
    const QString settings = site + QStringLiteral("/Tessaryn.Cfg/Tessaryn.ini");
    if (!QFileInfo::exists(settings)) {
        std::fprintf(stderr, "%s is no installation (no Tessaryn.Cfg/Tessaryn.ini).\n",
                     qPrintable(folder));
        return 2;
    }
    // A Data folder is copied with cp -a into the temporary folder, and the reports then run on
    // the copy. That way the audit rows the command writes land in the copy.
    if (QFileInfo::exists(site + QStringLiteral("/Data"))) {
        // Each report is audited: the installation given stays as it was.
        const QString copy = work.filePath(QStringLiteral("site"));
        std::printf("copying %s to %s ...\n", qPrintable(site), qPrintable(copy));
        std::fflush(stdout);
        if (QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), site, copy}) != 0) {
            std::fprintf(stderr, "The installation could not be copied.\n");
            return 2;
        }
        site = copy;
    } else {
        std::printf("a server installation: the reports' audit rows stay in its database\n");
    }
    BusiestDorm busiest;
    try {
        busiest = findBusiestDorm(site + QStringLiteral("/Tessaryn.Cfg/Tessaryn.ini"),
                                  kBudgets[std::size(kBudgets) - 1].entries);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", qPrintable(errorMessage(e)));
        return 2;
    }
    std::printf("busiest dorm: %s/%s, %lld activity entries\n", qPrintable(busiest.facility),
                qPrintable(busiest.dorm), busiest.entries);
    bool met = true;
    std::printf("%-8s %7s %7s %9s %10s %12s  %-22s %s\n", "entries", "rows", "pages",
                "command", "PDF MB", "peak RSS MB", "budget", "result");
    for (const Budget &budget : kBudgets) {
        // A dorm with fewer entries than a size counts as a missed budget.
        if (busiest.newest.size() < budget.entries) {
            std::printf("%-8d (the dorm has only %lld entries)\n", budget.entries,
                        qint64(busiest.newest.size()));
            met = false;
            continue;
        }
        const QString pdf = work.filePath(QStringLiteral("r%1.pdf").arg(budget.entries));
        // --from is the moment of the budget.entries-th newest entry and --to the newest one.
        // Entries sharing the oldest moment, to the second, can add rows beyond the size, which
        // the rows column shows.
        const QStringList arguments{
            QStringLiteral("report"), site, QStringLiteral("activity"),
            QStringLiteral("--pdf"), pdf,
            QStringLiteral("--facility"), busiest.facility,
            QStringLiteral("--dorm"), busiest.dorm,
            QStringLiteral("--from"), isoMoment(busiest.newest.at(budget.entries - 1)),
            QStringLiteral("--to"), isoMoment(busiest.newest.first()),
            QStringLiteral("--inmates")};
        const ChildRun run = runMeasured(QStringLiteral(JL_JAILLOG_DB), arguments,
                                         work.filePath(QStringLiteral("out.txt")),
                                         work.filePath(QStringLiteral("err.txt")));
        // The command's last summary gives pages first and rows second. A run counts as done only
        // with exit code 0 and this line present.
        static const QRegularExpression summary(
            QStringLiteral("Wrote (\\d+) pages? \\((\\d+) rows?\\)"));
        const auto match = summary.match(run.out);
        const bool done = run.exitCode == 0 && match.hasMatch();
        const bool ok = done && run.seconds < budget.seconds
                        && (budget.peakMb <= 0 || run.peakMb < budget.peakMb);
        met = met && ok;
        // A PDF that was never written has size 0.
        std::printf("%-8d %7s %7s %8.2fs %10.1f %12.1f  %-22s %s\n", budget.entries,
                    done ? qPrintable(match.captured(2)) : "-",
                    done ? qPrintable(match.captured(1)) : "-", run.seconds,
                    QFileInfo(pdf).size() / 1048576.0, run.peakMb,
                    qPrintable(budgetText(budget)), ok ? "MET" : "MISSED");
        if (!done)
            std::printf("  exit %d: %s\n", run.exitCode, qPrintable(run.err.trimmed()));
    }
    std::printf("%s\n", met ? "all budgets met" : "BUDGET MISSED");
    return met ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    // Set before the application object is made, since that is when the platform is chosen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString install = qEnvironmentVariable("JL_BENCH_INSTALL");
    // With an installation, nothing is built in memory and every size runs in its own process.
    if (!install.isEmpty())
        return benchInstallation(install);
    QTemporaryDir dir;
    bool met = true;
    std::printf("%-8s %7s %10s %10s %12s  %-22s %s\n", "entries", "pages", "layout+pdf", "PDF MB",
                "peak RSS MB", "budget", "result");
    for (const Budget &budget : kBudgets) {
        // Built before the timer starts, so the timed span covers only layout and PDF writing.
        const LogReportRun run = syntheticRun(budget.entries);
        const QString path = dir.filePath(QStringLiteral("r%1.pdf").arg(budget.entries));
        QElapsedTimer timer;
        timer.start();
        PdfReportOutput output(path);
        const bool done = output.prepare(run);
        output.present();
        const double seconds = timer.nsecsElapsed() / 1e9;
        // This peak includes building the rows and every earlier size run in this process.
        const double peak = peakRssMb();
        const bool ok
            = done && seconds < budget.seconds && (budget.peakMb <= 0 || peak < budget.peakMb);
        met = met && ok;
        std::printf("%-8d %7d %9.2fs %10.1f %12.1f  %-22s %s\n", budget.entries, output.pageCount(),
                    seconds, QFileInfo(path).size() / 1048576.0, peak,
                    qPrintable(budgetText(budget)), ok ? "MET" : "MISSED");
    }
    std::printf("%s\n", met ? "all budgets met" : "BUDGET MISSED");
    return met ? 0 : 1;
}
