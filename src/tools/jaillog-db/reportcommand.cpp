#include "reportcommand.h"

#include "commands.h"

#include "streaminteraction.h"

#include "admin/installation.h"
#include "core/jaillog/data/dmjaillog.h"
#include "core/jaillog/data/jailcfg.h"
#include "core/reports/inmatereports.h"
#include "core/reports/jaillogreports.h"
#include "core/reports/pdfreportoutput.h"
#include "core/reports/watchlogreportquery.h"
#include "core/suite/mastcfg.h"
#include "db/connection/qvsqldatabase.h"
#include "db/dataset/qvmsquery.h"
#include "db/dataset/qvmstable.h"
#include "db/errors.h"
#include "db/platform.h"
#include "db/routines/datasetroutines.h"
#include "db/settings/qvconfiginfo.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>

namespace jaillogdb {

const char kReportUsage[] =
    "  report DIR LOG --pdf FILE [OPTIONS]\n"
    "                           Print a report of a log of the installation in DIR to the\n"
    "                           PDF file FILE, as the program prints it, and record the\n"
    "                           printing in the transaction log under the account running\n"
    "                           the command. LOG is activity, supervisor or watch (the\n"
    "                           open watches with their entries in the range).\n"
    "      --facility CODE      The facility (default: the only one, or the first by code).\n"
    "      --dorm CODE          One dorm (default: every dorm of the facility).\n"
    "      --from DATETIME      Start of the range as an ISO date and time, e.g.\n"
    "                           2026-12-16T06:00 (default: 24 hours before now); a date\n"
    "                           alone starts at its midnight.\n"
    "      --to DATETIME        End of the range (default: now); a date alone takes in\n"
    "                           the whole day.\n"
    "      --basis entry|occurrence\n"
    "                           Select and order by when the entry was written (default)\n"
    "                           or when what it tells of happened.\n"
    "      --order date|code|officer|inmate\n"
    "                           Order of the activity and supervisor reports (default\n"
    "                           date); inmate lists the entries by log number with their\n"
    "                           linked inmates.\n"
    "      --inmates            Print the inmates linked to each entry.\n"
    "      --help               Show these options.\n";

namespace {

enum class LogKind { Activity, Supervisor, Watch };
enum class Order { Date, Code, Officer, Inmate };

struct ReportOptions
{
    QString folder;
    LogKind log = LogKind::Activity;
    QString pdf;
    QString facility;
    QString dorm;
    std::optional<QDateTime> from;
    std::optional<QDateTime> to;
    TLogReportPrimarySort basis = TLogReportPrimarySort::psEntryDate;
    Order order = Order::Date;
    bool inmates = false;
    // Given explicitly: the watch report has no use for them.
    QStringList logOnlyOptions;
    bool help = false;
};

[[noreturn]] void usage(const QString &message)
{
    throw std::invalid_argument(message.toStdString());
}

// "2026-12-16T06:00[:00[.000]]", a blank in place of the T, or a date alone.
QDateTime readMoment(const QString &option, const QString &text, bool endOfDay)
{
    const QString value = text.trimmed();
    const QDate date = QDate::fromString(value, Qt::ISODate);
    if (date.isValid() && value.size() == 10)
        return endOfDay ? QDateTime(date, QTime(23, 59, 59, 999)) : QDateTime(date, QTime(0, 0));
    QString iso = value;
    if (iso.size() > 10 && iso.at(10) == QLatin1Char(' '))
        iso[10] = QLatin1Char('T');
    static const QRegularExpression local(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}(:\\d{2}(\\.\\d{1,3})?)?$"));
    const QDateTime moment = QDateTime::fromString(iso, Qt::ISODateWithMs);
    if (!local.match(iso).hasMatch() || !moment.isValid()) {
        usage(QStringLiteral("%1 needs a date and time such as 2026-12-16T06:00 or a date "
                             "such as 2026-12-16, not '%2'.").arg(option, text));
    }
    // As the range dialog's end: its last second is taken in whole.
    if (endOfDay && moment.time().msec() == 0 && !iso.contains(QLatin1Char('.')))
        return moment.addMSecs(999);
    return moment;
}

template<class Value>
Value readChoice(const QString &option, const QString &text,
                 std::initializer_list<std::pair<const char *, Value>> choices)
{
    QStringList names;
    for (const auto &[name, value] : choices) {
        if (text == QLatin1String(name))
            return value;
        names << QLatin1String(name);
    }
    usage(QStringLiteral("%1 is one of %2, not '%3'.")
              .arg(option, names.join(QStringLiteral(", ")), text));
}

ReportOptions readOptions(const QStringList &arguments)
{
    ReportOptions options;
    QStringList positional;
    QStringList seen;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        QString argument = arguments.at(i);
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            options.help = true;
            return options;
        }
        if (!argument.startsWith(QLatin1String("--"))) {
            positional << argument;
            continue;
        }
        if (argument == QLatin1String("--inmates")) {
            options.inmates = true;
            options.logOnlyOptions << argument;
            continue;
        }
        QString value;
        if (!takeOptionValue(arguments, i, argument, value))
            usage(QStringLiteral("%1 needs a value.").arg(argument));
        if (seen.contains(argument))
            usage(QStringLiteral("%1 is given twice.").arg(argument));
        seen << argument;
        if (value.trimmed().isEmpty())
            usage(QStringLiteral("%1 needs a value.").arg(argument));
        if (argument == QLatin1String("--pdf")) {
            options.pdf = value;
        } else if (argument == QLatin1String("--facility")) {
            options.facility = value.trimmed();
        } else if (argument == QLatin1String("--dorm")) {
            options.dorm = value.trimmed();
        } else if (argument == QLatin1String("--from")) {
            options.from = readMoment(argument, value, false);
        } else if (argument == QLatin1String("--to")) {
            options.to = readMoment(argument, value, true);
        } else if (argument == QLatin1String("--basis")) {
            options.basis = readChoice<TLogReportPrimarySort>(
                argument, value, {{"entry", TLogReportPrimarySort::psEntryDate},
                                  {"occurrence", TLogReportPrimarySort::psOccurrenceDate}});
            options.logOnlyOptions << argument;
        } else if (argument == QLatin1String("--order")) {
            options.order = readChoice<Order>(argument, value,
                                              {{"date", Order::Date},
                                               {"code", Order::Code},
                                               {"officer", Order::Officer},
                                               {"inmate", Order::Inmate}});
            options.logOnlyOptions << argument;
        } else {
            usage(QStringLiteral("Unknown option '%1'.").arg(argument));
        }
    }
    if (positional.size() != 2) {
        usage(QStringLiteral("'report' takes the folder of an installation and a log, %1 "
                             "given.").arg(positional.size()));
    }
    options.folder = positional.at(0);
    options.log = readChoice<LogKind>(QStringLiteral("LOG"), positional.at(1),
                                      {{"activity", LogKind::Activity},
                                       {"supervisor", LogKind::Supervisor},
                                       {"watch", LogKind::Watch}});
    if (options.pdf.isEmpty())
        usage(QStringLiteral("'report' needs --pdf FILE, the file to write."));
    if (options.log == LogKind::Watch && !options.logOnlyOptions.isEmpty()) {
        usage(QStringLiteral("%1 does not apply to the watch report.")
                  .arg(options.logOnlyOptions.join(QStringLiteral(", "))));
    }
    if (options.from && options.to && *options.from > *options.to)
        usage(QStringLiteral("--from must not be later than --to."));
    return options;
}

