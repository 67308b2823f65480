// Every leaf of the Reports menu, the watch print commands and the editor's
// Print, driven through the main window on a demo jail to a recording output.

#include "core/report_requests_fixture.h"
#include "mainwindow_fixture.h"
#include "modaldriver.h"

#include "core/jaillog/data/jailcfg.h"
#include "db/uniqueid.h"
#include "gui/jaillog/editor/jaillogrecord.h"
#include "gui/reports/logdormprntrange.h"
#include "gui/reports/watchlogrpt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

namespace {

const QString kSupervisor = QStringLiteral("DMORALES");
const QString kSupervisorPassword = QStringLiteral("SHIFT-LEAD-26");
const QString kAskInmates = QStringLiteral("Do you want to show the inmates on this report?");

QMenu *submenu(QMenu *menu, const QString &title)
{
    for (QAction *action : menu->actions())
        if (action->menu() && action->text() == title)
            return action->menu();
    ADD_FAILURE() << "no menu " << title.toStdString();
    return nullptr;
}

QAction *leafAction(QMenu *menu, const QString &caption)
{
    for (QAction *action : menu->actions())
        if (!action->menu() && action->text() == caption)
            return action;
    ADD_FAILURE() << "no leaf " << caption.toStdString();
    return nullptr;
}

// One leaf under "Order By", below "For [ dorm ] Dorm" or "Specify Dorm and Date/Time".
struct Leaf
{
    bool specifyDorm;
    QStringList orderBy; // path below "Order By"
    const char *layout;  // on the entry basis
    const char *title;   // before "Supervisor " and " With Linked Inmates"
    bool rangeReport;    // through the range report (else an inmate report)
    bool asksInmates;
};

const Leaf kLeaves[] = {
    {false, {"Date"}, "rptJailLogDate", "Jail Log Report By Date", true, true},
    {false, {"Log Code"}, "rptJailLogCode", "Jail Log Report By Code", true, true},
    {false, {"Officer"}, "rptByOfficer", "Jail Log Report By Officer", true, true},
    {false, {"Inmate", "JailLog No"}, "rptByLogNo", "", true, false},
    {false, {"Inmate", "Booking No"}, "rptByBookNo", "Jail Log Report By Inmate Booking No",
     false, false},
    {true, {"Date"}, "rptJLDormDateByDate", "Jail Log Report By Date", true, true},
    {true, {"Log Code"}, "rptJLDormDateByLogCode", "Jail Log Report By Code", true, true},
    {true, {"Officer"}, "rptJLDormDateByOfficer", "Jail Log Report By Officer", true, true},
    {true, {"Inmate", "JailLog No"}, "rptJLDormDateByLogNo",
     "Jail Log Report By Inmate JailLog No", false, false},
    {true, {"Inmate", "Booking No"}, "rptJLDormDateByBookNo",
     "Jail Log Report By Inmate Booking No", false, false},
};

} // namespace

class ReportMenu : public MainWindowDemo
{
protected:
    void SetUp() override
    {
        MainWindowDemo::SetUp();
        reportOutput = recordingOutput(output);
        makeModules();
        // A linked entry of each log today in the officer's dorm.
        addEntry(QStringLiteral("RPT-A"), 5, QStringLiteral("A-POD"), false);
        addEntry(QStringLiteral("RPT-S"), 6, QStringLiteral("A-POD"), true);
        const QString booking = scalar(QStringLiteral("SELECT MIN(BOOKNO) FROM JAILBOOK"))
                                    .toString();
        for (const char *number : {"RPT-A", "RPT-S"})
            jailLog->dbJail().execSql(
                QStringLiteral("INSERT INTO JL_JB_XREF (JAILOGNO, BOOKNO, MNINO, UNIQUEKEY) "
                               "VALUES (:J, :B, 'MNI', :K)"),
                {{"J", QString::fromLatin1(number)}, {"B", booking}, {"K", NewUniqueKey()}});
    }

    TfrmJailLog &openShown()
    {
        TfrmJailLog &w = open(kSupervisor, kSupervisorPassword);
        EXPECT_FALSE(w.Terminated()) << ui.texts().join('\n').toStdString();
        MainWindowDemo::show();
        w.UpdateActions();
        ui.clear();
        return w;
    }

