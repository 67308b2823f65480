#pragma once

// The main window on a demo jail whose clocks stand still: the five data
// modules on the installation, the login answered by scripted dialogs, the
// facility and dorm chosen by code, every message recorded.

#include "core/access_fixture.h"
#include "core/jaillog_fixture.h"

#include "core/access/dmaccess.h"
#include "core/jaillog/data/dmjaillog.h"
#include "core/jaillog/data/jailcfg.h"
#include "core/suite/mastcfg.h"
#include "core/suite/sharedini.h"
#include "core/ui/recordinginteraction.h"
#include "db/connection/qvsqldatabase.h"
#include "db/dataset/qvmsquery.h"
#include "db/dataset/qvmstable.h"
#include "db/errors.h"
#include "db/settings/qvconfiginfo.h"
#include "gui/jaillog/main/jaillogwindow.h"
#include "gui/jaillog/main/warningsound.h"
#include "support/tempinstallation.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <memory>

inline const QDateTime kWindowNow(QDate(2026, 12, 16), QTime(14, 5));

// Keeps the files the window would have played; tests stay silent.
class RecordingWarningSound : public TWarningSound
{
public:
    void play(const QString &fileName) override { played << fileName; }
    QStringList played;
};

class MainWindowDemo : public ::testing::Test
{
protected:
    void SetUp() override
    {
        jl::admin::DemoOptions options;
        options.now = kWindowNow;
        options.entries = 1500;
        options.inmates = 120;
        options.watches = 8;
        paths = install.copyDemo(options);
    }

    void TearDown() override
    {
        window.reset();
        jailLog.reset();
        jailCfg.reset();
        mastCfg.reset();
        sharedINI.reset();
        access.reset();
    }

    void makeModules()
    {
        auto config = [this] { return TQvConfigInfo::forSettingsFile(paths.settingsFile); };
        access = std::make_unique<TdtmAccess>(config());
        access->dbEmpMast().setServerClock([] { return kWindowNow; });
        sharedINI = std::make_unique<TdtmSharedINI>(config());
        mastCfg = std::make_unique<TdtmMastCfg>(config());
        mastCfg->setToday([] { return kWindowNow.date(); });
        TdtmJAILCFGServices cfgServices;
        cfgServices.terminateApplication = [] {};
        jailCfg = std::make_unique<TdtmJAILCFG>(config(), cfgServices);
        TdtmJailLogServices services;
        services.now = [] { return kWindowNow; };
        services.sharedInteger = [this](const QString &group, const QString &id, int d) {
            return sharedINI->GetIntegerValue(group, id, d);
        };
        services.loginPerNo = [this](const QString &login) {
            return access->GetLoginPERNO(login);
        };
        services.lastRunningCount = [](const QString &, const QString &) { return 30; };
        services.statusPanelText = [this](int panel, const QString &text) {
            if (window)
                window->setStatusPanelText(panel, text);
        };
        services.terminateApplication = [] {};
        jailLog = std::make_unique<TdtmJailLog>(config(), services);
        jailLog->dbJail().setServerClock([] { return kWindowNow; });
    }

    // Logs the user in with the password and opens the window on the
    // facility and dorm named.
    TfrmJailLog &open(const QString &user, const QString &password,
                      const QString &facility = QStringLiteral("MAIN"),
                      const QString &dorm = QStringLiteral("A-POD"))
    {
        if (!access)
            makeModules();
        prompts.logins.push_back(typed(user, password));
        if (facilityChoices.isEmpty())
            facilityChoices << facility;
        if (dormChoices.isEmpty())
            dormChoices << dorm;
        TfrmJailLogServices services;
        services.arguments = arguments;
        services.loginPrompts = &prompts;
        services.chooseFacility = [this](QWidget *, TQvDataSet &rows) {
            const QString choice = facilityChoices.isEmpty() ? QString()
                                                             : facilityChoices.takeFirst();
            facilityAsked << choice;
            return choose(rows, QStringLiteral("FACILITYID"), choice);
        };
        services.chooseDorm = [this](QWidget *, TQvDataSet &rows) {
            const QString choice = dormChoices.isEmpty() ? QString() : dormChoices.takeFirst();
            dormAsked << choice;
            if (choice == kFailingChoice)
                throw EDatabaseError(QStringLiteral("The dorm list could not be read."));
            return choose(rows, QStringLiteral("DORMCODE"), choice);
        };
        services.terminate = [this](int code) { exitCodes << code; };
        services.now = [this] { return kWindowNow.addSecs(windowClockAdvance); };
        services.showLogRecord = showLogRecord;
        services.warningSound = warningSound;
        services.reportOutput = reportOutput;
        window = std::make_unique<TfrmJailLog>(
            TJailLogModules{*access, *sharedINI, *mastCfg, *jailCfg, *jailLog}, services);
        return *window;
    }

