#include "gui/startup/applicationinfo.h"
#include "gui/startup/splash.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>

#include <gtest/gtest.h>

#include <vector>

namespace {

const QString kProgram = QStringLiteral("/opt/jaillog/bin/jaillog");

TEST(ApplicationInfo, StartsEmptyWithVariationZero)
{
    const TQvApplicationInfo &info = QvApplicationInfo();
    EXPECT_TRUE(info.LongName.isEmpty());
    EXPECT_TRUE(info.ShortName.isEmpty());
    EXPECT_TRUE(info.LongGroupName.isEmpty());
    EXPECT_TRUE(info.ShortGroupName.isEmpty());
    EXPECT_TRUE(info.ReportNumberPrefix.isEmpty());
    EXPECT_TRUE(info.ReportTypeName.isEmpty());
    EXPECT_TRUE(info.HelpFileName.isEmpty());
    EXPECT_EQ(info.Variation, 0);
    EXPECT_TRUE(info.ConfigStrings.isEmpty());
}

TEST(VersionInfo, AnswersByResourceIndexAndNotAvailableOtherwise)
{
    TQvVersionInfo::registerResource(kProgram, {"Jail Log", "2.3.4", "Jail Management"});
    TQvVersionInfo reader;
    reader.setFilePath(kProgram);
    EXPECT_EQ(reader.StringValue(1), "Jail Log");
    EXPECT_EQ(reader.StringValue(2), "2.3.4");
    EXPECT_EQ(reader.StringValue(7), "Jail Management");
    EXPECT_EQ(reader.StringValue(3), "Value Not Available");
    reader.setFilePath("/opt/other/bin/other");
    EXPECT_EQ(reader.StringValue(1), "Value Not Available");
    TQvVersionInfo::unregisterResource(kProgram);
}

TEST(Splash, WithoutVersionInformationShowsNotAvailableOnAllLines)
{
    TfrmSplash splash;
    splash.setFileName("/nowhere/unknown");
    EXPECT_EQ(splash.lblPROGRAM_GROUP->text(), "Value Not Available");
    EXPECT_EQ(splash.lblMODULE_NAME->text(), "Value Not Available");
    EXPECT_EQ(splash.lblVERSION_NO->text(), "Version Value Not Available");
}

TEST(Splash, NameLinesPreferTheApplicationInfo)
{
    TQvVersionInfo::registerResource(kProgram, {"Jail Log", "2.3.4", "Jail Management"});
    TfrmSplash splash;
    splash.setFileName(kProgram);
    EXPECT_EQ(splash.lblPROGRAM_GROUP->text(), "Jail Log");
    EXPECT_EQ(splash.lblMODULE_NAME->text(), "Jail Management");
    EXPECT_EQ(splash.lblVERSION_NO->text(), "Version 2.3.4");

    QvApplicationInfo().LongName = "Long Module";
    QvApplicationInfo().LongGroupName = "Long Group";
    splash.setFileName(kProgram);
    QvApplicationInfo().LongName.clear();
    QvApplicationInfo().LongGroupName.clear();
    EXPECT_EQ(splash.lblPROGRAM_GROUP->text(), "Long Module");
    EXPECT_EQ(splash.lblMODULE_NAME->text(), "Long Group");
    TQvVersionInfo::unregisterResource(kProgram);
}

TEST(Splash, StartsAtTenStepsForTheRunningProgram)
{
    TfrmSplash splash;
    EXPECT_EQ(splash.MaxSteps(), 10);
    EXPECT_EQ(splash.PrimaryStepCount(), 0);
    EXPECT_EQ(splash.pbarPrimary->value(), 0);
    EXPECT_EQ(splash.FileName(), QCoreApplication::applicationFilePath());
    EXPECT_TRUE(splash.lblVERSION_NO->isHidden());
}

TEST(Splash, StepTrimsTheCaptionAndCutsThePositionOff)
{
    struct Row
    {
        int iMax;
        const char *caption;
        const char *shown;
        int position;
    };
    const std::vector<Row> rows = {
        {3, "  Padded Step ", "Initializing [Padded Step]...", 33},
        {3, "Second", "Initializing [Second]...", 66},
        {7, "Third", "Initializing [Third]...", 42},
    };
    TfrmSplash splash;
    for (const Row &row : rows) {
        splash.PrimaryStepIt(row.iMax, row.caption);
        EXPECT_EQ(splash.lblPrimaryCaption->text(), row.shown);
        EXPECT_EQ(splash.pbarPrimary->value(), row.position) << row.caption;
    }
    EXPECT_FALSE(splash.lblVERSION_NO->isHidden());
    EXPECT_EQ(splash.PrimaryStepCount(), 3);
}

TEST(SplashInitializeObjects, EmptyListShowsAndCreatesNothing)
{
    TfrmSplash::InitializeObjects({}, true);
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<TfrmSplash *>(w), nullptr);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(SplashInitializeObjects, ThreeItemsShowFourStepsAndFreeTheSplash)
{
    QStringList made;
    std::vector<std::pair<int, int>> maxAndPosition;
    auto item = [&](const QString &name) {
        return TQvCreationItem(
            [&, name] {
                made << name;
                for (QWidget *w : QApplication::topLevelWidgets())
                    if (auto *splash = qobject_cast<TfrmSplash *>(w))
                        maxAndPosition.push_back({splash->MaxSteps(),
                                                  splash->pbarPrimary->value()});
            },
            name);
    };
    TfrmSplash::InitializeObjects({item("A"), item("B"), item("C")}, true);
    EXPECT_EQ(made, QStringList({"A", "B", "C"}));
    const std::vector<std::pair<int, int>> expected = {{4, 25}, {4, 50}, {4, 75}};
    EXPECT_EQ(maxAndPosition, expected);
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<TfrmSplash *>(w), nullptr);
}

TEST(SplashInitializeObjects, FailureFreesTheSplashAndReachesTheCaller)
{
    const QList<TQvCreationItem> items = {
        TQvCreationItem([] { throw std::runtime_error("no server"); }, "A")};
    EXPECT_THROW(TfrmSplash::InitializeObjects(items, true), std::runtime_error);
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<TfrmSplash *>(w), nullptr);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

} // namespace
