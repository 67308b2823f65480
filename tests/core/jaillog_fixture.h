#pragma once

// A jail log data module on a demo jail whose clocks stand still, with
// helpers that add the rows a test needs beside the generated ones.

#include "core/jaillog/data/dmjaillog.h"
#include "core/ui/recordinginteraction.h"
#include "db/connection/qvsqldatabase.h"
#include "db/dataset/qvmsquery.h"
#include "db/settings/qvconfiginfo.h"
#include "db/uniqueid.h"
#include "support/engine.h"
#include "support/tempinstallation.h"

#include <QVariant>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>

inline const QDateTime kJailNow(QDate(2026, 12, 16), QTime(14, 5));

inline std::unique_ptr<TQvCustomConfigInfo> jailSettingsOf(const QString &settingsFile)
{
    return TQvConfigInfo::forSettingsFile(settingsFile);
}

// One log entry a test writes; the defaults make an activity entry of A-POD.
struct TestEntry
{
    explicit TestEntry(const QString &entryNumber) : number(entryNumber) {}

    TestEntry &ago(double minutes) { minutesAgo = minutes; return *this; }
    TestEntry &in(const QString &faci, const QString &dormCode)
    {
        facility = faci;
        dorm = dormCode;
        return *this;
    }
    TestEntry &by(const QString &login) { userName = login; return *this; }
    TestEntry &supervisor(const QVariant &flag) { supervisorLog = flag; return *this; }
    TestEntry &watch(const QVariant &key) { watchKey = key; return *this; }
    TestEntry &count(int heads) { runningCount = heads; return *this; }
    TestEntry &writtenBy(const QString &name, const QString &personnelNo)
    {
        officer = name;
        perNo = personnelNo;
        return *this;
    }

    QString number;
    double minutesAgo = 10;
    QString facility = QStringLiteral("MAIN");
    QString dorm = QStringLiteral("A-POD");
    QString userName = QStringLiteral("MWHITFIELD");
    QVariant supervisorLog = 0;
    QVariant watchKey = QString("");  // empty, not null
    int runningCount = 0;
    QString officer = QStringLiteral("TEST");
    QString perNo = QStringLiteral("P-TEST");
};

// Writes the entry into the jail database, its moment taken back from now.
inline void insertLogEntry(TQvSQLDatabase &db, const TestEntry &e, const QDateTime &now)
{
    const QDateTime at = now.addMSecs(-qint64(e.minutesAgo * 60000));
    db.execSql("INSERT INTO JBLOG (JAILLOGNO, DATE, TIME, EntryDateTime, OccurrenceDateTime, "
               "OFFICER, PERNO, USERNAME, PRIORITY, LOGCODE, CODEDESC, FACICODE, FACILITY, "
               "DOORMSCODE, DOORMSDESC, RUNNINGCOUNT, SupervisorLog, WatchLogFKey, UNIQUEKEY) "
               "VALUES (:JAILLOGNO, :DATE, :TIME, :EntryDateTime, :OccurrenceDateTime, "
               ":OFFICER, :PERNO, :USERNAME, 0, 'MEAL', 'MEAL SERVICE', :FACICODE, "
               "'TEST FACILITY', :DOORMSCODE, 'TEST DORM', :RUNNINGCOUNT, :SupervisorLog, "
               ":WatchLogFKey, :UNIQUEKEY)",
               {{"JAILLOGNO", e.number},
                {"DATE", QDateTime(at.date(), QTime(0, 0))},
                {"TIME", QDateTime(QDate(1899, 12, 30), at.time())},
                {"EntryDateTime", at},
                {"OccurrenceDateTime", at},
                {"OFFICER", e.officer},
                {"PERNO", e.perNo},
                {"USERNAME", e.userName},
                {"FACICODE", e.facility},
                {"DOORMSCODE", e.dorm},
                {"RUNNINGCOUNT", e.runningCount},
                {"SupervisorLog", e.supervisorLog},
                {"WatchLogFKey", e.watchKey},
                {"UNIQUEKEY", NewUniqueKey()}});
}