    int printEvents(const QString &table)
    {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM JAILTRANSLOG WHERE EVENT = 17 AND "
                                     "EVENT_TABLE = '%1'")
                          .arg(table))
            .toInt();
    }

    ReportOutputLog output;
};

// The 40 leaves: each branch, each basis, each leaf of the table.
TEST_F(ReportMenu, EveryLeafPrintsItsReport)
{
    TfrmJailLog &w = openShown();
    int printed = 0;
    for (bool supervisor : {false, true}) {
        for (bool occurrence : {false, true}) {
            for (const Leaf &leaf : kLeaves) {
                const std::string where = std::string(supervisor ? "Supervisor " : "Activity ")
                                          + (occurrence ? "Occ " : "Entry ") + leaf.layout;
                QMenu *menu = submenu(w.mnuReports, supervisor ? QStringLiteral("Supervisor Logs")
                                                               : QStringLiteral("Activity Logs"));
                menu = submenu(menu, occurrence ? QStringLiteral("Based on Occurrence Date")
                                                : QStringLiteral("Based on Entry Date"));
                menu = leaf.specifyDorm
                           ? submenu(menu, QStringLiteral("Specify Dorm and Date/Time"))
                           : submenu(submenu(menu, QStringLiteral("For [ 'A-POD' ] Dorm")),
                                     QStringLiteral("Specify Date/Time"));
                menu = submenu(menu, QStringLiteral("Order By"));
                for (int i = 0; i + 1 < leaf.orderBy.size(); ++i)
                    menu = submenu(menu, leaf.orderBy.at(i));
                QAction *action = leafAction(menu, leaf.orderBy.last());
                ASSERT_NE(action, nullptr) << where;
                EXPECT_TRUE(action->isEnabled()) << where;

                ModalDriver driver;
                bool dormsAsked = false;
                driver.whenModal<TfrmLogDormPrntRange>([&](TfrmLogDormPrntRange *d) {
                    dormsAsked = d->ShowDormSelection();
                    if (dormsAsked) {
                        d->cbDormStart->setCurrentIndex(0);
                        d->cbDormEnd->setCurrentIndex(d->cbDormEnd->count() - 1);
                    }
                    QTest::mouseClick(d->btnOk, Qt::LeftButton);
                });
                ui.clear();
                output.prepared.clear();
                action->trigger();

                EXPECT_EQ(dormsAsked, leaf.specifyDorm) << where;
                EXPECT_EQ(ui.texts().contains(kAskInmates), leaf.asksInmates) << where;
                ASSERT_EQ(output.prepared.size(), 1) << where << ": "
                                                     << ui.texts().join('|').toStdString();
                ++printed;
                const LogReportRun &run = output.prepared.first();
                EXPECT_EQ(run.layout,
                          QString::fromLatin1(leaf.layout) + (occurrence ? "Occ" : ""))
                    << where;
                QString title = QString::fromLatin1(leaf.title);
                if (leaf.rangeReport && !title.isEmpty())
                    title += QStringLiteral(" With Linked Inmates");
                if (supervisor && !title.isEmpty())
                    title.prepend(QStringLiteral("Supervisor "));
                if (!leaf.rangeReport && !supervisor)
                    title.clear(); // the layout's own
                EXPECT_EQ(run.title, title) << where;
                // Only the branch's own log: the other log's linked entry stays out.
                const QString other = supervisor ? QStringLiteral("RPT-A")
                                                 : QStringLiteral("RPT-S");
                for (int row = 0; row < run.entries.rowCount(); ++row)
                    EXPECT_NE(run.entries.value(row, QStringLiteral("JAILLOGNO")).toString(),
                              other)
                        << where;
            }
        }
    }
    EXPECT_EQ(printed, 40);
    EXPECT_EQ(printEvents(QStringLiteral("JBLOG")), 40) << "one print event per report";
}

