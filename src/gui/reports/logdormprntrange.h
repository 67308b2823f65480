#pragma once

#include "gui/shell/themeforms.h"

#include <QDate>
#include <QObject>
#include <QTime>

#include <functional>
#include <utility>

class QBoxLayout;
class QDialog;

class QComboBox;
class QLineEdit;
class QPushButton;
class QWidget;
class TdtmJailLog;
class TSearchDateEdit;

// The two date boxes and two time boxes of a report range, kept in order:
// leaving a date box moves an earlier "to" date up to the "from" date;
// leaving a time box on a one-day range does the same for the times.
class TReportRangeBoxes : public QObject
{
    Q_OBJECT

public:
    TReportRangeBoxes(QWidget *parent, const QDate &today);

    TSearchDateEdit *dateStart = nullptr;
    TSearchDateEdit *dateEnd = nullptr;
    QLineEdit *timeStart = nullptr;
    QLineEdit *timeEnd = nullptr;

    // Invalid when the box is empty or holds no date or time.
    QDate startDate() const;
    QDate endDate() const;
    QTime startTime() const;
    QTime endTime() const;
    void setTimes(const QTime &start, const QTime &end);
    void setEnabled(bool enabled);

    void DateExit();
    void TimeExit();
    // The first failed check's warning, empty when the range is complete.
    QString missing() const;

private:
    QTime m_endTime; // the milliseconds the box does not show
};

// The dorm panel of a range dialog: two lists joined by "to".
struct TReportDormPanel
{
    QWidget *panel = nullptr;
    QComboBox *start = nullptr;
    QComboBox *end = nullptr;
};
TReportDormPanel addReportDormPanel(QWidget *dialog, QBoxLayout *column);
// Shows or hides the dorm panel: hidden, the window loses the panel's height
// (when it still has its designed height); shown, it has that height again.
void showReportDormPanel(QWidget *dialog, QWidget *panel, bool show, int designedHeight);
// "from", a centred "to" and "to" side by side in the row.
void addReportRangeRow(QBoxLayout *row, QWidget *from, QWidget *to);
// "&Ok" (the default button, and Enter) and "&Cancel" under the column.
std::pair<QPushButton *, QPushButton *> addOkCancel(QDialog *dialog, QBoxLayout *column);

// Fills both dorm lists with the dorms of the facility's log entries;
// answers false when there are none.
bool FillReportDormLists(TdtmJailLog &jailLog, const QString &facilityCode, QComboBox *from,
                         QComboBox *to);

// Asks the date and time range of a report and, for the reports over
// several dorms, the dorm range; leaves them as text in the data module.
class TfrmLogDormPrntRange : public TVekThemeForm
{
    Q_OBJECT

public:
    // today: the workstation's date (empty: the clock).
    explicit TfrmLogDormPrntRange(TdtmJailLog &jailLog, QWidget *parent = nullptr,
                                  std::function<QDate()> today = {});

    bool ShowDormSelection() const { return FShowDormSelection; }
    void SetShowDormSelection(bool show);
    int InitialFormHeight() const { return FInitialFormHeight; }

    // Clears the six range fields; without dorms says so and answers
    // Rejected without showing the dialog.
    int exec() override;
    // The Ok button and Enter: the checks, then the range into the module.
    void accept() override;

    TReportRangeBoxes *range = nullptr;
    QWidget *pnlDorm = nullptr;
    QComboBox *cbDormStart = nullptr;
    QComboBox *cbDormEnd = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;

private:
    TdtmJailLog &m_jailLog;
    bool FShowDormSelection = true;
    int FInitialFormHeight = 0;
    bool m_hasDorms = false;
};

// The range as the module keeps it: short date, long time, seconds and
// milliseconds of the start 0, of the end 59.999.
void StoreReportRange(TdtmJailLog &jailLog, const TReportRangeBoxes &range,
                      const QString &dormStart, const QString &dormEnd);