// On the server, statements read the clock of the demo's database, which
// stands still at kJailNow as well.
class JailLogDemo : public ::testing::Test
{
protected:
    virtual Engine engine() const { return Engine::Sqlite; }

    void SetUp() override
    {
        jl::admin::DemoOptions options;
        options.now = kJailNow;
        options.entries = 1500;
        options.inmates = 120;
        options.watches = 8;
        paths = install.copyDemo(options, engine());
    }

    TdtmJailLog &make(TdtmJailLogServices services = {})
    {
        if (!services.now)
            services.now = [] { return kJailNow; };
        if (!services.sharedInteger)
            services.sharedInteger = [](const QString &, const QString &, int d) { return d; };
        if (!services.loginPerNo)
            services.loginPerNo = [](const QString &login) { return "P-" + login; };
        if (!services.statusPanelText) {
            services.statusPanelText = [this](int panel, const QString &text) {
                panels.append({panel, text});
            };
        }
        if (!services.terminateApplication)
            services.terminateApplication = [this] { ++terminations; };
        module = std::make_unique<TdtmJailLog>(jailSettingsOf(paths.settingsFile),
                                               std::move(services));
        module->dbJail().setServerClock([] { return kJailNow; });
        return *module;
    }

    static QDateTime ago(double minutes)
    {
        return kJailNow.addMSecs(-qint64(minutes * 60000));
    }

    void exec(const QString &tsql, const QVariantHash &params = {})
    {
        module->dbJail().execSql(tsql, params);
    }

    QVariant first(const QString &tsql)
    {
        auto q = module->dbJail().CreateDataSet();
        q->setSQLText(tsql);
        q->open();
        return q->isEmpty() ? QVariant() : q->fields(0).value();
    }

    void addEntry(const TestEntry &e) { insertLogEntry(module->dbJail(), e, kJailNow); }

    // Rows of a column of an open dataset, from its first row on.
    static QStringList column(TQvDataSet &d, const QString &field)
    {
        QStringList values;
        for (d.first(); !d.eof(); d.next())
            values << d.fieldByName(field).asString();
        return values;
    }

    ScopedRecordingInteraction prompts;
    TempInstallation install;
    jl::admin::InstallationPaths paths;
    std::unique_ptr<TdtmJailLog> module;
    QList<QPair<int, QString>> panels;
    int terminations = 0;
};

// A JailLogDemo fixture on the engine of the test's parameter:
//   class XFixture : public JailLogDemo { ... };
//   using X = OnEngine<XFixture>;
//   TEST_P(X, ...)
//   INSTANTIATE_TEST_SUITE_P(Engines, X, bothEngines(), EngineName());
template<class Fixture>
class OnEngine : public Fixture, public ::testing::WithParamInterface<Engine>
{
protected:
    Engine engine() const override { return this->GetParam(); }
};

// The same for a fixture with cases of its own: each case on each engine.
//   INSTANTIATE_TEST_SUITE_P(Engines, X, ::testing::Combine(::testing::Values(...),
//                            bothEngines()), CaseOnEngineName());
template<class Fixture, class Case>
class CaseOnEngine : public Fixture,
                     public ::testing::WithParamInterface<std::tuple<Case, Engine>>
{
protected:
    Engine engine() const override { return std::get<1>(this->GetParam()); }
    const Case &testCase() const { return std::get<0>(this->GetParam()); }
};

// "<case name>_<engine>" of cases with a name.
struct CaseOnEngineName
{
    template<class Case>
    std::string operator()(const ::testing::TestParamInfo<std::tuple<Case, Engine>> &info) const
    {
        return std::string(std::get<0>(info.param).name) + "_"
               + engineName(std::get<1>(info.param));
    }
};
