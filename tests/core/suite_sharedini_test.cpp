#include "core/suite/mastcfg.h"
#include "core/suite/sharedini.h"
#include "core/ui/recordinginteraction.h"
#include "db/errors.h"
#include "db/settings/qvconfiginfo.h"
#include "support/tempinstallation.h"
#include "admin/adminconnection.h"

#include <gtest/gtest.h>

namespace {

std::unique_ptr<TQvCustomConfigInfo> settingsOf(const QString &settingsFile)
{
    return TQvConfigInfo::forSettingsFile(settingsFile);
}

class SharedIniTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        jl::admin::DemoOptions small;
        small.entries = 20;
        small.inmates = 10;
        small.watches = 2;
        small.now = QDateTime(QDate(2026, 12, 16), QTime(8, 0));
        paths = install.copyDemo(small);
        module = std::make_unique<TdtmSharedINI>(settingsOf(paths.settingsFile));
    }

    // Stores the value as the database holds it; a null value for a null column.
    void store(const QString &group, const QString &id, const QVariant &value)
    {
        install.connection().exec(
            QStringLiteral("DELETE FROM SharedINI WHERE VariableGroup = '%1' "
                           "AND VariableId = '%2'").arg(group, id));
        install.connection().exec(
            QStringLiteral("INSERT INTO SharedINI (VariableGroup, VariableId, VariableValue, "
                           "UniqueKey) VALUES ('%1', '%2', %3, '%4')")
                .arg(group, id,
                     value.isNull() ? QStringLiteral("NULL")
                                    : QStringLiteral("'%1'").arg(
                                          value.toString().replace("'", "''")),
                     QStringLiteral("K%1%2").arg(group, id).left(22)));
    }

    int rowCount(const QString &group, const QString &id)
    {
        return install.scalar(QStringLiteral("SELECT COUNT(*) FROM SharedINI WHERE "
                                             "VariableGroup = '%1' AND VariableId = '%2'")
                                  .arg(group, id)).toInt();
    }

    TempInstallation install;
    jl::admin::InstallationPaths paths;
    std::unique_ptr<TdtmSharedINI> module;
};

struct IntegerCase
{
    QVariant stored;  // invalid: no row
    int defaultValue;
    int expected;
};

TEST_F(SharedIniTest, IntegerReadsFallBackToTheDefaultUnlessTheTextIsAnInteger)
{
    const IntegerCase cases[] = {
        {QString("5 minutes"), 1, 1}, {QString("5"), 1, 5},   {QString("-12"), 1, -12},
        {QString(""), 1440, 1440},    {QVariant(), 7, 7},     {QString("0x10"), 3, 3},
        {QString("2.5"), 4, 4},
    };
    for (const IntegerCase &c : cases) {
        if (c.stored.isValid())
            store("JailLog", "WatchBeforeExpireMinutes", c.stored);
        else
            install.connection().exec("DELETE FROM SharedINI WHERE VariableId = "
                                      "'WatchBeforeExpireMinutes'");
        EXPECT_EQ(module->GetIntegerValue("JailLog", "WatchBeforeExpireMinutes", c.defaultValue),
                  c.expected)
            << c.stored.toString().toStdString();
    }
}

struct BooleanCase
{
    QVariant stored;
    bool defaultValue;
    bool expected;
};

TEST_F(SharedIniTest, BooleanReadsKnowOnlyTheTwoSpellingsOfEachValue)
{
    const BooleanCase cases[] = {
        {QString("false"), true, false}, {QString("FALSE"), true, false},
        {QString("0"), true, false},     {QString("no"), true, true},
        {QString("no"), false, false},   {QString("true"), false, true},
        {QString("True"), false, true},  {QString("1"), false, true},
        {QString("-1"), false, false},   {QString(""), true, true},
        {QVariant(), false, false},      {QVariant(), true, true},
    };
    for (const BooleanCase &c : cases) {
        if (c.stored.isValid())
            store("JailLog", "UseWatchExpiredSound", c.stored);
        else
            install.connection().exec("DELETE FROM SharedINI WHERE VariableId = "
                                      "'UseWatchExpiredSound'");
        EXPECT_EQ(module->GetBooleanValue("JailLog", "UseWatchExpiredSound", c.defaultValue),
                  c.expected)
            << c.stored.toString().toStdString() << " default " << c.defaultValue;
    }
}

