#include "core/errorreport/errorreporter.h"
#include "core/ui/recordinginteraction.h"
#include "db/errors.h"
#include "db/waitcursor.h"
#include "gui/startup/jaillogapplication.h"
#include "gui/startup/jaillogstartup.h"

#include <QEventLoop>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

using jl::errorreport::ErrorReport;
using jl::errorreport::ErrorReporter;
using jl::errorreport::ReportPresenter;

namespace {

// Stands in for the report dialog: remembers what it was shown and whether the
// window of the failed handler was still standing at that moment.
class FakeReportDialog : public ReportPresenter
{
public:
    Choice present(const ErrorReport &report, int errorCount) override
    {
        types << report.errorType;
        messages << report.errorMessage;
        counts << errorCount;
        windowStanding << (window && window->isVisible());
        cursorRestored << (QApplication::overrideCursor() == nullptr);
        Choice choice;
        choice.send = false;
        // The dialog offers Terminate from the second error on.
        choice.terminate = terminate && errorCount > 1;
        return choice;
    }

    QPointer<QWidget> window;
    bool terminate = false;
    QStringList types;
    QStringList messages;
    QList<int> counts;
    QList<bool> windowStanding;
    QList<bool> cursorRestored;
};

// A window with an entry being edited and a button whose handler fails.
class FailingWindow : public QWidget
{
public:
    FailingWindow()
    {
        edit = new QLineEdit(QStringLiteral("Inmate moved to cell B-12"), this);
        button = new QPushButton(QStringLiteral("Save"), this);
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(edit);
        layout->addWidget(button);
        QObject::connect(button, &QPushButton::clicked, this, [this] {
            // Long operations hold the hourglass when they fail.
            WaitCursor outer;
            WaitCursor inner;
            fail();
        });
    }

    QLineEdit *edit;
    QPushButton *button;
    std::function<void()> fail;
};

class HandlerErrors : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(qobject_cast<TJailLogApplication *>(qApp), nullptr);
        jl::errorreport::setErrorReporter(&reporter);
        window.show();
        dialog.window = &window;
    }
    void TearDown() override { jl::errorreport::setErrorReporter(nullptr); }

    // Clicks the button from inside a running event loop, as a user would,
    // and answers whether the loop went on to its next event afterwards.
    bool clickInEventLoop(std::function<void()> fail)
    {
        window.fail = std::move(fail);
        QEventLoop loop;
        bool continued = false;
        QMetaObject::invokeMethod(window.button, &QAbstractButton::click, Qt::QueuedConnection);
        QMetaObject::invokeMethod(
            &loop,
            [&] {
                continued = true;
                loop.quit();
            },
            Qt::QueuedConnection);
        loop.exec();
        return continued;
    }

    ScopedRecordingInteraction seam;
    FakeReportDialog dialog;
    ErrorReporter reporter{{}, &dialog, nullptr};
    FailingWindow window;
};

struct HandlerErrorCase
{
    const char *name;
    std::function<void()> fail;
    // Reported to support (else shown as a plain message).
    bool reported;
    const char *type;
    const char *message;
};

void PrintTo(const HandlerErrorCase &c, std::ostream *os)
{
    *os << c.name;
}

void throwLockError()
{
    throw EQvDBLockError(QStringLiteral("The record is in use by OFFICER2 on WS-07."));
}

// A subclass of the lock error is not the lock error: it is reported.
class ELockSubclass : public EQvDBLockError
{
public:
    using EQvDBLockError::EQvDBLockError;
};

const HandlerErrorCase kHandlerErrors[] = {
    {"LockError", throwLockError, false, "", "The record is in use by OFFICER2 on WS-07."},
    {"FieldError",
     [] { throw EDBEditError(QStringLiteral("'31/02' is not a valid date.")); }, false, "",
     "'31/02' is not a valid date."},
    {"DatabaseError", [] { throw EDatabaseError(QStringLiteral("Connection lost.")); }, true,
     "EDatabaseError", "Connection lost."},
    {"LockSubclass", [] { throw ELockSubclass(QStringLiteral("Held elsewhere.")); }, true,
     "ELockSubclass", "Held elsewhere."},
    {"StandardError", [] { throw std::runtime_error("disk full"); }, true,
     "std::runtime_error", "disk full"},
    {"UnknownKind", [] { throw 42; }, true, "unknown exception",
     "An error of an unknown kind occurred."},
};