    // Shows the window as the start-up does, and makes it the active one.
    void show()
    {
        window->show();
        QApplication::setActiveWindow(window.get());
        window->activateWindow();
        QApplication::processEvents();
    }

    // A choice that makes the dialog fail as a lost connection would.
    static inline const QString kFailingChoice = QStringLiteral("!FAIL");

    // An empty name cancels the dialog (as does running out of choices).
    static bool choose(TQvDataSet &rows, const QString &field, const QString &value)
    {
        if (value.isEmpty())
            return false;
        if (!rows.active())
            rows.open();
        EXPECT_TRUE(rows.locate(field, value)) << value.toStdString();
        return true;
    }

    QVariant scalar(const QString &tsql)
    {
        auto q = jailLog->dbJail().CreateDataSet();
        q->setSQLText(tsql);
        q->open();
        return q->isEmpty() ? QVariant() : q->fields(0).value();
    }

    int transLogEvents(TqvTransEventType event)
    {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM JAILTRANSLOG WHERE EVENT = %1")
                          .arg(int(event)))
            .toInt();
    }

    // A log entry of the demo facility, minutes before the clock.
    void addEntry(const QString &number, double minutesAgo,
                  const QString &dorm = QStringLiteral("A-POD"), bool supervisor = false,
                  const QString &officer = QStringLiteral("TEST OFFICER"),
                  const QString &perNo = QStringLiteral("P-TEST"))
    {
        if (!access)
            makeModules();
        insertLogEntry(jailLog->dbJail(),
                       TestEntry(number).ago(minutesAgo).in("MAIN", dorm).by("TEST")
                           .supervisor(supervisor ? 1 : 0).writtenBy(officer, perNo),
                       kWindowNow);
    }

    // The values of one column over every row of a view.
    static QStringList column(TQvDataSet &view, const QString &field)
    {
        QStringList values;
        if (!view.active())
            return values;
        view.fetchAll();
        const int current = view.recNo();
        for (view.first(); !view.eof(); view.next())
            values << view.fieldByName(field).asString();
        if (current > 0)
            view.setRecNo(current);
        return values;
    }

    TempInstallation install;
    jl::admin::InstallationPaths paths;
    ScopedRecordingInteraction ui;
    ScriptedPrompts prompts;
    std::optional<QStringList> arguments = QStringList();
    // What the facility and dorm dialogs choose, one per showing.
    QStringList facilityChoices;
    QStringList dormChoices;
    QStringList facilityAsked;
    QStringList dormAsked;
    QList<int> exitCodes;
    // Where the window's reports go; empty: the program's default output.
    ReportOutputFactory reportOutput;
    // The entry editor the window shows; empty: none.
    std::function<void(QWidget *, bool, bool)> showLogRecord;
    // Seconds the window's own clock runs ahead of the stopped server clock.
    qint64 windowClockAdvance = 0;
    std::shared_ptr<RecordingWarningSound> warningSound =
        std::make_shared<RecordingWarningSound>();

    std::unique_ptr<TdtmAccess> access;
    std::unique_ptr<TdtmSharedINI> sharedINI;
    std::unique_ptr<TdtmMastCfg> mastCfg;
    std::unique_ptr<TdtmJAILCFG> jailCfg;
    std::unique_ptr<TdtmJailLog> jailLog;
    std::unique_ptr<TfrmJailLog> window;
};
