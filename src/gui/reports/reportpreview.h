#pragma once

#include "core/reports/logreportrun.h"
#include "core/reports/reportengine.h"

#include <QPointer>

#include <functional>
#include <memory>

class QPrinter;
class QPrintPreviewDialog;
class QWidget;

// The report in the print preview window, opened maximised; the officer
// prints from there. Laying out shows a progress window with Cancel. The
// preview keeps no settings: each run starts from the defaults.
class PreviewReportOutput : public ReportOutput
{
public:
    explicit PreviewReportOutput(QWidget *parent = nullptr);
    ~PreviewReportOutput() override;

    bool prepare(const LogReportRun &run) override;
    void present() override;

    int pageCount() const { return m_engine ? m_engine->pageCount() : 0; }
    // How long work goes on before the progress window shows.
    void setProgressDelay(int milliseconds) { m_progressDelay = milliseconds; }
    // Called with the window just before it opens (tests act on it).
    void setBeforeShow(std::function<void(QPrintPreviewDialog &)> hook)
    {
        m_beforeShow = std::move(hook);
    }

private:
    void paintRequested(QPrinter *printer);
    ReportProgress progressWindow(const QString &label, int &total);

    QPointer<QWidget> m_parent;
    std::unique_ptr<ReportEngine> m_engine;
    std::function<void(QPrintPreviewDialog &)> m_beforeShow;
    int m_progressDelay = 400;
};

// Prints a laid-out report. Throws with a message naming the printer when it
// cannot print.
void printReport(const ReportEngine &engine, QPrinter &printer,
                 const ReportProgress &progress = {});
