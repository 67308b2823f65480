#include "gui/reports/reportpreview.h"

#include "core/reports/logreportlayouts.h"
#include "db/errors.h"

#include <QApplication>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Entries enough for a few pages.
LogReportRun manyEntries(int count)
{
    LogReportRun run;
    run.layout = QStringLiteral("rptJailLogDate");
    run.agencyName = QStringLiteral("Harbor County Sheriff");
    run.userName = QStringLiteral("jdoe");
    run.printedOn = QDateTime(QDate(2024, 3, 3), QTime(8, 15));
    QList<QVariantList> rows;
    for (int i = 0; i < count; ++i) {
        rows.append({QStringLiteral("LOG-%1").arg(i), QDateTime(QDate(2024, 3, 1), QTime(0, 0)),
                     QDateTime(QDate(1899, 12, 30), QTime(i / 60 % 24, i % 60)),
                     QStringLiteral("Routine check %1.").arg(i)});
    }
    run.entries = ReportTable({QStringLiteral("JAILLOGNO"), QStringLiteral("DATE"),
                               QStringLiteral("TIME"), QStringLiteral("LOGENTRY")},
                              rows);
    return run;
}

TEST(ReportPreview, OpensMaximisedWithEveryPage)
{
    PreviewReportOutput output;
    ASSERT_TRUE(output.prepare(manyEntries(60)));
    ASSERT_GT(output.pageCount(), 2);
    bool seen = false;
    output.setBeforeShow([&](QPrintPreviewDialog &dialog) {
        QTimer::singleShot(0, &dialog, [&] {
            seen = true;
            EXPECT_TRUE(dialog.windowState() & Qt::WindowMaximized);
            auto *preview = dialog.findChild<QPrintPreviewWidget *>();
            ASSERT_NE(preview, nullptr);
            EXPECT_EQ(preview->pageCount(), output.pageCount());
            dialog.reject();
        });
    });
    output.present();
    EXPECT_TRUE(seen);
}

TEST(ReportPreview, CancelInTheProgressWindowStopsTheLayout)
{
    PreviewReportOutput output;
    output.setProgressDelay(0);
    QTimer::singleShot(0, [] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *progress = qobject_cast<QProgressDialog *>(w))
                progress->cancel();
        }
    });
    EXPECT_FALSE(output.prepare(manyEntries(2000)));
    EXPECT_EQ(output.pageCount(), 0);
    bool opened = false;
    output.setBeforeShow([&](QPrintPreviewDialog &) { opened = true; });
    output.present();
    EXPECT_FALSE(opened) << "nothing to show after a cancel";
}

TEST(ReportPreview, PrinterThatFailsGivesAMessageNamingIt)
{
    QTemporaryDir dir;
    ReportEngine engine(logReportDefinition(manyEntries(30)));
    ASSERT_TRUE(engine.layout());

    QPrinter broken;
    broken.setOutputFormat(QPrinter::PdfFormat);
    const QString nowhere = dir.filePath(QStringLiteral("missing/report.pdf"));
    broken.setOutputFileName(nowhere);
    try {
        printReport(engine, broken);
        ADD_FAILURE() << "no error";
    } catch (const EQvError &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("The report could not be printed on")));
        EXPECT_TRUE(e.message().contains(nowhere)) << e.message().toStdString();
    }

    QPrinter good;
    good.setOutputFormat(QPrinter::PdfFormat);
    good.setOutputFileName(dir.filePath(QStringLiteral("report.pdf")));
    printReport(engine, good);
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {good.outputFileName(), QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(60000));
    const QString out = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_EQ(out.count(QLatin1Char('\f')), engine.pageCount());
    EXPECT_TRUE(out.contains(QStringLiteral("Page %1 of %1").arg(engine.pageCount())));
}

} // namespace