class HandlerErrorKinds : public HandlerErrors,
                          public testing::WithParamInterface<HandlerErrorCase>
{};

TEST_P(HandlerErrorKinds, AreShownWhereTheyHappenAndTheProgramGoesOn)
{
    const HandlerErrorCase &c = GetParam();
    auto *app = static_cast<TJailLogApplication *>(qApp);
    const int errorsBefore = app->handlerErrorCount();

    EXPECT_TRUE(clickInEventLoop(c.fail));

    EXPECT_EQ(app->handlerErrorCount(), errorsBefore + 1);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.edit->text(), "Inmate moved to cell B-12");
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    if (c.reported) {
        EXPECT_TRUE(seam.prompts().isEmpty());
        ASSERT_EQ(dialog.types.size(), 1);
        EXPECT_TRUE(dialog.types.first().endsWith(QLatin1String(c.type)))
            << dialog.types.first().toStdString();
        EXPECT_EQ(dialog.messages.first(), c.message);
        EXPECT_TRUE(dialog.windowStanding.first());
        EXPECT_TRUE(dialog.cursorRestored.first());
    } else {
        EXPECT_TRUE(dialog.types.isEmpty());
        ASSERT_EQ(seam.prompts().size(), 1);
        EXPECT_EQ(seam.prompts().first().messageKind, UserInteraction::MessageKind::Error);
        EXPECT_EQ(seam.prompts().first().text, c.message);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, HandlerErrorKinds, testing::ValuesIn(kHandlerErrors),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(HandlerErrors, LockErrorsNeverEndTheProgramEvenWhenTerminateWouldBeChosen)
{
    dialog.terminate = true;
    TJailLogStartup startup(TJailLogStartupSteps{});
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(clickInEventLoop(throwLockError));
    EXPECT_FALSE(startup.Terminated());
    EXPECT_EQ(seam.prompts().size(), 3);
    EXPECT_TRUE(dialog.counts.isEmpty());
}

TEST_F(HandlerErrors, TerminateIsOfferedFromTheSecondReportAndEndsTheLoopInOrder)
{
    dialog.terminate = true;
    TJailLogStartup startup(TJailLogStartupSteps{});

    EXPECT_TRUE(clickInEventLoop([] { throw EDatabaseError(QStringLiteral("first")); }));
    EXPECT_FALSE(startup.Terminated());
    // Plain messages are no reports: they do not count.
    EXPECT_TRUE(clickInEventLoop(throwLockError));
    EXPECT_FALSE(startup.Terminated());

    // The second report, in the program's message loop: the user ends the
    // program. The loop returns the exit code; the handler destroyed nothing.
    window.fail = [] { throw EDatabaseError(QStringLiteral("second")); };
    QMetaObject::invokeMethod(window.button, &QAbstractButton::click, Qt::QueuedConnection);
    QTimer watchdog;  // a failing test ends instead of hanging
    watchdog.callOnTimeout([] { QCoreApplication::exit(-1); });
    watchdog.start(10000);
    EXPECT_EQ(QApplication::exec(), 1);

    EXPECT_EQ(dialog.counts, (QList<int>{1, 2}));
    EXPECT_TRUE(startup.Terminated());
    EXPECT_EQ(startup.ExitCode(), 1);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.edit->text(), "Inmate moved to cell B-12");
}

TEST_F(HandlerErrors, WithoutTheStartUpTerminateEndsNothing)
{
    // The reporter's terminate belongs to the start-up and goes with it.
    {
        TJailLogStartup startup(TJailLogStartupSteps{});
    }
    dialog.terminate = true;
    EXPECT_TRUE(clickInEventLoop([] { throw EDatabaseError(QStringLiteral("one")); }));
    EXPECT_TRUE(clickInEventLoop([] { throw EDatabaseError(QStringLiteral("two")); }));
    EXPECT_EQ(dialog.counts, (QList<int>{1, 2}));
    EXPECT_TRUE(window.isVisible());
}

} // namespace
