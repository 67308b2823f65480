/*
 * Builds the report range dialog from reusable parts. TReportRangeBoxes holds the two date boxes
 * and two time boxes and keeps them in order as the user leaves them. FillReportDormLists reads
 * the facility's dorms into both lists, and StoreReportRange writes the finished range as text
 * into the data module. The dialog puts these into one column: exec clears the module's range
 * fields first, and accept corrects and checks the range before it stores anything.
 */
#include "logdormprntrange.h"

#include "core/jaillog/data/dmjaillog.h"
#include "core/suite/datetimeformats.h"
#include "core/ui/userinteraction.h"
#include "db/dataset/field.h"
#include "db/dataset/qvmsquery.h"
#include "db/dialect/sqltext.h"
#include "gui/search/filterwidgets.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// 10:15:42.300 becomes 10:15:00.000; an invalid time stays invalid.
QTime startOfMinute(const QTime &time)
{
    return QTime(time.hour(), time.minute(), 0, 0);
}

// 10:15:42 becomes 10:15:59.999, so the whole last minute falls inside the range.
QTime endOfMinute(const QTime &time)
{
    return QTime(time.hour(), time.minute(), 59, 999);
}

} // namespace

// --- range boxes ------------------------------------------------------------------

TReportRangeBoxes::TReportRangeBoxes(QWidget *parent, const QDate &today)
    : QObject(parent)
{
    // The boxes belong to the parent widget, not to this object; this object is also the parent's
    // child, so both go away with the dialog.
    dateStart = new TSearchDateEdit(parent);
    dateEnd = new TSearchDateEdit(parent);
    dateStart->setDate(today);
    dateEnd->setDate(today);
    timeStart = new QLineEdit(parent);
    timeEnd = new QLineEdit(parent);
    // The default range runs from midnight to the last millisecond of the day.
    setTimes(QTime(0, 0), QTime(23, 59, 59, 999));
    connect(dateStart, &TSearchDateEdit::closedUp, this, &TReportRangeBoxes::DateExit);
    connect(dateEnd, &TSearchDateEdit::closedUp, this, &TReportRangeBoxes::DateExit);
    connect(timeStart, &QLineEdit::editingFinished, this, &TReportRangeBoxes::TimeExit);
    connect(timeEnd, &QLineEdit::editingFinished, this, &TReportRangeBoxes::TimeExit);
}

QDate TReportRangeBoxes::startDate() const
{
    // An empty box gives an invalid date, so DateExit, TimeExit and missing() all treat it as not
    // entered.
    return dateStart->isEmpty() ? QDate() : dateStart->date();
}

QDate TReportRangeBoxes::endDate() const
{
    return dateEnd->isEmpty() ? QDate() : dateEnd->date();
}

QTime TReportRangeBoxes::startTime() const
{
    return dateTimeFormats().readTime(timeStart->text().trimmed());
}

QTime TReportRangeBoxes::endTime() const
{
    // Returns the stored end time only while the box still shows exactly what was written into it.
    // If the display format drops milliseconds, the box still yields 23:59:59.999 and not
    // 23:59:59.000. Once the user edits the text, the parsed value is used.
    const QTime shown = dateTimeFormats().readTime(timeEnd->text().trimmed());
    // The box may not show milliseconds; what it was set to still counts.
    if (shown.isValid() && m_endTime.isValid()
        && dateTimeFormats().longTime(m_endTime) == timeEnd->text().trimmed())
        return m_endTime;
    return shown;
}

void TReportRangeBoxes::setTimes(const QTime &start, const QTime &end)
{
    // m_endTime is set together with the text so that endTime() can match the two.
    timeStart->setText(dateTimeFormats().longTime(start));
    m_endTime = end;
    timeEnd->setText(dateTimeFormats().longTime(end));
}

void TReportRangeBoxes::setEnabled(bool enabled)
{
    for (QWidget *box : {static_cast<QWidget *>(dateStart), static_cast<QWidget *>(dateEnd),
                         static_cast<QWidget *>(timeStart), static_cast<QWidget *>(timeEnd)})
        box->setEnabled(enabled);
}

void TReportRangeBoxes::DateExit()
{
    // From 5 March and to 3 March makes the "to" date 5 March; an empty box is left as it is.
    if (startDate().isValid() && endDate().isValid() && endDate() < startDate())
        dateEnd->setDate(startDate());
}