TEST_F(SharedIniTest, StringReadsGiveTheStoredTextOrTheDefaultWhenThereIsNoRow)
{
    ScopedRecordingInteraction ui;
    store("JailLog", "WatchExpireWarningSound", QString("/sounds/it's due.wav"));
    EXPECT_EQ(module->GetStringValue("JailLog", "WatchExpireWarningSound", "x"),
              "/sounds/it's due.wav");
    store("JailLog", "WatchExpireWarningSound", QVariant());
    EXPECT_EQ(module->GetStringValue("JailLog", "WatchExpireWarningSound", "x"), "");
    EXPECT_EQ(module->GetStringValue("JailLog", "NoSuchSetting", "dflt"), "dflt");
    // Group and name are not compared by letter case on the server.
    EXPECT_EQ(module->GetIntegerValue("JAILLOG", "officerlogtimeout", 1), 1440);
    EXPECT_TRUE(ui.prompts().isEmpty());
}

TEST_F(SharedIniTest, WritingANewNameInsertsOneRowThenUpdatesIt)
{
    ScopedRecordingInteraction ui;
    EXPECT_FALSE(module->CheckIfExist("JailLog", "NewSetting"));
    module->WriteStringValue("JailLog", "NewSetting", "first");
    ASSERT_EQ(rowCount("JailLog", "NewSetting"), 1);
    const QString key = install.scalar("SELECT UniqueKey FROM SharedINI WHERE VariableId = "
                                       "'NewSetting'").toString();
    EXPECT_EQ(key.size(), 22);
    EXPECT_TRUE(module->CheckIfExist("JailLog", "NewSetting"));

    module->WriteStringValue("JailLog", "NewSetting", "second");
    EXPECT_EQ(rowCount("JailLog", "NewSetting"), 1);
    EXPECT_EQ(install.scalar("SELECT UniqueKey FROM SharedINI WHERE VariableId = 'NewSetting'")
                  .toString(), key);
    EXPECT_EQ(module->GetStringValue("JailLog", "NewSetting", ""), "second");
    EXPECT_TRUE(ui.prompts().isEmpty());
}

TEST_F(SharedIniTest, TypedWritersStoreTheirTextForms)
{
    struct Case { std::function<void()> write; const char *stored; };
    const Case cases[] = {
        {[&] { module->WriteIntegerValue("G", "N", -3); }, "-3"},
        {[&] { module->WriteBooleanValue("G", "N", true); }, "1"},
        {[&] { module->WriteBooleanValue("G", "N", false); }, "0"},
        {[&] { module->WriteBooleanValueAsText("G", "N", true); }, "TRUE"},
        {[&] { module->WriteBooleanValueAsText("G", "N", false); }, "FALSE"},
    };
    for (const Case &c : cases) {
        c.write();
        EXPECT_EQ(install.scalar("SELECT VariableValue FROM SharedINI WHERE VariableGroup = 'G' "
                                 "AND VariableId = 'N'").toString(), c.stored);
    }
    EXPECT_EQ(rowCount("G", "N"), 1);
}

TEST_F(SharedIniTest, FailuresAreShownWithTheOperationAndReadersAnswerTheirDefault)
{
    ScopedRecordingInteraction ui;
    install.connection().exec("DROP TABLE SharedINI");

    EXPECT_EQ(module->GetIntegerValue("JailLog", "OfficerLogTimeOut", 1440), 1440);
    EXPECT_TRUE(module->GetBooleanValue("JailLog", "UseWatchExpiredSound", true));
    EXPECT_EQ(module->GetStringValue("JailLog", "WatchExpireWarningSound", "dflt"), "");
    EXPECT_TRUE(module->CheckIfExist("JailLog", "X"));  // so a write tries the update
    module->WriteStringValue("JailLog", "X", "1");

    const QStringList shown = ui.texts();
    ASSERT_EQ(shown.size(), 6);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(shown[i].endsWith(" / Procedure : TdtmSharedINI.GetStringValue")) << i;
    EXPECT_TRUE(shown[3].endsWith(" / Procedure : TdtmSharedINI.CheckIfExist"));
    EXPECT_TRUE(shown[4].endsWith(" / Procedure : TdtmSharedINI.CheckIfExist"));
    EXPECT_TRUE(shown[5].endsWith(" / Procedure : TdtmSharedINI.WriteVariableValue"));
    EXPECT_TRUE(shown[5].contains("SharedINI", Qt::CaseInsensitive)) << shown[5].toStdString();
    for (const auto &prompt : ui.prompts())
        EXPECT_EQ(prompt.messageKind, UserInteraction::MessageKind::Error);
}

} // namespace
