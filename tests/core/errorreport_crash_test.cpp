/*
 * Runs a helper program that dies of SIGSEGV, then lets an ErrorReporter find the crash file it
 * left. The report must be made exactly once, with the signal, the program, the stack and a module
 * list. A crash file that cannot be parsed is deleted without any report.
 */
#include "errorreport_fakes.h"

#include "core/errorreport/crashhandler.h"
#include "core/ui/recordinginteraction.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

using namespace jl::errorreport;

namespace {

TEST(FatalSignal, TheCrashFileIsFoundNamedAndReportedOnce)
{
    QTemporaryDir dir;
    const QString crashes = dir.filePath("crashes");
    QProcess helper;
    // The crash has to end a real process, so the helper runs separately and gets the crash folder
    // as its argument.
    helper.start(JL_CRASH_HELPER, {"crash", crashes});
    ASSERT_TRUE(helper.waitForFinished(20000));
    // A crash exit shows the signal really ended the helper rather than a normal return.
    EXPECT_EQ(helper.exitStatus(), QProcess::CrashExit);

    ScopedRecordingInteraction ui;
    FakePresenter presenter;
    RecordingTransport transport;
    ReportInstallation installation;
    installation.archivePassword = TestArchivePassword;
    ErrorReporter reporter({{}, {}, crashes, installation}, &presenter, &transport);
    EXPECT_EQ(reporter.reportSavedCrashes(), 1);
    EXPECT_EQ(reporter.reportSavedCrashes(), 0);  // the file is gone

    ASSERT_EQ(presenter.shown.size(), 1);
    const ErrorReport &report = presenter.shown.first();
    EXPECT_TRUE(report.errorType.startsWith("SIGSEGV"));
    EXPECT_TRUE(report.errorMessage.contains("jl_crash_helper"));
    EXPECT_TRUE(report.stack.join('\n').contains("crashNow"));
    EXPECT_TRUE(report.stack.join('\n').contains("crashHelperMain"));
    ASSERT_EQ(transport.reports.size(), 1);
    const OpenedArchive archive =
        openArchive(transport.reports.first().attachments.at(0).data, TestArchivePassword);
    ASSERT_EQ(archive.contents.size(), 1);
    const QString text = QString::fromUtf8(archive.contents.first());
    EXPECT_TRUE(text.contains("== Modules =="));
    EXPECT_TRUE(text.contains("jl_crash_helper"));
}

TEST(FatalSignal, ABrokenCrashFileIsDroppedWithoutAReport)
{
    QTemporaryDir dir;
    QFile junk(dir.filePath("crash-1.jlcrash"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a crash");
    junk.close();
    // takeSavedCrashes removes a file it cannot parse, so it is never found again.
    EXPECT_TRUE(takeSavedCrashes(dir.path()).isEmpty());
    EXPECT_FALSE(junk.exists());
}

} // namespace
