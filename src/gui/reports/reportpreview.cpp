/*
 * Lays out a log report and shows it in a print preview. prepare builds a fresh engine under a
 * progress window and keeps it only if the layout finished. present opens a maximised preview on a
 * new printer. Each paint request prints through printReport, and failures are shown as warnings.
 * printReport checks the printer before and after painting and wraps engine errors with the name
 * of the destination.
 */
#include "reportpreview.h"

#include "core/reports/logreportlayouts.h"
#include "db/errors.h"

#include <QApplication>
#include <QMessageBox>
#include <QPrintPreviewDialog>
#include <QGuiApplication>
#include <QPrinter>
#include <QScreen>
#include <QProgressDialog>

PreviewReportOutput::PreviewReportOutput(QWidget *parent)
    : m_parent(parent)
{}

PreviewReportOutput::~PreviewReportOutput() = default;

// A progress window that answers "cancel" once its button was pressed; it
// shows itself only when the work takes a while.
ReportProgress PreviewReportOutput::progressWindow(const QString &label, int &total)
{
    // The callback owns the dialog through a shared pointer, so the dialog lives as long as the
    // callback does. The range 0 to 1 is replaced on the first report.
    auto dialog = std::make_shared<QProgressDialog>(label, QObject::tr("Cancel"), 0, 1, m_parent);
    dialog->setWindowTitle(QObject::tr("Report"));
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->setMinimumDuration(m_progressDelay);
    dialog->setAutoClose(false);
    dialog->setAutoReset(false);
    // The callback writes the caller's total by reference, so that variable must outlive every
    // call.
    return [dialog, &total](int done, int all) {
        total = all;
        if (dialog->maximum() != all)
            dialog->setMaximum(std::max(all, 1));
        dialog->setValue(std::min(done, std::max(all, 1)));
        if (done >= all)
            dialog->hide();
        return !dialog->wasCanceled();
    };
}

bool PreviewReportOutput::prepare(const LogReportRun &run)
{
    // The old engine is dropped first, so a cancelled or failed layout leaves none and present()
    // does nothing.
    m_engine.reset();
    auto engine = std::make_unique<ReportEngine>(logReportDefinition(run));
    int total = 0;
    if (!engine->layout(progressWindow(QObject::tr("Laying out the report..."), total)))
        return false;
    m_engine = std::move(engine);
    return true;
}

void PreviewReportOutput::paintRequested(QPrinter *printer)
{
    if (!m_engine || !printer)
        return;
    int total = 0;
    try {
        // Errors are caught here and shown as a message instead of leaving the preview's signal
        // handler.
        printReport(*m_engine, *printer,
                    progressWindow(QObject::tr("Preparing the pages..."), total));
    } catch (const std::exception &e) {
        QMessageBox::warning(m_parent, QObject::tr("Print"), errorMessage(e));
    }
}

void PreviewReportOutput::present()
{
    if (!m_engine)
        return;
    // A printer of its own each time: nothing carries over from a last run.
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(m_engine->pageLayout());
    printer.setDocName(m_engine->definition().name);
    QPrintPreviewDialog dialog(&printer, m_parent);
    dialog.setWindowTitle(QObject::tr("Print Preview"));
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested,
                     [this](QPrinter *p) { paintRequested(p); });
    // The whole screen also where no window manager maximises it.
    const QWidget *anchor = m_parent ? m_parent->window() : nullptr;
    if (const QScreen *screen = anchor ? anchor->screen() : QGuiApplication::primaryScreen())
        dialog.setGeometry(screen->availableGeometry());
    dialog.setWindowState(dialog.windowState() | Qt::WindowMaximized);
    if (m_beforeShow)
        m_beforeShow(dialog);
    dialog.exec();
}

void printReport(const ReportEngine &engine, QPrinter &printer, const ReportProgress &progress)
{
    // The message names the PDF file or the printer, whichever the output goes to.
    const QString name = printer.outputFormat() == QPrinter::PdfFormat ? printer.outputFileName()
                                                                       : printer.printerName();
    auto failed = [&name](const QString &reason) {
        return EQvError(
            QObject::tr("The report could not be printed on \"%1\": %2").arg(name, reason));
    };
    if (!printer.isValid())
        throw failed(QObject::tr("the printer is not available."));
    // Only EQvError is reworded; other exceptions pass through unchanged.
    try {
        engine.paint(printer, progress);
    } catch (const EQvError &e) {
        throw failed(e.message());
    }
    // Some printer failures only show after painting, so the state is checked again at the end.
    if (printer.printerState() == QPrinter::Error)
        throw failed(QObject::tr("the printer reported an error."));
}
