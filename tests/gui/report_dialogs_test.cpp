// The range dialog and the watch log report dialog, offscreen on a demo
// jail: their defaults, the range kept in order, the checks and messages,
// and the watch report printed through a recording output.

#include "core/jaillog_fixture.h"
#include "core/report_requests_fixture.h"
#include "modaldriver.h"

#include "gui/reports/logdormprntrange.h"
#include "gui/reports/watchlogrpt.h"
#include "gui/search/filterwidgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

const QString kDays = QStringLiteral("Range of days must be entered.");
const QString kTimes = QStringLiteral("Range of times must be entered.");
const QString kDorms = QStringLiteral("A range of dorms must be entered.");

QDate demoToday()
{
    return kJailNow.date();
}

} // namespace

class ReportDialogs : public ReportDemo
{
protected:
    std::unique_ptr<TfrmLogDormPrntRange> rangeDialog(bool dorms)
    {
        auto dialog = std::make_unique<TfrmLogDormPrntRange>(data(), nullptr, demoToday);
        dialog->SetShowDormSelection(dorms);
        return dialog;
    }
};

TEST_F(ReportDialogs, DefaultsGiveTheWholeDayInTheWorkstationsFormats)
{
    auto dialog = rangeDialog(false);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Select a Date/Time Range"));
    dialog->accept();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    const TDateTimeFormats &f = dateTimeFormats();
    EXPECT_EQ(data().xsDateStart, f.shortDate(kJailNow.date()));
    EXPECT_EQ(data().xsDateEnd, f.shortDate(kJailNow.date()));
    EXPECT_EQ(data().xsTimeStart, f.longTime(QTime(0, 0)));
    EXPECT_EQ(data().xsTimeEnd, f.longTime(QTime(23, 59, 59, 999)));
    EXPECT_TRUE(data().xsDormStart.isEmpty());
    // The report reads the whole day back, to its last millisecond.
    const TReportRange range = readReportRange(data());
    EXPECT_EQ(range.start, QDateTime(kJailNow.date(), QTime(0, 0)));
    EXPECT_EQ(range.end, QDateTime(kJailNow.date(), QTime(23, 59, 59, 999)));
    EXPECT_TRUE(messages().isEmpty());
}

TEST_F(ReportDialogs, RangeIsKeptInOrderWhenABoxIsLeft)
{
    auto dialog = rangeDialog(false);
    TReportRangeBoxes &r = *dialog->range;
    r.dateEnd->setDate(kJailNow.date().addDays(-3));
    emit r.dateEnd->closedUp();
    EXPECT_EQ(r.dateEnd->date(), kJailNow.date()) << "moved up, not refused";

    const TDateTimeFormats &f = dateTimeFormats();
    r.timeStart->setText(f.longTime(QTime(10, 30)));
    r.timeEnd->setText(f.longTime(QTime(9, 0)));
    emit r.timeEnd->editingFinished();
    EXPECT_EQ(r.endTime(), QTime(10, 30));

    // Over several days an earlier "to" time is a range like any other.
    r.dateEnd->setDate(kJailNow.date().addDays(1));
    r.timeEnd->setText(f.longTime(QTime(9, 0)));
    emit r.timeEnd->editingFinished();
    EXPECT_EQ(r.endTime(), QTime(9, 0));
    dialog->accept();
    EXPECT_EQ(data().xsTimeEnd, f.longTime(QTime(9, 0, 59, 999)));
}

// The first failed check's warning keeps the dialog open.
struct CheckCase
{
    const char *name;
    bool dorms;
    bool clearDate;
    bool clearTime;
    int dormStart; // list index, -1 for none
    int dormEnd;
    QString warning; // empty: accepted
};

void PrintTo(const CheckCase &c, std::ostream *os)
{
    *os << c.name;
}

class RangeChecks : public ReportDialogs, public ::testing::WithParamInterface<CheckCase>
{};

