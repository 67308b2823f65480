#include "modaldriver.h"

#include "gui/errorreport/errorreportdialog.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

using jl::errorreport::ErrorReport;

namespace {

// Ends the countdown as soon as the dialog's event loop runs.
class ImmediateCountdown : public NoticeCountdown
{
public:
    void start(QWidget *notice, int seconds, std::function<void()> done) override
    {
        asked = seconds;
        QTimer::singleShot(0, notice, std::move(done));
    }
    int asked = 0;
};

ErrorReport sampleReport()
{
    ErrorReport report;
    report.productName = "jaillog";
    report.errorType = "EDatabaseError";
    report.errorMessage = "connection lost";
    report.customData = {"QVUserName=UNKNOWN"};
    report.stack = {"#0 0x1 in main"};
    return report;
}

TEST(ErrorReportDialog, TerminateAppearsFromTheSecondErrorOn)
{
    const struct
    {
        int count;
        bool terminate;
    } cases[] = {{1, false}, {2, true}, {5, true}};
    for (const auto &c : cases) {
        TErrorReportDialog dialog(sampleReport(), c.count);
        EXPECT_EQ(!dialog.terminateButton()->isHidden(), c.terminate) << c.count;
        EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    }
}

TEST(ErrorReportDialog, DetailsShowTheReportOnRequest)
{
    TErrorReportDialog dialog(sampleReport(), 1);
    EXPECT_TRUE(dialog.detailsView()->isHidden());
    EXPECT_TRUE(dialog.detailsView()->toPlainText().contains("QVUserName=UNKNOWN"));
    dialog.detailsButton()->click();
    EXPECT_FALSE(dialog.detailsView()->isHidden());
}

TEST(ErrorReportDialog, TheChoiceFollowsTheBoxesAndButtons)
{
    TErrorReportDialog dialog(sampleReport(), 2);
    auto c = dialog.choice();
    EXPECT_TRUE(c.send);
    EXPECT_TRUE(c.attachScreenshot);
    EXPECT_FALSE(c.terminate);

    dialog.reproduceEdit()->setPlainText("Saved an entry");
    dialog.sendBox()->setChecked(false);
    EXPECT_FALSE(dialog.screenshotBox()->isEnabled());
    dialog.terminateButton()->click();
    c = dialog.choice();
    EXPECT_FALSE(c.send);
    EXPECT_FALSE(c.attachScreenshot);
    EXPECT_TRUE(c.terminate);
    EXPECT_EQ(c.reproduceText, "Saved an entry");
}

TEST(ErrorReportDialog, ClosesByItselfAfterThirtySecondsAndSends)
{
    ModalDriver driver;
    auto countdown = std::make_unique<ImmediateCountdown>();
    ImmediateCountdown *seen = countdown.get();
    DialogReportPresenter presenter(std::move(countdown));
    const auto choice = presenter.present(sampleReport(), 1);
    EXPECT_EQ(seen->asked, 30);
    EXPECT_TRUE(choice.send);
    EXPECT_FALSE(choice.terminate);
}

TEST(ErrorReportDialog, TheUserCanDeclineSending)
{
    ModalDriver driver;
    driver.whenModal<TErrorReportDialog>([](TErrorReportDialog *dialog) {
        dialog->sendBox()->setChecked(false);
        dialog->closeButton()->click();
    });
    // A countdown that never ends: only the user closes the dialog.
    class Never : public NoticeCountdown
    {
    public:
        void start(QWidget *, int, std::function<void()>) override {}
    };
    DialogReportPresenter presenter(std::make_unique<Never>());
    EXPECT_FALSE(presenter.present(sampleReport(), 1).send);
}

TEST(ErrorReportDialog, TheScreenshotIsAPngOfTheActiveWindow)
{
    QWidget window;
    window.setWindowTitle("Log");
    window.resize(120, 80);
    window.show();
    QApplication::setActiveWindow(&window);
    DialogReportPresenter presenter;
    const QByteArray png = presenter.screenshot();
    EXPECT_TRUE(png.startsWith("\x89PNG"));
    const auto facts = presenter.windowFacts();
    ASSERT_FALSE(facts.isEmpty());
    EXPECT_EQ(facts.first().first, "Active window");
    EXPECT_TRUE(facts.first().second.contains("\"Log\""));
}

} // namespace
