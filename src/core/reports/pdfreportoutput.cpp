/*
 * Writes a report to a PDF through a QSaveFile. prepare checks the path, lays the report out and
 * paints it into the save file, and present commits it. A report that is cancelled, fails or is
 * never presented is not committed: cancelWriting runs on cancel and in the destructor.
 */
#include "pdfreportoutput.h"

#include "core/reports/logreportlayouts.h"
#include "db/errors.h"

#include <QDir>
#include <QFileInfo>
#include <QPdfWriter>
#include <QSaveFile>

namespace {

EQvError cannotWrite(const QString &path, const QString &reason)
{
    return EQvError(QStringLiteral("The PDF file \"%1\" cannot be written: %2")
                        .arg(QDir::toNativeSeparators(path), reason));
}

} // namespace

PdfReportOutput::PdfReportOutput(const QString &path)
    : m_path(path)
{}

PdfReportOutput::~PdfReportOutput()
{
    if (m_file)
        m_file->cancelWriting(); // the temporary file goes with it
}

int PdfReportOutput::pageCount() const
{
    return m_engine ? m_engine->pageCount() : 0;
}

bool PdfReportOutput::prepare(const LogReportRun &run)
{
    // The previous run's engine and file are dropped first, so after a throw or a cancel present()
    // finds no file and commits nothing.
    m_engine.reset();
    m_file.reset();
    if (m_path.trimmed().isEmpty())
        throw cannotWrite(m_path, QStringLiteral("no file name was given."));
    const QFileInfo info(m_path);
    if (info.isDir())
        throw cannotWrite(m_path, QStringLiteral("it is a folder."));
    if (!info.absoluteDir().exists())
        throw cannotWrite(m_path, QStringLiteral("its folder does not exist."));
    auto file = std::make_unique<QSaveFile>(m_path);
    if (!file->open(QIODevice::WriteOnly))
        throw cannotWrite(m_path, file->errorString());

    // Layout reports rows done out of all rows and is scaled to half of a doubled total. With 100
    // rows, layout's (64, 100) reaches the caller as (64, 200).
    auto engine = std::make_unique<ReportEngine>(logReportDefinition(run));
    // Rows, then pages, as one count.
    int rows = 0;
    const ReportProgress progress = m_progress;
    auto rowsDone = [&](int done, int total) {
        rows = total;
        return !progress || progress(done, total * 2);
    };
    if (!engine->layout(rowsDone)) {
        file->cancelWriting();
        return false;
    }
    {
        QPdfWriter writer(file.get());
        writer.setTitle(run.title.isEmpty() ? logReportOwnTitle(run.layout) : run.title);
        writer.setCreator(QStringLiteral("Jail Log"));
        const int pages = std::max(1, engine->pageCount());
        // Painting fills the second half in proportion to the pages written. With 100 rows and 4
        // pages, page 2 done gives progress(100 + 2*100/4 = 150, 200). With no rows, max(rows, 1)
        // keeps the total at 2 and avoids dividing by a zero count.
        auto pagesDone = [&](int done, int) {
            return !progress
                   || progress(rows + done * std::max(rows, 1) / pages, std::max(rows, 1) * 2);
        };
        if (!engine->paint(writer, pagesDone)) {
            file->cancelWriting();
            return false;
        }
    }
    // The file is still held locally here, so a throw leaves m_file empty and the destructor's
    // cancelWriting has nothing to discard.
    if (file->error() != QFileDevice::NoError)
        throw cannotWrite(m_path, file->errorString());
    m_engine = std::move(engine);
    m_file = std::move(file);
    return true;
}

void PdfReportOutput::present()
{
    if (!m_file)
        return;
    // The file is moved out before committing, so a second present() returns at once and a failed
    // commit is not tried again.
    std::unique_ptr<QSaveFile> file = std::move(m_file);
    if (!file->commit())
        throw cannotWrite(m_path, file->errorString());
}
