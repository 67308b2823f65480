#pragma once

#include "core/reports/watchlogreportquery.h"
#include "gui/shell/themeforms.h"

#include <QDate>

#include <functional>

class QCheckBox;
class QComboBox;
class QPushButton;
class QWidget;
class TReportRangeBoxes;

// Asks the range of a watch log report (or all dates) and, when asked for,
// a dorm range; prints the watches it covers and closes, or says that
// nothing matched and stays open.
class TfrmWatchLogRpt : public TVekThemeForm
{
    Q_OBJECT

public:
    // today: the workstation's date (empty: the clock).
    explicit TfrmWatchLogRpt(TJailLogReportContext &context, QWidget *parent = nullptr,
                             std::function<QDate()> today = {});

    QString xsFaciCode;
    QString xsDormCode;
    QString xsWatchLogPKey;
    QString xsUserName;
    QString xsDateStart;
    QString xsDateEnd;
    QString xsTimeStart;
    QString xsTimeEnd;
    QString xsDormStart;
    QString xsDormEnd;

    bool ShowDormSelection() const { return FShowDormSelection; }
    void SetShowDormSelection(bool show);
    int InitialFormHeight() const { return FInitialFormHeight; }

    int exec() override;
    // Ok and Enter.
    void accept() override;

    TReportRangeBoxes *range = nullptr;
    QCheckBox *chkAllDates = nullptr;
    QWidget *pnlDorm = nullptr;
    QComboBox *cbDormStart = nullptr;
    QComboBox *cbDormEnd = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;

private:
    TJailLogReportContext &m_context;
    bool FShowDormSelection = true;
    int FInitialFormHeight = 0;
    bool m_noDorms = false;
};

// Shows the dialog modally for the facility and dorm, one watch (or every
// open watch with an empty key) and the user.
void ShowWatchLogReport(QWidget *owner, TJailLogReportContext &context, const QString &FaciCode,
                        const QString &DormCode, const QString &WatchLogPKey,
                        const QString &UserName, bool ShowDormSelection,
                        std::function<QDate()> today = {});
