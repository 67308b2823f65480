#pragma once

// The report operations on a demo jail: a recording output in place of the
// preview, the range set as the range dialog leaves it, the print events
// counted in the jail's transaction log.

#include "jaillog_fixture.h"

#include "core/reports/jaillogreports.h"
#include "core/suite/datetimeformats.h"
#include "core/suite/mastcfg.h"
#include "db/errors.h"

#include <QList>

// Keeps every run laid out; answers or fails as the test says.
struct ReportOutputLog
{
    QList<LogReportRun> prepared;
    int presented = 0;
    bool cancel = false;
    QString failWith;
};

class RecordingReportOutput : public ReportOutput
{
public:
    explicit RecordingReportOutput(ReportOutputLog &log) : m_log(log) {}
    bool prepare(const LogReportRun &run) override
    {
        if (!m_log.failWith.isEmpty())
            throw EQvError(m_log.failWith);
        m_log.prepared.append(run);
        return !m_log.cancel;
    }
    void present() override { ++m_log.presented; }

private:
    ReportOutputLog &m_log;
};

inline ReportOutputFactory recordingOutput(ReportOutputLog &log)
{
    return [&log] { return std::make_unique<RecordingReportOutput>(log); };
}

template<class Base>
class ReportDemoBase : public Base
{
protected:
    void SetUp() override
    {
        Base::SetUp();
        TdtmJailLog &data = this->make();
        data.Session().beginLogin(QStringLiteral("MWHITFIELD"));
        data.Session().setFacility(QStringLiteral("MAIN"), QStringLiteral("MAIN JAIL"));
        data.Session().setDorm(QStringLiteral("A-POD"), QStringLiteral("A POD"));
        mastCfg = std::make_unique<TdtmMastCfg>(jailSettingsOf(this->paths.settingsFile));
        context = std::make_unique<TJailLogReportContext>(data, *mastCfg, recordingOutput(output),
                                                          [] { return kJailNow; });
    }

    void TearDown() override
    {
        context.reset();
        mastCfg.reset();
        Base::TearDown();
    }

    TdtmJailLog &data() { return *this->module; }

    // As the range dialog leaves it: text in the workstation's formats.
    void setRange(const QDateTime &from, const QDateTime &to, const QString &dormStart = {},
                  const QString &dormEnd = {})
    {
        const TDateTimeFormats &f = dateTimeFormats();
        data().xsDateStart = f.shortDate(from.date());
        data().xsTimeStart = f.longTime(from.time());
        data().xsDateEnd = f.shortDate(to.date());
        data().xsTimeEnd = f.longTime(to.time());
        data().xsDormStart = dormStart;
        data().xsDormEnd = dormEnd;
    }

    // The day of the demo clock, whole.
    void setToday() { setRange(QDateTime(kJailNow.date(), QTime(0, 0)),
                               QDateTime(kJailNow.date(), QTime(23, 59, 59, 999))); }

    // The print events written, their notes in order.
    QStringList printNotes(const QString &table = QStringLiteral("JBLOG"))
    {
        auto q = data().dbJail().CreateDataSet();
        q->setSQLText(QStringLiteral("SELECT NOTE2 FROM JAILTRANSLOG WHERE EVENT = 17 AND "
                                     "EVENT_TABLE = :T ORDER BY EVENT_STAMP"));
        q->paramByName(QStringLiteral("T")).setValue(table);
        q->open();
        return this->column(*q, QStringLiteral("NOTE2"));
    }

    QStringList messages() const { return this->prompts.texts(); }

    static QStringList columnOf(const ReportTable &table, const QString &field)
    {
        QStringList values;
        for (int row = 0; row < table.rowCount(); ++row)
            values << table.value(row, field).toString();
        return values;
    }

    ReportOutputLog output;
    std::unique_ptr<TdtmMastCfg> mastCfg;
    std::unique_ptr<TJailLogReportContext> context;
};

using ReportDemo = ReportDemoBase<JailLogDemo>;