// Fails as the PDF output would, but before anything is read: a scheduled
// job learns of a wrong path at once, and nothing is audited for it.
void checkWritable(const QString &path)
{
    const auto fail = [&path](const QString &reason) {
        throw EQvError(QStringLiteral("The PDF file \"%1\" cannot be written: %2")
                           .arg(QDir::toNativeSeparators(path), reason));
    };
    const QFileInfo info(path);
    if (info.isDir())
        fail(QStringLiteral("it is a folder."));
    if (!info.absoluteDir().exists())
        fail(QStringLiteral("its folder does not exist."));
    QSaveFile probe(path);
    if (!probe.open(QIODevice::WriteOnly))
        fail(probe.errorString());
    probe.cancelWriting();
}

// What the PDF output did, kept after print() released it.
struct Written
{
    bool done = false;
    int pages = 0;
    int rows = 0;
};

class SummarizedPdfOutput : public ReportOutput
{
public:
    SummarizedPdfOutput(const QString &path, Written &written)
        : m_pdf(path)
        , m_written(written)
    {}

    bool prepare(const LogReportRun &run) override
    {
        if (!m_pdf.prepare(run))
            return false;
        m_written.pages = m_pdf.pageCount();
        m_written.rows = run.entries.rowCount();
        return true;
    }
    void present() override
    {
        m_pdf.present();
        m_written.done = true;
    }

private:
    PdfReportOutput m_pdf;
    Written &m_written;
};