void TReportRangeBoxes::TimeExit()
{
    // Times are only ordered when the range covers one day; across several days a later start time
    // is allowed.
    if (startDate() != endDate())
        return;
    const QTime from = startTime();
    const QTime to = endTime();
    if (from.isValid() && to.isValid() && to < from) {
        // From 09:30 and to 08:00 makes the end 09:30. m_endTime is updated as well, so endTime()
        // keeps agreeing with the box.
        m_endTime = from;
        timeEnd->setText(dateTimeFormats().longTime(from));
    }
}

QString TReportRangeBoxes::missing() const
{
    // Dates are checked before times, and only the first failure is reported.
    if (!startDate().isValid() || !endDate().isValid())
        return QStringLiteral("Range of days must be entered.");
    if (!startTime().isValid() || !endTime().isValid())
        return QStringLiteral("Range of times must be entered.");
    return {};
}

bool FillReportDormLists(TdtmJailLog &jailLog, const QString &facilityCode, QComboBox *from,
                         QComboBox *to)
{
    // The module's shared query is closed before new SQL is set and closed again after reading, so
    // it is left closed.
    TQvMSQuery &query = jailLog.qryGeneric();
    query.close();
    // The facility code is trimmed and quoted as a string literal. READUNCOMMITTED is a table hint
    // that reads without waiting on locks.
    query.setSQLText(QStringLiteral("SELECT DISTINCT DOORMSCODE FROM JBLOG (READUNCOMMITTED) "
                                    "WHERE DOORMSCODE IS NOT NULL AND FACICODE = ")
                     + jl::sql::quotedString(facilityCode.trimmed()));
    query.open();
    QStringList dorms;
    for (query.first(); !query.eof(); query.next())
        dorms << query.fieldByName(QStringLiteral("DOORMSCODE")).asString();
    query.close();
    // The names are sorted here, after DISTINCT has removed duplicates.
    dorms.sort();
    for (QComboBox *list : {from, to}) {
        list->clear();
        list->addItems(dorms);
        // No dorm starts out chosen; accept() checks for this through currentIndex.
        list->setCurrentIndex(-1);
    }
    // The dialog's exec() refuses to open when this is false.
    return !dorms.isEmpty();
}

void StoreReportRange(TdtmJailLog &jailLog, const TReportRangeBoxes &range,
                      const QString &dormStart, const QString &dormEnd)
{
    const TDateTimeFormats &formats = dateTimeFormats();
    // Start times go back to the whole minute and end times forward to its last millisecond. For
    // example, 10:15:42 to 11:20:05 is stored as 10:15:00 to 11:20:59.999.
    jailLog.xsDateStart = formats.shortDate(range.startDate());
    jailLog.xsDateEnd = formats.shortDate(range.endDate());
    jailLog.xsTimeStart = formats.longTime(startOfMinute(range.startTime()));
    jailLog.xsTimeEnd = formats.longTime(endOfMinute(range.endTime()));
    jailLog.xsDormStart = dormStart;
    jailLog.xsDormEnd = dormEnd;
}

// --- the dialog -------------------------------------------------------------------

TReportDormPanel addReportDormPanel(QWidget *dialog, QBoxLayout *column)
{
    auto *panel = new QGroupBox(QStringLiteral("Dorm"), dialog);
    auto *row = new QHBoxLayout(panel);
    TReportDormPanel dorm{panel, new QComboBox(panel), new QComboBox(panel)};
    addReportRangeRow(row, dorm.start, dorm.end);
    column->addWidget(panel);
    return dorm;
}

// Shrinks the window only while it is still at the designed height, so hiding twice does not
// shrink it twice. For example, a height of 300 with a 60-pixel panel becomes 240, and a second
// hide leaves 240 unchanged.
void showReportDormPanel(QWidget *dialog, QWidget *panel, bool show, int designedHeight)
{
    panel->setVisible(show);
    if (show)
        dialog->setFixedHeight(designedHeight);
    else if (dialog->height() == designedHeight)
        dialog->setFixedHeight(designedHeight - panel->sizeHint().height());
}

void addReportRangeRow(QBoxLayout *row, QWidget *from, QWidget *to)
{
    row->addWidget(from);
    // The label has no parent yet; adding it to the row gives it the row's widget as parent.
    auto *label = new QLabel(QStringLiteral("to"));
    label->setAlignment(Qt::AlignCenter);
    row->addWidget(label);
    row->addWidget(to);
}

