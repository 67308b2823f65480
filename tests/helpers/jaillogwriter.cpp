// Writes log entries through the jail log data module from a separate process,
// one step per line of standard input, so a test can interleave two writers or
// kill one at a chosen step.
//
//   jaillogwriter <settingsFile> <userName> [<lockTimeoutMs>]
//
// Steps (texts percent-encoded):
//   new NO               appends entry NO to qrySpecificJailLog (not posted)
//   open NO              opens entry NO; answers its RUNNINGCOUNT
//   edit | post | cancel the entry's dataset steps (edit takes the row lock)
//   notes TEXT           sets the entry's notes
//   begin | commit | rollback   the connection's transaction
//   claim                takes the database's write lock for the transaction now
//   link BOOKNO MNINO    links an inmate to the open entry
//   count N              edits the entry, adds N to RUNNINGCOUNT (never below 0), posts
//   audit NOTE           writes an etUpdate event for the open entry
//   burst N              N new entries as the main window adds them: a number from
//                        qvsp_GetNextNumber, the entry posted with its etAdd event in
//                        one transaction; answers the numbers, comma-separated
// Each step answers one line: "OK [value]" or "ERR <encoded message>".
// The first line, "READY", comes once the connection is open.

#include "core/jaillog/data/dmjaillog.h"
#include "core/suite/mastcfg.h"
#include "db/connection/qvsqldatabase.h"
#include "db/dataset/qvmsquery.h"
#include "db/errors.h"
#include "db/settings/qvconfiginfo.h"
#include "db/uniqueid.h"

#include <QCoreApplication>

#include <cstdio>
#include <iostream>
#include <string>

