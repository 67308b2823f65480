#include "watchlogrpt.h"

#include "logdormprntrange.h"

#include "core/jaillog/data/dmjaillog.h"
#include "core/suite/datetimeformats.h"
#include "core/ui/userinteraction.h"
#include "gui/search/filterwidgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmWatchLogRpt::TfrmWatchLogRpt(TJailLogReportContext &context, QWidget *parent,
                                 std::function<QDate()> today)
    : TVekThemeForm(parent)
    , m_context(context)
{
    setWindowTitle(QStringLiteral("Select Dorm and Date/Time"));
    auto *column = new QVBoxLayout(this);
    range = new TReportRangeBoxes(this, today ? today() : QDate::currentDate());

    auto *when = new QGroupBox(QStringLiteral("Date/Time"), this);
    auto *grid = new QVBoxLayout(when);
    auto *dates = new QHBoxLayout;
    addReportRangeRow(dates, range->dateStart, range->dateEnd);
    auto *times = new QHBoxLayout;
    addReportRangeRow(times, range->timeStart, range->timeEnd);
    chkAllDates = new QCheckBox(QStringLiteral("&All Dates/Times"), when);
    grid->addLayout(dates);
    grid->addLayout(times);
    grid->addWidget(chkAllDates);
    column->addWidget(when);
    connect(chkAllDates, &QCheckBox::toggled, this,
            [this](bool all) { range->setEnabled(!all); });

    const TReportDormPanel dorm = addReportDormPanel(this, column);
    pnlDorm = dorm.panel;
    cbDormStart = dorm.start;
    cbDormEnd = dorm.end;
    std::tie(btnOk, btnCancel) = addOkCancel(this, column);

    adjustSize();
    setFixedSize(sizeHint().expandedTo(QSize(320, 0)));
    FInitialFormHeight = height();
}

void TfrmWatchLogRpt::SetShowDormSelection(bool show)
{
    FShowDormSelection = show;
    showReportDormPanel(this, pnlDorm, show, FInitialFormHeight);
    setWindowTitle(show ? QStringLiteral("Select Dorm and Date/Time")
                        : QStringLiteral("Select Date/Time Range"));
    m_noDorms
        = show && !FillReportDormLists(m_context.jailLog(), xsFaciCode, cbDormStart, cbDormEnd);
}

int TfrmWatchLogRpt::exec()
{
    for (QString *field : {&xsDateStart, &xsDateEnd, &xsTimeStart, &xsTimeEnd, &xsDormStart,
                           &xsDormEnd})
        field->clear();
    if (m_noDorms) {
        userInteraction().information(QStringLiteral("There are no dorms to print."));
        setResult(Rejected);
        return Rejected;
    }
    return TVekThemeForm::exec();
}

void TfrmWatchLogRpt::accept()
{
    const bool allDates = chkAllDates->isChecked();
    QString warning;
    if (!allDates) {
        range->DateExit();
        range->TimeExit();
        warning = range->missing();
    }
    if (warning.isEmpty() && FShowDormSelection && cbDormStart->currentIndex() < 0
        && cbDormEnd->currentIndex() < 0)
        warning = QStringLiteral("A range of dorms must be entered.");
    if (!warning.isEmpty()) {
        userInteraction().warning(warning);
        return;
    }

    TWatchLogReportRequest request;
    request.faciCode = xsFaciCode;
    request.dormCode = xsDormCode;
    request.watchLogPKey = xsWatchLogPKey;
    request.userName = xsUserName;
    request.allDates = allDates;
    request.dormSelection = FShowDormSelection;
    if (FShowDormSelection) {
        xsDormStart = cbDormStart->currentText();
        xsDormEnd = cbDormEnd->currentText();
    }
    request.dormStart = xsDormStart;
    request.dormEnd = xsDormEnd;
    if (!allDates) {
        const TDateTimeFormats &formats = dateTimeFormats();
        const QTime start = range->startTime();
        const QTime end = range->endTime();
        request.range.start = QDateTime(range->startDate(),
                                        QTime(start.hour(), start.minute(), 0, 0));
        request.range.end = QDateTime(range->endDate(), QTime(end.hour(), end.minute(), 59, 999));
        xsDateStart = formats.shortDate(request.range.start.date());
        xsDateEnd = formats.shortDate(request.range.end.date());
        xsTimeStart = formats.longTime(request.range.start.time());
        xsTimeEnd = formats.longTime(request.range.end.time());
    }

    // Hiding the dialog here would end its modal loop; the preview opens over it.
    TWatchLogReport report(m_context);
    if (report.Print(request) == TWatchLogReport::Outcome::Empty)
        return;
    TVekThemeForm::accept();
}

void ShowWatchLogReport(QWidget *owner, TJailLogReportContext &context, const QString &FaciCode,
                        const QString &DormCode, const QString &WatchLogPKey,
                        const QString &UserName, bool ShowDormSelection,
                        std::function<QDate()> today)
{
    TfrmWatchLogRpt dialog(context, owner, std::move(today));
    dialog.xsFaciCode = FaciCode;
    dialog.xsDormCode = DormCode;
    dialog.xsWatchLogPKey = WatchLogPKey;
    dialog.xsUserName = UserName;
    dialog.SetShowDormSelection(ShowDormSelection);
    dialog.exec();
}