struct Place
{
    QString code;
    QString description;
};

// The facility asked for, or the only or first one by code, as the window
// offers them.
Place chooseFacility(TdtmJAILCFG &cfg, const QString &asked)
{
    TQvMSTable &facilities = cfg.tblCFGFACI();
    facilities.open();
    QStringList known;
    for (facilities.first(); !facilities.eof(); facilities.next()) {
        const Place place{facilities.fieldByName(QStringLiteral("FACILITYID")).asString(),
                          facilities.fieldByName(QStringLiteral("FACILITYDESC")).asString()};
        if (asked.isEmpty()
            || place.code.trimmed().compare(asked, Qt::CaseInsensitive) == 0) {
            facilities.close();
            return place;
        }
        known << place.code.trimmed();
    }
    facilities.close();
    if (asked.isEmpty())
        throw EQvError(QStringLiteral("The installation has no facility."));
    throw EQvError(QStringLiteral("There is no facility %1 (facilities: %2).")
                       .arg(asked, known.join(QStringLiteral(", "))));
}

// The facility's dorms by code.
QList<Place> dormsOf(TdtmJAILCFG &cfg, const QString &facility)
{
    cfg.OpenDorms(facility);
    TQvMSQuery &query = cfg.qryDorm();
    QList<Place> dorms;
    for (query.first(); !query.eof(); query.next()) {
        dorms.append({query.fieldByName(QStringLiteral("DORMCODE")).asString(),
                      query.fieldByName(QStringLiteral("DORMDESC")).asString()});
    }
    query.close();
    return dorms;
}

TLogReportSort sortOf(Order order, bool oneDorm)
{
    switch (order) {
    case Order::Date:
        return oneDorm ? TLogReportSort::sortLogDate : TLogReportSort::sortLogDateChooseDorm;
    case Order::Code:
        return oneDorm ? TLogReportSort::sortLogCode : TLogReportSort::sortLogCodeChooseDorm;
    case Order::Officer:
        return oneDorm ? TLogReportSort::sortOfficer : TLogReportSort::sortOfficerChooseDorm;
    case Order::Inmate:
        break;
    }
    return TLogReportSort::sortInmateLogNumber;
}

// The person number of the account when it is also a user of the program.
QString personNumberOf(TQvSQLDatabase &db, const QString &userName)
{
    try {
        return QueryValue(db, QStringLiteral("SELECT PerNo FROM Users WHERE UserName = "
                                             ":UserName"),
                          {userName})
            .toString()
            .trimmed();
    } catch (const std::exception &) {
        return {}; // the event still goes in, only without the number
    }
}

