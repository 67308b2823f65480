/*
 * A gtest fixture that copies a demo installation, builds the jail configuration and jail log
 * modules with fixed-clock services, and signs an officer into the facility and dorm before each
 * test. openNew and openExisting open the specific-entry query by JAILLOGNO and pass to show,
 * which builds and displays the editor. The editor's linking service calls linkBookings inside the
 * editor's work, while scalar, stored, links and audits read the jail database directly. Tests can
 * therefore compare what the editor shows with what was kept and audited. TearDown destroys the
 * editor before the modules it was built on.
 */
#pragma once

// The entry editor on a demo jail whose clocks stand still: the jail log and
// jail configuration modules with an officer's session, the entry prepared
// as the main window prepares it, every message recorded, and a linking
// dialog that links the first bookings of the jail.

#include "core/jaillog_fixture.h"

#include "core/jaillog/data/dmjaillog.h"
#include "core/jaillog/data/jailcfg.h"
#include "core/ui/recordinginteraction.h"
#include "db/connection/databasebackend.h"
#include "db/connection/qvsqldatabase.h"
#include "db/dataset/qvmsquery.h"
#include "db/errors.h"
#include "db/dataset/qvmstable.h"
#include "db/routines/datasetroutines.h"
#include "db/settings/qvconfiginfo.h"
#include "db/uniqueid.h"
#include "gui/jaillog/editor/jaillogrecord.h"
#include "gui/ui/datasetbinding.h"
#include "support/tempinstallation.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <memory>

// Every clock the fixture hands out answers this instant: the demo's generation time, the module's
// now, and the server clock.
inline const QDateTime kEditorNow(QDate(2026, 12, 16), QTime(14, 5));

