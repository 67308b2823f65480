#pragma once

#include "core/errorreport/errorreporter.h"
#include "gui/shell/themeforms.h"
#include "gui/ui/timednotice.h"

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

// Tells the user what failed and asks whether the report may go to support.
// Always on top; closes by itself (as if Close were pressed) after 30 seconds.
class TErrorReportDialog : public TVekThemeForm
{
    Q_OBJECT

public:
    static constexpr int AutoCloseSeconds = 30;

    // The terminate button appears from the second error of the process on.
    TErrorReportDialog(const jl::errorreport::ErrorReport &report, int errorCount,
                       QWidget *parent = nullptr);

    // Starts the countdown to closing by itself; the real one counts seconds.
    void startAutoClose(NoticeCountdown &countdown);

    jl::errorreport::ReportPresenter::Choice choice() const;

    QCheckBox *sendBox() const { return m_send; }
    QCheckBox *screenshotBox() const { return m_screenshot; }
    QPlainTextEdit *reproduceEdit() const { return m_reproduce; }
    QPlainTextEdit *detailsView() const { return m_details; }
    QPushButton *detailsButton() const { return m_detailsButton; }
    QPushButton *terminateButton() const { return m_terminate; }
    QPushButton *closeButton() const { return m_close; }

private:
    QCheckBox *m_send;
    QCheckBox *m_screenshot;
    QPlainTextEdit *m_reproduce;
    QPlainTextEdit *m_details;
    QPushButton *m_detailsButton;
    QPushButton *m_terminate;
    QPushButton *m_close;
    bool m_terminateChosen = false;
};

// The presenter the program uses: the dialog above, a picture of the active
// window, and what the windows know about the moment of the error.
class DialogReportPresenter : public jl::errorreport::ReportPresenter
{
public:
    // Without a countdown the dialog closes after the real 30 seconds.
    explicit DialogReportPresenter(std::unique_ptr<NoticeCountdown> countdown = {});

    Choice present(const jl::errorreport::ErrorReport &report, int errorCount) override;
    QByteArray screenshot() override;
    QList<jl::errorreport::Fact> windowFacts() override;
    void sendFailed(const QString &failure) override;

private:
    std::unique_ptr<NoticeCountdown> m_countdown;
};