int runReport(const ReportOptions &options, QTextStream &out, QTextStream &err,
              const QDateTime &now)
{
    checkWritable(options.pdf);
    const jl::admin::InstallationPaths paths = jl::admin::findInstallation(options.folder);
    StreamInteraction messages(err);

    // The account running the command is who printed, as the window records
    // the officer logged in.
    const QString account = jl::platform::osUserName().toUpper().left(30);
    TdtmJailLogServices services;
    services.now = [] { return QDateTime::currentDateTime(); };
    services.sharedInteger = [](const QString &, const QString &, int defaultValue) {
        return defaultValue;
    };
    services.terminateApplication = [] {};
    std::unique_ptr<TdtmJailLog> jailLog;
    services.loginPerNo = [&jailLog](const QString &login) {
        return jailLog ? personNumberOf(jailLog->dbJail(), login) : QString();
    };
    jailLog = std::make_unique<TdtmJailLog>(TQvConfigInfo::forSettingsFile(paths.settingsFile),
                                            std::move(services));
    // The site's date and time formats, read as the window reads them.
    TdtmJAILCFG cfg(TQvConfigInfo::forSettingsFile(paths.settingsFile));
    TdtmMastCfg mastCfg(TQvConfigInfo::forSettingsFile(paths.settingsFile));

    const Place facility = chooseFacility(cfg, options.facility);
    const QList<Place> dorms = dormsOf(cfg, facility.code);
    if (dorms.isEmpty())
        throw EQvError(QStringLiteral("The facility %1 has no dorm.").arg(facility.code));
    std::optional<Place> dorm;
    if (!options.dorm.isEmpty()) {
        QStringList known;
        for (const Place &candidate : dorms) {
            if (candidate.code.trimmed().compare(options.dorm, Qt::CaseInsensitive) == 0)
                dorm = candidate;
            known << candidate.code.trimmed();
        }
        if (!dorm) {
            throw EQvError(QStringLiteral("The facility %1 has no dorm %2 (dorms: %3).")
                               .arg(facility.code, options.dorm,
                                    known.join(QStringLiteral(", "))));
        }
    }

    TReportRange range;
    range.end = options.to.value_or(now);
    range.start = options.from.value_or(range.end.addDays(-1));
    if (range.start > range.end)
        throw std::invalid_argument("--from must not be later than --to.");

    TJailLogSession &session = jailLog->Session();
    session.beginLogin(account);
    session.setFacility(facility.code, facility.description);
    // The first dorm stands for the facility when no dorm is chosen; the
    // range reports over several dorms name the range instead.
    const Place current = dorm.value_or(dorms.first());
    session.setDorm(current.code, current.description);
    jailLog->xsDormStart = dorm ? dorm->code : dorms.first().code;
    jailLog->xsDormEnd = dorm ? dorm->code : dorms.last().code;

    Written written;
    const QString pdf = options.pdf;
    TJailLogReportContext context(*jailLog, mastCfg, [&pdf, &written] {
        return std::make_unique<SummarizedPdfOutput>(pdf, written);
    });
    context.setRange(range);

    if (options.log == LogKind::Watch) {
        TWatchLogReportRequest request;
        request.faciCode = facility.code.trimmed();
        request.dormCode = current.code.trimmed();
        request.userName = account;
        request.range = range;
        request.dormSelection = !dorm;
        request.dormStart = jailLog->xsDormStart.trimmed();
        request.dormEnd = jailLog->xsDormEnd.trimmed();
        TWatchLogReport(context).Print(request);
    } else {
        const bool supervisor = options.log == LogKind::Supervisor;
        if (options.order == Order::Inmate && !dorm) {
            TInmateReports(context).Print(TInmateReportKind::InmateEntriesByLogNo, supervisor,
                                          options.basis);
        } else {
            // The report by log number always lists the inmates, as from the menu.
            const TLogReportSort sort = sortOf(options.order, dorm.has_value());
            const bool inmates = options.inmates || sort == TLogReportSort::sortInmateLogNumber;
            TfrmJailLogReports(context).DisplayLogReport(sort, inmates, supervisor, options.basis);
        }
    }
    if (!written.done) {
        if (messages.messageCount() == 0)
            err << "jaillog-db: The report was not written.\n";
        return 1;
    }
    out << "Wrote " << written.pages << (written.pages == 1 ? " page" : " pages") << " ("
        << written.rows << (written.rows == 1 ? " row" : " rows") << ") to "
        << QDir::toNativeSeparators(options.pdf) << ".\n";
    return 0;
}

} // namespace

int reportCommand(const QStringList &arguments, QTextStream &out, QTextStream &err,
                  const std::function<QDateTime()> &now)
{
    const ReportOptions options = readOptions(arguments);
    if (options.help) {
        out << "Usage: jaillog-db report DIR LOG --pdf FILE [OPTIONS]\n\n" << kReportUsage;
        return 0;
    }
    return runReport(options, out, err, now ? now() : QDateTime::currentDateTime());
}

bool isReportCommand(int argc, char **argv)
{
    return argc > 1 && std::strcmp(argv[1], "report") == 0;
}

} // namespace jaillogdb
