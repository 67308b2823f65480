/*
 * Checks how WidgetUserInteraction turns requests into Qt dialogs. Message boxes take their icon,
 * caption and buttons from the message kind, a text input can mask passwords, a file chooser opens
 * or saves, and a timed notice is sized by its text. A ModalDriver answers each modal dialog from
 * a callback that first records what the dialog showed, so the tests run unattended. The notice's
 * countdown is replaced by one that ends at once and records the notice as it stood when the
 * countdown began.
 */
#include "modaldriver.h"

#include "gui/ui/timednotice.h"
#include "gui/ui/widgetuserinteraction.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileDialog>
#include <QFontMetrics>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using Kind = UserInteraction::MessageKind;
using Button = UserInteraction::Button;

class ApplicationTitle
{
public:
    // Sets a known display name so the default caption can be checked; the destructor restores the
    // previous name.
    ApplicationTitle() : m_saved(QGuiApplication::applicationDisplayName())
    {
        QGuiApplication::setApplicationDisplayName("Jail Log");
    }
    ~ApplicationTitle() { QGuiApplication::setApplicationDisplayName(m_saved); }

private:
    QString m_saved;
};

struct MessageCase
{
    const char *name;
    Kind kind;
    UserInteraction::Buttons buttons;
    QString caption;
    QMessageBox::Icon icon;
    QString shownCaption;
    QMessageBox::StandardButtons shownButtons;
    QMessageBox::StandardButton click;  // NoButton: press Escape
    Button answer;
};

void PrintTo(const MessageCase &c, std::ostream *os)
{
    *os << c.name;
}

class MessageBoxes : public testing::TestWithParam<MessageCase>
{
protected:
    ApplicationTitle title;
    ModalDriver driver;
    WidgetUserInteraction ui;
};

TEST_P(MessageBoxes, ShowKindCaptionAndButtonsAndAnswerTheChoice)
{
    const MessageCase &c = GetParam();
    QString shownCaption;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons shownButtons;
    driver.whenModal<QMessageBox>([&](QMessageBox *box) {
        shownCaption = box->windowTitle();
        icon = box->icon();
        shownButtons = box->standardButtons();
        // Closing without a button stands for pressing Escape, which the ClosedWithoutButton case
        // expects to answer No.
        if (c.click == QMessageBox::NoButton)
            box->close();
        else
            box->button(c.click)->click();
    });
    EXPECT_EQ(ui.message(c.kind, "The text", c.buttons, c.caption), c.answer);
    EXPECT_EQ(shownCaption, c.shownCaption);
    EXPECT_EQ(icon, c.icon);
    EXPECT_EQ(shownButtons, c.shownButtons);
}

// Button flags are combined as plain ints, the form in which these cases give
// UserInteraction::Buttons.
constexpr int YesNo = int(Button::Yes) | int(Button::No);
constexpr int OkCancel = int(Button::Ok) | int(Button::Cancel);