std::pair<QPushButton *, QPushButton *> addOkCancel(QDialog *dialog, QBoxLayout *column)
{
    // The stretch pushes both buttons to the right edge.
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *ok = new QPushButton(QStringLiteral("&Ok"), dialog);
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("&Cancel"), dialog);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    column->addLayout(buttons);
    // accept and reject are virtual, so a dialog that overrides accept gets its own checks here.
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return {ok, cancel};
}

TfrmLogDormPrntRange::TfrmLogDormPrntRange(TdtmJailLog &jailLog, QWidget *parent,
                                           std::function<QDate()> today)
    : TVekThemeForm(parent)
    , m_jailLog(jailLog)
{
    setWindowTitle(QStringLiteral("Select Dorm and Date/Time"));
    auto *column = new QVBoxLayout(this);
    // today can be injected; without it the range starts on the clock's date.
    range = new TReportRangeBoxes(this, today ? today() : QDate::currentDate());

    auto *dates = new QGroupBox(QStringLiteral("Date"), this);
    addReportRangeRow(new QHBoxLayout(dates), range->dateStart, range->dateEnd);
    column->addWidget(dates);

    auto *times = new QGroupBox(QStringLiteral("Time"), this);
    addReportRangeRow(new QHBoxLayout(times), range->timeStart, range->timeEnd);
    column->addWidget(times);

    const TReportDormPanel dorm = addReportDormPanel(this, column);
    pnlDorm = dorm.panel;
    cbDormStart = dorm.start;
    cbDormEnd = dorm.end;
    std::tie(btnOk, btnCancel) = addOkCancel(this, column);

    adjustSize();
    // The dialog is fixed at its natural size, at least 320 pixels wide. This height, with the
    // dorm panel shown, becomes the designed height that showReportDormPanel restores.
    setFixedSize(sizeHint().expandedTo(QSize(320, 0)));
    FInitialFormHeight = height();
    // The lists are filled once, for the session's facility, and the result decides what exec()
    // does.
    m_hasDorms = FillReportDormLists(jailLog, jailLog.Session().xsFACILITYCODE(), cbDormStart,
                                     cbDormEnd);
}

void TfrmLogDormPrntRange::SetShowDormSelection(bool show)
{
    FShowDormSelection = show;
    showReportDormPanel(this, pnlDorm, show, FInitialFormHeight);
    setWindowTitle(show ? QStringLiteral("Select Dorm and Date/Time")
                        : QStringLiteral("Select a Date/Time Range"));
}

int TfrmLogDormPrntRange::exec()
{
    // Clearing comes first, so a refused or cancelled dialog leaves all six fields empty.
    for (QString *field : {&m_jailLog.xsDateStart, &m_jailLog.xsDateEnd, &m_jailLog.xsTimeStart,
                           &m_jailLog.xsTimeEnd, &m_jailLog.xsDormStart, &m_jailLog.xsDormEnd})
        field->clear();
    if (!m_hasDorms) {
        userInteraction().information(QStringLiteral("There are no dorms to print."));
        // Setting the result keeps result() in line with the value returned without showing the
        // dialog.
        setResult(Rejected);
        return Rejected;
    }
    return TVekThemeForm::exec();
}

void TfrmLogDormPrntRange::accept()
{
    // What the officer typed last counts, even without leaving the box.
    range->DateExit();
    // DateExit runs first because TimeExit only orders the times once the dates are equal.
    range->TimeExit();
    QString warning = range->missing();
    // The dorm warning appears only when both lists are empty. With one list chosen, the other is
    // stored as empty text, since currentText() of index -1 is empty.
    if (warning.isEmpty() && FShowDormSelection && cbDormStart->currentIndex() < 0
        && cbDormEnd->currentIndex() < 0)
        warning = QStringLiteral("A range of dorms must be entered.");
    if (!warning.isEmpty()) {
        userInteraction().warning(warning);
        return;
    }
    // With the panel hidden, both dorms are stored empty.
    const bool dorms = FShowDormSelection;
    StoreReportRange(m_jailLog, *range, dorms ? cbDormStart->currentText() : QString(),
                     dorms ? cbDormEnd->currentText() : QString());
    TVekThemeForm::accept();
}