TEST_F(ReportMenu, CancelledRangePrintsAndWritesNothing)
{
    TfrmJailLog &w = openShown();
    ModalDriver driver;
    driver.whenModal<TfrmLogDormPrntRange>(
        [](TfrmLogDormPrntRange *d) { QTest::mouseClick(d->btnCancel, Qt::LeftButton); });
    w.PrintLogReport(TLogReportSort::sortLogDate, false, TLogReportPrimarySort::psEntryDate);
    EXPECT_TRUE(output.prepared.isEmpty());
    EXPECT_EQ(printEvents(QStringLiteral("JBLOG")), 0);
    EXPECT_TRUE(ui.texts().isEmpty());
}

TEST_F(ReportMenu, WatchCommandsPrintTheSelectedWatchOrTheDorms)
{
    TfrmJailLog &w = openShown();
    w.setActivePage(jl::jaillog::TLogPage::Watch);
    w.UpdateActions();
    ASSERT_TRUE(w.actPrintWatch->isEnabled()) << "the demo dorm has open watches";
    ASSERT_TRUE(w.actPrintAllWatches->isEnabled());
    // The dorm's name is in the report menu's caption, not in the pop-up's.
    EXPECT_EQ(w.miDormWatchLogs->text(), QStringLiteral("Dorm [ 'A-POD' ] Watch Logs"));
    EXPECT_EQ(w.actPrintAllWatches->text(), QStringLiteral("Print Dorm Watch Logs"));
    EXPECT_TRUE(w.miDormWatchLogs->isEnabled());
    const QString selected =
        jailLog->qryJBWatchLog().fieldByName(QStringLiteral("UniqueKey")).asString();

    for (QAction *command : {w.actPrintWatch, w.actPrintAllWatches}) {
        ModalDriver driver;
        driver.whenModal<TfrmWatchLogRpt>([](TfrmWatchLogRpt *d) {
            d->chkAllDates->setChecked(true);
            QTest::mouseClick(d->btnOk, Qt::LeftButton);
        });
        command->trigger();
    }
    ASSERT_EQ(output.prepared.size(), 2) << ui.texts().join('|').toStdString();
    QStringList keys;
    const ReportTable &one = output.prepared.at(0).entries;
    for (int row = 0; row < one.rowCount(); ++row)
        keys << one.value(row, QStringLiteral("UniqueKey")).toString();
    keys.removeDuplicates();
    EXPECT_EQ(keys, QStringList{selected});
    EXPECT_GE(output.prepared.at(1).entries.rowCount(), one.rowCount());
    EXPECT_EQ(printEvents(QStringLiteral("JBWatchLog")), 2);

    w.setActivePage(jl::jaillog::TLogPage::Activity);
    w.UpdateActions();
    EXPECT_FALSE(w.actPrintWatch->isEnabled());
}

TEST_F(ReportMenu, EditorPrintsItsEntryWithOrWithoutInmates)
{
    jailLog->xsSelectedJailLogNo = QStringLiteral("RPT-A");
    jailLog->qrySpecificJailLog().paramByName(QStringLiteral("JAILLOGNO"))
        .setValue(QStringLiteral("RPT-A"));
    jailLog->qrySpecificJailLog().open();
    TfrmJailLogRecordServices services;
    services.mastCfg = mastCfg.get();
    services.reportOutput = reportOutput;
    TfrmJailLogRecord editor(*jailLog, *jailCfg, services);
    editor.SetNewRecord(false);
    editor.SetWatchRecord(false);
    ASSERT_TRUE(editor.actPrint->isEnabled());

    ui.answerButton(UserInteraction::Button::No);
    editor.actPrint->trigger();
    ui.answerButton(UserInteraction::Button::Yes);
    editor.actPrint->trigger();
    ASSERT_EQ(output.prepared.size(), 2);
    EXPECT_EQ(output.prepared.at(0).title, QStringLiteral("Log Report"));
    EXPECT_TRUE(output.prepared.at(0).links.isEmpty());
    EXPECT_EQ(output.prepared.at(1).title, QStringLiteral("Log Report With Linked Inmates"));
    EXPECT_EQ(output.prepared.at(1).links.rowCount(), 1);
    EXPECT_TRUE(output.prepared.at(1).singleRecord);
    EXPECT_EQ(printEvents(QStringLiteral("JBLOG")), 2);
    jailLog->qrySpecificJailLog().close();
}