// An empty caption falls back to the application's display name, and asking for no buttons at all
// shows a single Ok.
INSTANTIATE_TEST_SUITE_P(
    Kinds, MessageBoxes,
    testing::Values(
        MessageCase{"Information", Kind::Information, int(Button::Ok), "",
                    QMessageBox::Information, "Jail Log", QMessageBox::Ok, QMessageBox::Ok,
                    Button::Ok},
        MessageCase{"WarningWithCaption", Kind::Warning, int(Button::Ok), "Invalid Entry",
                    QMessageBox::Warning, "Invalid Entry", QMessageBox::Ok, QMessageBox::Ok,
                    Button::Ok},
        MessageCase{"Error", Kind::Error, OkCancel, "", QMessageBox::Critical, "Jail Log",
                    QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel,
                    Button::Cancel},
        MessageCase{"ConfirmedNo", Kind::Confirmation, YesNo, "", QMessageBox::Question,
                    "Jail Log", QMessageBox::Yes | QMessageBox::No, QMessageBox::No,
                    Button::No},
        MessageCase{"ClosedWithoutButton", Kind::Confirmation, YesNo, "",
                    QMessageBox::Question, "Jail Log", QMessageBox::Yes | QMessageBox::No,
                    QMessageBox::NoButton, Button::No},
        MessageCase{"NoButtonsMeansOk", Kind::Information, 0, "", QMessageBox::Information,
                    "Jail Log", QMessageBox::Ok, QMessageBox::Ok, Button::Ok}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(InputBox, MasksPasswordsAndAnswersNothingWhenCancelled)
{
    ApplicationTitle title;
    ModalDriver driver;
    WidgetUserInteraction ui;
    QLineEdit::EchoMode echo = QLineEdit::Normal;
    QString caption;
    driver.whenModal<QInputDialog>([&](QInputDialog *dialog) {
        echo = dialog->textEchoMode();
        caption = dialog->windowTitle();
        dialog->setTextValue("secret");
        dialog->accept();
    });
    // The last argument asks for a masked field, and accepting answers the typed text.
    EXPECT_EQ(ui.inputText("", "Password:", QString(), true), std::optional<QString>("secret"));
    EXPECT_EQ(echo, QLineEdit::Password);
    EXPECT_EQ(caption, "Jail Log");

    QString start;
    driver.whenModal<QInputDialog>([&](QInputDialog *dialog) {
        echo = dialog->textEchoMode();
        start = dialog->textValue();
        dialog->reject();
    });
    // A rejected dialog answers nullopt rather than the prefilled default, which the callback
    // still sees as the starting text.
    EXPECT_EQ(ui.inputText("Enter Officer Name", "Officer Name:", "SMITH", false), std::nullopt);
    EXPECT_EQ(echo, QLineEdit::Normal);
    EXPECT_EQ(start, "SMITH");
}

TEST(FileChooser, AnswersTheFileChosenOrNothing)
{
    ModalDriver driver;
    WidgetUserInteraction ui;
    QTemporaryDir folder;
    const QString target = folder.filePath("note.wav");
    QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
    driver.whenModal<QFileDialog>([&](QFileDialog *dialog) {
        mode = dialog->acceptMode();
        dialog->selectFile(target);
        static_cast<QDialog *>(dialog)->accept();
    });
    // Passing true asks for a save dialog, which the test checks through the dialog's accept mode.
    EXPECT_EQ(ui.chooseFile("Save Audio Note", folder.path(), "Wave files (*.wav)", true),
              std::optional<QString>(target));
    EXPECT_EQ(mode, QFileDialog::AcceptSave);

    driver.whenModal<QFileDialog>([](QFileDialog *dialog) { dialog->reject(); });
    EXPECT_EQ(ui.chooseFile("Open", folder.path(), "*.wav", false), std::nullopt);
}

struct LabelRuleCase
{
    int textWidth;
    int expectedLines;
};

void PrintTo(const LabelRuleCase &c, std::ostream *os)
{
    *os << c.textWidth << " px";
}

class TimedNoticeLabelRule : public testing::TestWithParam<LabelRuleCase>
{};

TEST_P(TimedNoticeLabelRule, GivesALineForEachTimeTheTextFillsTheWidth)
{
    const int h = 13;
    const int label = TimedNotice::labelHeight(h, GetParam().textWidth, 450);
    EXPECT_EQ(label, h * GetParam().expectedLines);
    // The window adds four more lines and 22 px to the label, for example 39 + 52 + 22 = 113 for
    // three lines.
    EXPECT_EQ(TimedNotice::windowHeight(h, label), label + 4 * h + 22);
}

INSTANTIATE_TEST_SUITE_P(Widths, TimedNoticeLabelRule,
                         testing::Values(LabelRuleCase{0, 3}, LabelRuleCase{449, 3},
                                         LabelRuleCase{450, 3}, LabelRuleCase{451, 4},
                                         LabelRuleCase{899, 4}, LabelRuleCase{900, 5},
                                         LabelRuleCase{2000, 7}));

// Ends the notice without waiting, after looking at it while it is shown.
class InstantCountdown : public NoticeCountdown
{
public:
    // Records the notice's state at the moment the countdown starts, when the notice is expected
    // to be visible, and then ends it.
    void start(QWidget *notice, int seconds, std::function<void()> done) override
    {
        this->seconds = seconds;
        visible = notice->isVisible();
        flags = notice->windowFlags();
        title = notice->windowTitle();
        size = notice->size();
        const QFontMetrics metrics(notice->font());
        lineHeight = metrics.height();
        textWidth = metrics.horizontalAdvance(
            notice->findChild<QLabel *>("lblNotice")->text());
        labelGeometry = notice->findChild<QLabel *>("lblNotice")->geometry();
        // When deferred, done runs later from the event loop through a zero-delay timer with the
        // notice as context; otherwise it runs inside start() before start() returns, so both ways
        // of closing are covered.
        if (deferred)
            QTimer::singleShot(0, notice, std::move(done));
        else
            done();
    }

    bool deferred = true;
    int seconds = -1;
    bool visible = false;
    Qt::WindowFlags flags;
    QString title;
    QSize size;
    int lineHeight = 0;
    int textWidth = 0;
    QRect labelGeometry;
};

// Looks for the notice among the top-level windows by its object name, to show that it was closed
// by the time timedNotice returned.
bool noticeOpen()
{
    const auto windows = QApplication::topLevelWidgets();
    return std::any_of(windows.begin(), windows.end(), [](QWidget *w) {
        return w->objectName() == "frmTimedNotice";
    });
}

TEST(TimedNotice, IsSizedByItsTextStaysOnTopAndClosesWhenTheTimeIsUp)
{
    for (const bool deferred : {true, false}) {
        // Uses a short text and one repeated twelve times, so both the three-line minimum and the
        // wider-text rule are reached.
        for (const QString &text : {QString("Invalid user name or password."),
                                    QString("The account is locked. ").repeated(12)}) {
            auto countdown = std::make_unique<InstantCountdown>();
            InstantCountdown *seen = countdown.get();
            seen->deferred = deferred;
            WidgetUserInteraction ui(std::move(countdown));

            ui.timedNotice("Invalid Login Attempt", text, 5);

            EXPECT_EQ(seen->seconds, 5);
            EXPECT_TRUE(seen->visible);
            EXPECT_EQ(seen->title, "Invalid Login Attempt");
            EXPECT_TRUE(seen->flags.testFlag(Qt::WindowStaysOnTopHint));
            EXPECT_FALSE(seen->flags.testFlag(Qt::WindowSystemMenuHint));
            EXPECT_FALSE(seen->flags.testFlag(Qt::WindowCloseButtonHint));
            const int h = seen->lineHeight;
            // Applies the same line rule as TimedNoticeLabelRule, using the font metrics the
            // notice really used.
            const int lines = seen->textWidth > 450 ? 3 + seen->textWidth / 450 : 3;
            // The label sits 10 px in from the left and top of a 450 px window and is 430 px wide.
            EXPECT_EQ(seen->labelGeometry, QRect(10, 10, 430, h * lines)) << text.size();
            EXPECT_EQ(seen->size, QSize(450, h * lines + 4 * h + 22));
            EXPECT_FALSE(noticeOpen());
        }
    }
}

} // namespace
