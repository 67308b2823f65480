#include "settings_fakefilesystem.h"

#include "db/settings/qvcustomconfiginfo.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

struct ConnectLibRow
{
    QString connString;
    QString helpFile;
    QString logFile;
    bool useInitial = false;
};

// Answers from a table the way the database lookup does.
class TableConfigInfo : public TQvCustomConfigInfo
{
public:
    TableConfigInfo(std::shared_ptr<const jl::settings::FileSystemProbe> fs,
                    QMap<QString, ConnectLibRow> rows)
        : TQvCustomConfigInfo(Initialization::Now, std::move(fs),
                              QStringLiteral("/srv/apps/Tessaryn.App/Jail/jaillog"))
        , m_rows(std::move(rows))
    {}

    void GetProgramList(QStringList &programs) const override
    {
        programs = m_rows.keys();
    }

    QString LookupProgramValue(const QString &programId, const QString &field,
                               const QString &defaultValue) const override
    {
        ++lookups;
        if (!m_rows.contains(programId))
            return {};
        const ConnectLibRow &row = m_rows.value(programId);
        if (row.useInitial)
            return defaultValue;
        if (field == QLatin1String("ConnString"))
            return row.connString;
        if (field == QLatin1String("HelpFile"))
            return row.helpFile;
        if (field == QLatin1String("LogFile"))
            return row.logFile;
        ADD_FAILURE() << "unexpected column " << field.toStdString();
        return {};
    }

    mutable int lookups = 0;

private:
    QMap<QString, ConnectLibRow> m_rows;
};

class ConfigInfoTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto fs = std::make_shared<FakeFileSystem>();
        fs->addFile("/srv/apps/Tessaryn.Cfg/Tessaryn.ini",
                    "[Paths]\nHelpPath=/srv/help/Default.chm\nLogPath=/var/log/jail\n"
                    "[DataProvider]\nConnStr=Driver=SQLITE;Database=/srv/cfg.db;Mode=rw\n");
        info = std::make_unique<TableConfigInfo>(
            fs, QMap<QString, ConnectLibRow>{
                    {"JAIL", {"Driver=SQLITE;Database=/srv/jail.db;Mode=rw", "/h/jail.chm",
                              "/l/jail.log"}},
                    {"CFG", {"ignored", "ignored", "ignored", true}},
                    {"EMPTY", {"", "", ""}},
                });
    }

    std::unique_ptr<TableConfigInfo> info;
};

struct Expected
{
    const char *programId;
    const char *connectString;
    const char *helpPath;
    const char *logPath;
};

TEST_F(ConfigInfoTest, perProgramValuesWithTheOverlayLaidOverTheConnectionString)
{
    info->setConnectionStringOverlay("Mode=ro;Cache=shared");
    const Expected cases[] = {
        {"JAIL", "Driver=SQLITE;Database=/srv/jail.db;Mode=ro;Cache=shared", "/h/jail.chm",
         "/l/jail.log"},
        // UseInitial: the settings file's values, overlay applied.
        {"CFG", "Driver=SQLITE;Database=/srv/cfg.db;Mode=ro;Cache=shared",
         "/srv/help/Default.chm", "/var/log/jail"},
        // No ConnectLib row.
        {"OFFENSE", "", "", ""},
        // A row with empty columns gets no overlay either.
        {"EMPTY", "", "", ""},
    };
    for (const Expected &c : cases) {
        EXPECT_EQ(info->GetConnectString(c.programId), QString(c.connectString)) << c.programId;
        EXPECT_EQ(info->GetHelpPath(c.programId), QString(c.helpPath)) << c.programId;
        EXPECT_EQ(info->GetLogPath(c.programId), QString(c.logPath)) << c.programId;
    }
}

TEST_F(ConfigInfoTest, noLookupWithoutProgramIdOrConnectionString)
{
    EXPECT_EQ(info->GetConnectString(""), "");
    EXPECT_EQ(info->GetHelpPath(""), "");
    EXPECT_EQ(info->lookups, 0);

    // An overlay that removes every entry leaves no connection string to look up with.
    info->setConnectionStringOverlay("Driver=;Database=;Mode=");
    EXPECT_EQ(info->connectionString(), "");
    EXPECT_EQ(info->GetConnectString("JAIL"), "");
    EXPECT_EQ(info->GetLogPath("JAIL"), "");
    EXPECT_EQ(info->lookups, 0);
}

TEST(ConfigInfoVersion, isTwoPointOne)
{
    EXPECT_EQ(TQvCustomConfigInfo::QvVersion(), "2.1");
}

} // namespace
