#pragma once

#include "core/reports/logreportrun.h"
#include "core/reports/reportengine.h"

#include <memory>

class QSaveFile;

// A report written to a PDF file (Letter). The file appears only when the
// whole report is written: pages go to a temporary file beside it, renamed
// over it by present(); a cancelled or failed report leaves nothing behind.
class PdfReportOutput : public ReportOutput
{
public:
    explicit PdfReportOutput(const QString &path);
    ~PdfReportOutput() override;

    // Rows laid out, then pages written; false cancels.
    void setProgress(ReportProgress progress) { m_progress = std::move(progress); }

    // Checks the path before any work, lays out and writes the pages. Throws
    // with a message naming the file when it cannot be written.
    bool prepare(const LogReportRun &run) override;
    // Puts the finished file in place.
    void present() override;

    const QString &path() const { return m_path; }
    int pageCount() const;

private:
    QString m_path;
    ReportProgress m_progress;
    std::unique_ptr<ReportEngine> m_engine;
    std::unique_ptr<QSaveFile> m_file;
};