TEST_P(RangeChecks, StopAtTheFirstFailure)
{
    const CheckCase &c = GetParam();
    auto dialog = rangeDialog(c.dorms);
    if (c.clearDate)
        dialog->range->dateStart->clearDate();
    if (c.clearTime)
        dialog->range->timeEnd->clear();
    ASSERT_GT(dialog->cbDormStart->count(), 1);
    dialog->cbDormStart->setCurrentIndex(c.dormStart);
    dialog->cbDormEnd->setCurrentIndex(c.dormEnd);
    dialog->accept();
    if (c.warning.isEmpty()) {
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
        EXPECT_TRUE(messages().isEmpty());
        EXPECT_EQ(data().xsDormStart,
                  c.dorms && c.dormStart >= 0 ? dialog->cbDormStart->itemText(c.dormStart)
                                              : QString());
        EXPECT_EQ(data().xsDormEnd,
                  c.dorms && c.dormEnd >= 0 ? dialog->cbDormEnd->itemText(c.dormEnd) : QString());
    } else {
        EXPECT_NE(dialog->result(), QDialog::Accepted);
        EXPECT_EQ(messages(), QStringList{c.warning});
        EXPECT_TRUE(data().xsDateStart.isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Each, RangeChecks,
    ::testing::Values(CheckCase{"NoDate", true, true, true, -1, -1, kDays},
                      CheckCase{"NoTime", true, false, true, -1, -1, kTimes},
                      CheckCase{"NoDorm", true, false, false, -1, -1, kDorms},
                      CheckCase{"OneDormEnd", true, false, false, -1, 1, QString()},
                      CheckCase{"BothDorms", true, false, false, 0, 1, QString()},
                      CheckCase{"DormsHidden", false, false, false, -1, -1, QString()}),
    [](const ::testing::TestParamInfo<CheckCase> &info) { return std::string(info.param.name); });

TEST_F(ReportDialogs, DormListsHoldTheFacilitysDormsAndTheHiddenPanelShortens)
{
    addEntry(TestEntry("D-1").in("MAIN", "C'POD"));
    auto dialog = rangeDialog(true);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Select Dorm and Date/Time"));
    QStringList dorms;
    for (int i = 0; i < dialog->cbDormStart->count(); ++i)
        dorms << dialog->cbDormStart->itemText(i);
    EXPECT_TRUE(dorms.contains(QStringLiteral("A-POD")));
    EXPECT_TRUE(dorms.contains(QStringLiteral("C'POD")));
    QStringList sorted = dorms;
    sorted.sort();
    EXPECT_EQ(dorms, sorted);
    EXPECT_EQ(dialog->cbDormStart->currentIndex(), -1);

    const int full = dialog->height();
    EXPECT_EQ(full, dialog->InitialFormHeight());
    dialog->SetShowDormSelection(false);
    EXPECT_LT(dialog->height(), full);
    EXPECT_TRUE(dialog->pnlDorm->isHidden());
    dialog->SetShowDormSelection(true);
    EXPECT_EQ(dialog->height(), full);
}

TEST_F(ReportDialogs, FacilityWithoutDormsEndsTheDialogUnshown)
{
    data().Session().setFacility(QStringLiteral("EMPTY"), QStringLiteral("NO ENTRIES"));
    data().xsDateStart = QStringLiteral("left over");
    auto dialog = rangeDialog(true);
    EXPECT_EQ(dialog->exec(), int(QDialog::Rejected));
    EXPECT_EQ(messages(), QStringList{QStringLiteral("There are no dorms to print.")});
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(data().xsDateStart.isEmpty()) << "a cancelled range leaves the fields empty";
}

TEST_F(ReportDialogs, EnterInATimeBoxActsAsOk)
{
    auto dialog = rangeDialog(false);
    ModalDriver driver;
    driver.whenModal<TfrmLogDormPrntRange>([](TfrmLogDormPrntRange *d) {
        d->range->timeStart->setFocus();
        QTest::keyClick(d->range->timeStart, Qt::Key_Return);
    });
    EXPECT_EQ(dialog->exec(), int(QDialog::Accepted));
    EXPECT_EQ(data().xsTimeStart, dateTimeFormats().longTime(QTime(0, 0)));
}

// --- the watch log report dialog

class WatchDialog : public ReportDemo
{
protected:
    QString anyOpenWatch()
    {
        return first(QStringLiteral("SELECT MIN(w.UniqueKey) FROM JBWatchLog w JOIN JailBook b "
                                    "ON w.BookNo = b.BookNo WHERE w.Complete = 0 AND "
                                    "w.Suspend = 0 AND b.CellKey IS NOT NULL"))
            .toString();
    }
};

TEST_F(WatchDialog, AllDatesPrintsTheWatchAndCloses)
{
    const QString key = anyOpenWatch();
    ASSERT_FALSE(key.isEmpty());
    ModalDriver driver;
    bool boxesEnabled = true;
    QString caption;
    driver.whenModal<TfrmWatchLogRpt>([&](TfrmWatchLogRpt *d) {
        caption = d->windowTitle();
        d->chkAllDates->setChecked(true);
        boxesEnabled = d->range->dateStart->isEnabled() || d->range->timeEnd->isEnabled();
        QTest::mouseClick(d->btnOk, Qt::LeftButton);
    });
    ShowWatchLogReport(nullptr, *context, QStringLiteral("MAIN"), QStringLiteral("A-POD"), key,
                       QStringLiteral("MWHITFIELD"), false, demoToday);
    EXPECT_EQ(caption, QStringLiteral("Select Date/Time Range"));
    EXPECT_FALSE(boxesEnabled);
    ASSERT_EQ(output.prepared.size(), 1);
    EXPECT_EQ(output.presented, 1);
    EXPECT_TRUE(output.prepared.first().allDates);
    EXPECT_EQ(printNotes(QStringLiteral("JBWatchLog")),
              QStringList{QStringLiteral("Watch Log Report")});
}

TEST_F(WatchDialog, NothingMatchedKeepsTheDialogOpen)
{
    TfrmWatchLogRpt dialog(*context, nullptr, demoToday);
    dialog.xsFaciCode = QStringLiteral("MAIN");
    dialog.xsDormCode = QStringLiteral("NO-SUCH");
    dialog.SetShowDormSelection(false);
    dialog.accept();
    EXPECT_EQ(messages(),
              QStringList{QStringLiteral("There are no records that match your search.")});
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(output.prepared.isEmpty());

    dialog.range->timeStart->clear();
    dialog.accept();
    EXPECT_EQ(messages().last(), kTimes);
    dialog.chkAllDates->setChecked(true);
    dialog.accept();
    EXPECT_EQ(messages().last(),
              QStringLiteral("There are no records that match your search."))
        << "all dates need no times";
}

TEST_F(WatchDialog, DormSelectionAsksForADormRange)
{
    TfrmWatchLogRpt dialog(*context, nullptr, demoToday);
    dialog.xsFaciCode = QStringLiteral("MAIN");
    dialog.SetShowDormSelection(true);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Select Dorm and Date/Time"));
    ASSERT_GT(dialog.cbDormStart->count(), 0);
    dialog.chkAllDates->setChecked(true);
    dialog.accept();
    EXPECT_EQ(messages(), QStringList{kDorms});

    dialog.xsFaciCode = QStringLiteral("EMPTY");
    dialog.SetShowDormSelection(true);
    EXPECT_EQ(dialog.exec(), int(QDialog::Rejected));
    EXPECT_EQ(messages().last(), QStringLiteral("There are no dorms to print."));
}
