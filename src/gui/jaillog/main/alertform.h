#pragma once

#include "gui/shell/themeforms.h"

class QLabel;
class QPushButton;

// The always-on-top "Warning" window of overdue and soon-due watches. Made
// once by the main window and only hidden and shown again after that.
class TfrmAlert : public TVekThemeForm
{
    Q_OBJECT

public:
    explicit TfrmAlert(QWidget *owner = nullptr);
    ~TfrmAlert() override;

    void pbOkClick();

    QLabel *imgWarning = nullptr;
    QLabel *lblWarningText = nullptr;
    QPushButton *pbOk = nullptr;
};

// The alert window once it exists; it lives as long as the main window.
extern TfrmAlert *frmAlert;