namespace {

QString decoded(const QString &text)
{
    return QString::fromUtf8(QByteArray::fromPercentEncoding(text.toLatin1()));
}

void answer(const QString &line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

class Writer
{
public:
    Writer(TdtmJailLog &module, const QString &settingsFile)
        : m_module(module)
        , m_entry(module.qrySpecificJailLog())
        , m_settingsFile(settingsFile)
    {}

    QString run(const QStringList &words)
    {
        const QString step = words.value(0);
        if (step == QLatin1String("new"))
            return newEntry(words.value(1));
        if (step == QLatin1String("open"))
            return openEntry(words.value(1));
        if (step == QLatin1String("edit"))
            m_entry.edit();
        else if (step == QLatin1String("post"))
            m_entry.post();
        else if (step == QLatin1String("cancel"))
            m_entry.cancel();
        else if (step == QLatin1String("notes"))
            m_entry.fieldByName(QStringLiteral("LOGENTRY")).setAsString(decoded(words.value(1)));
        else if (step == QLatin1String("begin"))
            m_module.dbJail().startTransaction();
        else if (step == QLatin1String("claim"))
            m_module.dbJail().claimWriteLock();
        else if (step == QLatin1String("commit"))
            m_module.dbJail().commit();
        else if (step == QLatin1String("rollback"))
            m_module.dbJail().rollback();
        else if (step == QLatin1String("link"))
            link(words.value(1), words.value(2));
        else if (step == QLatin1String("count"))
            return adjustCount(words.value(1).toInt());
        else if (step == QLatin1String("burst"))
            return burst(words.value(1).toInt());
        else if (step == QLatin1String("audit"))
            m_module.WriteJailLogTransLog(entryNo(), QString(), QString(), decoded(words.value(1)),
                                          QStringLiteral("JBLOG"), etUpdate);
        else
            throw EQvError(QStringLiteral("unknown step ") + step);
        return QString();
    }

private:
    QString entryNo() const { return m_entry.fieldByName(QStringLiteral("JAILLOGNO")).asString(); }

    void reopen(const QString &number)
    {
        m_entry.close();
        m_entry.paramByName(QStringLiteral("JAILLOGNO")).setAsString(number);
        m_entry.open();
    }

    QString newEntry(const QString &number)
    {
        reopen(number);
        m_entry.append();
        const QDateTime now = QDateTime::currentDateTime();
        const auto set = [this](const char *name, const QVariant &value) {
            m_entry.fieldByName(QLatin1String(name)).setValue(value);
        };
        set("JAILLOGNO", number);
        set("DATE", QDateTime(now.date(), QTime(0, 0)));
        set("TIME", QDateTime(QDate(1899, 12, 30), now.time()));
        set("EntryDateTime", now);
        set("OccurrenceDateTime", now);
        set("OFFICER", QStringLiteral("WRITER"));
        set("PERNO", QStringLiteral("P-WRITER"));
        set("USERNAME", m_module.Session().xsJLUser());
        set("LOGCODE", QStringLiteral("MEAL"));
        set("CODEDESC", QStringLiteral("MEAL SERVICE"));
        set("FACICODE", QStringLiteral("MAIN"));
        set("FACILITY", QStringLiteral("TEST FACILITY"));
        set("DOORMSCODE", QStringLiteral("A-POD"));
        set("DOORMSDESC", QStringLiteral("TEST DORM"));
        set("RUNNINGCOUNT", 0);
        set("SupervisorLog", false);
        set("WatchLogFKey", QString(""));
        return QString();
    }

    QString openEntry(const QString &number)
    {
        reopen(number);
        if (m_entry.isEmpty())
            throw EQvError(QStringLiteral("no entry ") + number);
        return m_entry.fieldByName(QStringLiteral("RUNNINGCOUNT")).asString();
    }

    void link(const QString &bookNo, const QString &mniNo)
    {
        TQvMSQuery &insert = m_module.qryInsertInmateIntoJailLogRef();
        insert.paramByName(QStringLiteral("JAILOGNO")).setAsString(entryNo());
        insert.paramByName(QStringLiteral("BOOKNO")).setAsString(bookNo);
        insert.paramByName(QStringLiteral("MNINO")).setAsString(mniNo);
        insert.paramByName(QStringLiteral("UNIQUEKEY")).setAsString(NewUniqueKey());
        insert.execSQL();
    }

    QString burst(int count)
    {
        if (!m_numbers)
            m_numbers
                = std::make_unique<TdtmMastCfg>(TQvConfigInfo::forSettingsFile(m_settingsFile));
        QStringList issued;
        for (int i = 0; i < count; ++i) {
            const QString number = m_numbers->GetNextNumber(QStringLiteral("JLG"));
            if (number.isEmpty() || number.contains(QLatin1String("ERROR")))
                throw EQvError(QStringLiteral("no number: ") + number);
            m_module.dbJail().startTransaction();
            try {
                newEntry(number);
                m_entry.post();
                m_module.WriteJailLogTransLog(number, QString(), QString(), QString(),
                                              QStringLiteral("JBLOG"), etAdd);
                m_module.dbJail().commit();
            } catch (...) {
                m_module.dbJail().rollback();
                throw;
            }
            issued << number;
        }
        return issued.join(QLatin1Char(','));
    }

    QString adjustCount(int by)
    {
        m_entry.edit();
        TField &count = m_entry.fieldByName(QStringLiteral("RUNNINGCOUNT"));
        count.setAsInteger(qMax(0, count.asInteger() + by));
        try {
            m_entry.post();
        } catch (...) {
            // As the editor does: the count is given up, the row lock with it.
            m_entry.cancel();
            throw;
        }
        return count.asString();
    }

    TdtmJailLog &m_module;
    TQvMSQuery &m_entry;
    QString m_settingsFile;
    std::unique_ptr<TdtmMastCfg> m_numbers;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3 || args.size() > 4) {
        std::fprintf(stderr, "usage: jaillogwriter <settingsFile> <userName> "
                             "[<lockTimeoutMs>]\n");
        return 2;
    }
    try {
        TdtmJailLogServices services;
        services.sharedInteger = [](const QString &, const QString &, int d) { return d; };
        services.loginPerNo = [](const QString &login) { return "P-" + login; };
        TdtmJailLog module(TQvConfigInfo::forSettingsFile(args.at(1)), std::move(services));
        module.Session().beginLogin(args.at(2));
        if (args.size() == 4)
            module.dbJail().options().DefaultLockTimeout = args.at(3).toInt();
        module.dbJail().close();
        module.dbJail().open();
        Writer writer(module, args.at(1));
        answer(QStringLiteral("READY"));

        std::string line;
        while (std::getline(std::cin, line)) {
            const QStringList words = QString::fromUtf8(line).split(QLatin1Char(' '),
                                                                   Qt::SkipEmptyParts);
            if (words.isEmpty())
                continue;
            try {
                const QString value = writer.run(words);
                answer(value.isEmpty() ? QStringLiteral("OK") : QStringLiteral("OK ") + value);
            } catch (const std::exception &error) {
                answer(QStringLiteral("ERR ")
                       + QString::fromLatin1(errorMessage(error).toUtf8().toPercentEncoding()));
            }
        }
        return 0;
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 2;
    }
}