class LogRecordDemo : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The demo is generated at kEditorNow with 1500 entries, 120 inmates and 8 watches; paths
        // carries the settings file both modules read.
        jl::admin::DemoOptions options;
        options.now = kEditorNow;
        options.entries = 1500;
        options.inmates = 120;
        options.watches = 8;
        paths = install.copyDemo(options);

        // A lambda, so each module gets its own config object read from the same settings file.
        auto config = [this] { return TQvConfigInfo::forSettingsFile(paths.settingsFile); };
        TdtmJAILCFGServices cfgServices;
        // A no-op, so a call to it leaves the test process running.
        cfgServices.terminateApplication = [] {};
        jailCfg = std::make_unique<TdtmJAILCFG>(config(), cfgServices);
        TdtmJailLogServices services;
        services.now = [] { return kEditorNow; };
        // sharedInteger answers its default argument; lastRunningCount answers 30, the same count
        // openNew writes into RUNNINGCOUNT.
        services.sharedInteger = [](const QString &, const QString &, int d) { return d; };
        services.loginPerNo = [](const QString &login) { return "P-" + login; };
        services.lastRunningCount = [](const QString &, const QString &) { return 30; };
        services.statusPanelText = [this](int, const QString &text) { panelTexts << text; };
        services.terminateApplication = [] {};
        jailLog = std::make_unique<TdtmJailLog>(config(), services);
        // Pins the database's notion of now, so stored timestamps match the editor's.
        jailLog->dbJail().setServerClock([] { return kEditorNow; });

        // The full-access rights on both levels let the editor offer editing and supervisor
        // entries.
        TJailLogSession &session = jailLog->Session();
        session.beginLogin(QStringLiteral("MWHITFIELD"));
        session.setFacility(QStringLiteral("MAIN"), QStringLiteral("MAIN JAIL"));
        session.setDorm(QStringLiteral("A-POD"), QStringLiteral("A POD"));
        session.setRights(TAccessLevel(QStringLiteral("FA")), TAccessLevel(QStringLiteral("FA")));
        // Opened here so the editor's code and condition drop-downs have rows; chooseCode fails on
        // an empty list.
        jailCfg->tblCFGLOGCODE().open();
        jailCfg->qryCfgConditionAttitude().open();
    }

    void TearDown() override
    {
        // closeEditor closes the entry query and clears the code filter, so it runs while both
        // modules still exist; jailLog then goes before jailCfg.
        closeEditor();
        jailLog.reset();
        jailCfg.reset();
    }

    TQvMSQuery &entry() { return jailLog->qrySpecificJailLog(); }

    // The new-entry command's preparation: a filled, appended row.
    TfrmJailLogRecord &openNew(const QString &number, bool watch = false, bool supervisor = false)
    {
        // linkBookings reads this number for every link row, so it is set before the query opens.
        jailLog->xsSelectedJailLogNo = number;
        // An empty key opens the query with no matching entry, and append then adds the one row
        // being filled.
        OpenWithParams({&entry()}, QStringLiteral("JAILLOGNO"), QString());
        entry().append();
        const auto set = [this](const char *field, const QVariant &value) {
            entry().fieldByName(QLatin1String(field)).setValue(value);
        };
        set("DATE", QDateTime(kEditorNow.date(), QTime(0, 0)));
        set("TIME", QDateTime(QDate(1899, 12, 30), kEditorNow.time()));
        set("EntryDateTime", kEditorNow);
        set("OccurrenceDateTime", kEditorNow);
        set("USERNAME", QStringLiteral("MWHITFIELD"));
        set("PERNO", QStringLiteral("P-MWHITFIELD"));
        set("OFFICER", QStringLiteral("MARCUS WHITFIELD"));
        set("PRIORITY", false);
        set("DOORMSCODE", QStringLiteral("A-POD"));
        set("DOORMSDESC", QStringLiteral("A POD"));
        set("FACICODE", QStringLiteral("MAIN"));
        set("FACILITY", QStringLiteral("MAIN JAIL"));
        set("JAILLOGNO", number);
        set("RUNNINGCOUNT", 30);
        set("SupervisorLog", supervisor);
        // A watch entry takes the first watch's key; with no watch rows scalar answers an invalid
        // QVariant.
        if (watch) {
            set("WatchLogFKey", scalar("SELECT UniqueKey FROM JBWatchLog ORDER BY UniqueKey"));
            set("CellNo", QStringLiteral("A-101"));
        } else {
            set("WatchLogFKey", QString());
            set("CellNo", QString());
        }
        // Shown as new, so the editor starts in insert mode over the appended row.
        return show(true, watch);
    }

    // The open command's preparation: the entry read by its number.
    TfrmJailLogRecord &openExisting(const QString &number, bool watch = false)
    {
        jailLog->xsSelectedJailLogNo = number;
        OpenWithParams({&entry()}, QStringLiteral("JAILLOGNO"), number);
        return show(false, watch);
    }

    TfrmJailLogRecord &show(bool isNew, bool watch)
    {
        // Watch entries see only watch codes, others activity or supervisor codes; closeEditor
        // clears the filter again.
        jailCfg->FilterLogCodes(watch ? TLogCodeLog::Watch : TLogCodeLog::ActivityOrSupervisor);
        TfrmJailLogRecordServices services;
        // Records what the editor passed, links toLink bookings, runs afterLinking and answers the
        // count linked, which is below toLink once the bookings run out.
        services.linkInmates = [this](QWidget *, int runningCount, bool decrement) {
            linkCalls << qMakePair(runningCount, decrement);
            const int linked = linkBookings(toLink);
            if (afterLinking)
                afterLinking();
            return linked;
        };
        services.refreshStatusBar = [this] { ++statusRefreshes; };
        editor = std::make_unique<TfrmJailLogRecord>(*jailLog, *jailCfg, services);
        editor->SetNewRecord(isNew);
        editor->SetWatchRecord(watch);
        editor->show();
        // Lets work the show queued run before the test starts clicking.
        QApplication::processEvents();
        return *editor;
    }

    void closeEditor()
    {
        // Each step checks its module, so a test may close the editor itself and TearDown can
        // still call this.
        editor.reset();
        if (jailLog)
            entry().close();
        if (jailCfg)
            jailCfg->ClearLogCodeFilter();
    }

    // Inserts links to the next bookings of the jail for the selected entry,
    // as the linking dialog does inside the editor's transaction.
    int linkBookings(int count)
    {
        // Ordered by BOOKNO and skipped past nextBooking, so successive calls take fresh bookings:
        // two calls linking 2 each take bookings 0–1, then 2–3.
        auto bookings = jailLog->dbJail().CreateDataSet();
        bookings->setSQLText(
            QStringLiteral("SELECT BOOKNO, TVRAID FROM JAILBOOK ORDER BY BOOKNO"));
        bookings->open();
        bookings->moveBy(nextBooking);
        int linked = 0;
        TQvMSQuery &insert = jailLog->qryInsertInmateIntoJailLogRef();
        for (; linked < count && !bookings->eof(); ++linked, bookings->next()) {
            insert.paramByName("JAILOGNO").setValue(jailLog->xsSelectedJailLogNo);
            insert.paramByName("BOOKNO").setValue(bookings->fieldByName("BOOKNO").value());
            insert.paramByName("MNINO").setValue(bookings->fieldByName("TVRAID").value());
            // Each link row gets its own new unique key.
            insert.paramByName("UNIQUEKEY").setValue(NewUniqueKey());
            insert.execSQL();
        }
        nextBooking += linked;
        return linked;
    }

    // Chooses a log code in the drop-down as the officer does.
    void chooseCode(const QString &code)
    {
        // An ASSERT in a void helper returns only from the helper; the calling test goes on.
        const int index = editor->dblkpLogCode->findData(code);
        ASSERT_GE(index, 0) << code.toStdString();
        editor->dblkpLogCode->setCurrentIndex(index);
        // setCurrentIndex does not emit activated, which a user's pick does, so it is emitted by
        // hand for handlers connected to it.
        emit editor->dblkpLogCode->activated(index);
    }

    void chooseCondition(int index)
    {
        editor->dblkpConditionAttitude->setCurrentIndex(index);
        emit editor->dblkpConditionAttitude->activated(index);
    }

    // The first column of the first row, or an invalid QVariant when the query finds nothing.
    QVariant scalar(const QString &tsql)
    {
        auto q = jailLog->dbJail().CreateDataSet();
        q->setSQLText(tsql);
        q->open();
        return q->isEmpty() ? QVariant() : q->fields(0).value();
    }

    // An invalid result means no JBLOG row has this number, which tests use to check that nothing
    // was stored.
    QVariant stored(const QString &number, const QString &column)
    {
        auto q = jailLog->dbJail().CreateDataSet();
        q->setSQLText(QStringLiteral("SELECT %1 FROM JBLOG WHERE JAILLOGNO = :N").arg(column));
        q->paramByName("N").setValue(number);
        q->open();
        return q->isEmpty() ? QVariant() : q->fields(0).value();
    }

    int links(const QString &number)
    {
        auto q = jailLog->dbJail().CreateDataSet();
        q->setSQLText(QStringLiteral("SELECT COUNT(*) FROM JL_JB_XREF WHERE JAILOGNO = :N"));
        q->paramByName("N").setValue(number);
        q->open();
        return q->fields(0).asInteger();
    }

    // Audit rows of the entry (or the booking) by event and note.
    int audits(const QString &key, TqvTransEventType event, const QString &note = QString())
    {
        // The note clause is added only for a non-empty note, so an empty note counts every row of
        // the event.
        auto q = jailLog->dbJail().CreateDataSet();
        q->setSQLText(QStringLiteral("SELECT COUNT(*) FROM JAILTRANSLOG WHERE KEY1 = :K "
                                     "AND EVENT = :E")
                      + (note.isEmpty() ? QString() : QStringLiteral(" AND NOTE2 = :N")));
        q->paramByName("K").setValue(key);
        q->paramByName("E").setValue(int(event));
        if (!note.isEmpty())
            q->paramByName("N").setValue(note);
        q->open();
        return q->fields(0).asInteger();
    }

    // The jail connection's own engine handle, for faults of the disk.
    DatabaseBackend &engine() { return jailLog->dbJail().backend(); }

    // The notes as plain text, for comparison with what was typed or stored.
    QString notesShown() const { return plainTextOf(*editor->dbmmLogNotes); }

    // Declared first, so the copied installation outlives the modules and the editor, which are
    // destroyed in reverse order.
    TempInstallation install;
    jl::admin::InstallationPaths paths;
    ScopedRecordingInteraction ui;
    // The editor is declared after both modules, so it is destroyed before them even without
    // TearDown.
    std::unique_ptr<TdtmJAILCFG> jailCfg;
    std::unique_ptr<TdtmJailLog> jailLog;
    std::unique_ptr<TfrmJailLogRecord> editor;
    QStringList panelTexts;
    int statusRefreshes = 0;
    // What the linking dialog links when run, and what it was given.
    int toLink = 0;
    // Bookings already linked in this test; linkBookings advances it by each call's count.
    int nextBooking = 0;
    // One pair per call: the running count and the decrement flag the editor passed.
    QList<QPair<int, bool>> linkCalls;
    // Runs in the dialog once its links are in.
    std::function<void()> afterLinking;
};
