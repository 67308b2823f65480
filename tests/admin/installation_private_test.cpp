// Installations are private to their owner (or the officers' group), made whole
// or not at all, and put right by migrate.

#include "support/tempinstallation.h"

#include "admin/adminconnection.h"
#include "admin/installation.h"
#include "admin/schemabuilder.h"
#include "db/errors.h"
#include "db/schema/schemadef.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/commandrun.h"

#include <gtest/gtest.h>

namespace {

CommandRun jaillogDb(const QStringList &arguments)
{
    return runCommand(QStringLiteral(JL_JAILLOG_DB), arguments);
}

// A group other than the process's own, that this account may give files to.
QString otherGroup()
{
    QString name;
    setgrent();
    while (const group *entry = getgrent()) {
        if (entry->gr_gid == getegid())
            continue;
        bool member = geteuid() == 0;
        for (char **user = entry->gr_mem; !member && user && *user; ++user)
            member = qstrcmp(*user, getlogin()) == 0;
        if (member) {
            name = QString::fromLocal8Bit(entry->gr_name);
            break;
        }
    }
    endgrent();
    return name;
}

gid_t groupId(const QString &name)
{
    const group *entry = getgrnam(name.toLocal8Bit().constData());
    return entry ? entry->gr_gid : static_cast<gid_t>(-1);
}

struct Entry
{
    QString path;
    bool folder = false;
    mode_t mode = 0;
    gid_t group = 0;
};

// The folder itself and everything in it, as stat(2) sees them.
std::vector<Entry> statTree(const QString &root)
{
    std::vector<Entry> entries;
    QStringList paths{root};
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        paths << it.next();
    for (const QString &path : paths) {
        struct stat status {};
        if (::lstat(QFile::encodeName(path).constData(), &status) == 0) {
            entries.push_back({path, S_ISDIR(status.st_mode) != 0,
                               static_cast<mode_t>(status.st_mode & 07777), status.st_gid});
        }
    }
    return entries;
}

std::string octal(mode_t mode)
{
    return QStringLiteral("%1").arg(mode, 4, 8, QLatin1Char('0')).toStdString();
}

// Every folder and file has exactly the modes of its kind (and the group).
void expectModes(const QString &root, mode_t folderMode, mode_t fileMode, gid_t group)
{
    const std::vector<Entry> entries = statTree(root);
    EXPECT_GE(entries.size(), 9u);
    for (const Entry &entry : entries) {
        EXPECT_EQ(octal(entry.mode), octal(entry.folder ? folderMode : fileMode))
            << entry.path.toStdString();
        if (group != static_cast<gid_t>(-1)) {
            EXPECT_EQ(entry.group, group) << entry.path.toStdString();
        }
    }
}

// Opens every folder and file to all accounts, as older builds made them.
void openToEveryone(const QString &root)
{
    for (const Entry &entry : statTree(root)) {
        ::chmod(QFile::encodeName(entry.path).constData(),
                entry.mode | (entry.folder ? 0755 : 0644));
    }
}

// Nothing but the folders the test made itself.
QStringList leftBeside(const QString &parent)
{
    return QDir(parent).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

struct CreationCase
{
    const char *name;
    QStringList arguments;  // after "COMMAND DIR"
    bool demo;
    bool withGroup;
};

class NewInstallationModes : public ::testing::TestWithParam<CreationCase>
{};

TEST_P(NewInstallationModes, EveryFolderAndFileIsForTheOwnerOrTheGroupAlone)
{
    const CreationCase &c = GetParam();
    const QString group = c.withGroup ? otherGroup() : QString();
    if (c.withGroup && group.isEmpty())
        GTEST_SKIP() << "no group to share with";
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("jail"));
    QStringList arguments{QLatin1String(c.demo ? "demo" : "init"), folder};
    arguments << c.arguments;
    if (c.withGroup)
        arguments << QStringLiteral("--group") << group;

    const CommandRun run = jaillogDb(arguments);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    if (c.withGroup)
        expectModes(folder, 02770, 0660, groupId(group));
    else
        expectModes(folder, 0700, 0600, static_cast<gid_t>(-1));
    EXPECT_EQ(leftBeside(dir.path()), QStringList{QStringLiteral("jail")});
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, NewInstallationModes,
    ::testing::Values(CreationCase{"InitOwner", {}, false, false},
                      CreationCase{"InitGroup", {}, false, true},
                      CreationCase{"DemoOwner", {QStringLiteral("--entries=40")}, true, false},
                      CreationCase{"DemoGroup", {QStringLiteral("--entries=40")}, true, true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(PrivateInstallation, UnknownGroupIsRefusedBeforeAnythingIsMade)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("jail"));
    for (const char *command : {"init", "demo"}) {
        const CommandRun run = jaillogDb({QLatin1String(command), folder, QStringLiteral("--group"),
                                          QStringLiteral("no-such-officers")});
        EXPECT_EQ(run.exitCode, 1) << command;
        EXPECT_TRUE(run.err.contains(QStringLiteral("There is no group 'no-such-officers'")))
            << run.err.toStdString();
        EXPECT_TRUE(leftBeside(dir.path()).isEmpty()) << command;
    }
}

// Older builds made the files 0644 in 0755 folders: the tools refuse the
// database until migrate has made it private again, shared as it was before.
TEST(PrivateInstallation, MigrateMakesAnOlderInstallationPrivateAgain)
{
    const QString group = otherGroup();
    struct Case
    {
        QStringList initOptions;
        mode_t folderMode;
        mode_t fileMode;
        gid_t group;
    };
    std::vector<Case> cases{{{}, 0700, 0600, static_cast<gid_t>(-1)}};
    if (!group.isEmpty())
        cases.push_back({{QStringLiteral("--group"), group}, 02770, 0660, groupId(group)});

    for (const Case &c : cases) {
        SCOPED_TRACE(c.initOptions.join(QLatin1Char(' ')).toStdString());
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("jail"));
        ASSERT_EQ(jaillogDb(QStringList{QStringLiteral("init"), folder} + c.initOptions).exitCode,
                  0);
        openToEveryone(folder);

        const CommandRun refused = jaillogDb({QStringLiteral("users"), folder});
        EXPECT_EQ(refused.exitCode, 1);
        EXPECT_TRUE(refused.err.contains(QStringLiteral("%1/Data/jaillog.db' is open to every "
                                                        "account").arg(folder)))
            << refused.err.toStdString();

        const CommandRun migrate = jaillogDb({QStringLiteral("migrate"), folder});
        EXPECT_EQ(migrate.exitCode, 0) << migrate.err.toStdString();
        EXPECT_TRUE(migrate.out.contains(QStringLiteral("Made 9 file(s) and folder(s) of the "
                                                        "installation private")))
            << migrate.out.toStdString();
        expectModes(folder, c.folderMode, c.fileMode, c.group);
        EXPECT_EQ(jaillogDb({QStringLiteral("users"), folder}).exitCode, 0);

        const CommandRun again = jaillogDb({QStringLiteral("migrate"), folder});
        EXPECT_TRUE(again.out.contains(QStringLiteral("were already private")))
            << again.out.toStdString();
    }
}

// The number of statements of a first schema creation, at the least.
int firstPassStatements()
{
    const auto &schema = jl::schema::currentSchema();
    int count = static_cast<int>(schema.tables.size() + schema.views.size());
    for (const auto &table : schema.tables)
        count += static_cast<int>(table.indexes.size());
    return count;
}

// A real jaillog-db killed with SIGKILL at a known point of the creation: while
// the tables are made, while the first indexes are made, and while the demo's
// indexes are made again after its rows were loaded (before, that left a
// database without most of its indexes that passed every check).
TEST(PrivateInstallation, CreationKilledPartWayLeavesNoInstallation)
{
    const int firstPass = firstPassStatements();
    const struct
    {
        int pauseAfter;
        bool targetExists;  // an empty folder made beforehand
    } cases[] = {{5, false}, {firstPass / 2, true}, {firstPass + 20, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pauseAfter);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("jail"));
        if (c.targetExists) {
            ASSERT_TRUE(QDir().mkdir(folder));
        }

        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("JL_TEST_PAUSE_AFTER_SCHEMA_STATEMENTS"),
                           QString::number(c.pauseAfter));
        process.setProcessEnvironment(environment);
        process.setReadChannel(QProcess::StandardError);
        process.start(QStringLiteral(JL_JAILLOG_DB),
                      {QStringLiteral("demo"), folder, QStringLiteral("--entries=60")});
        QByteArray err;
        while (!err.contains("paused after") && process.waitForReadyRead(60000))
            err += process.readAllStandardError();
        ASSERT_TRUE(err.contains("paused after")) << err.toStdString();
        process.kill();
        ASSERT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitStatus(), QProcess::CrashExit);

        if (c.targetExists) {
            EXPECT_TRUE(QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden
                                              | QDir::NoDotAndDotDot));
        } else {
            EXPECT_FALSE(QFileInfo::exists(folder));
        }
        const CommandRun migrate = jaillogDb({QStringLiteral("migrate"), folder});
        EXPECT_EQ(migrate.exitCode, 1);
        EXPECT_TRUE(migrate.err.contains(QStringLiteral("holds no installation")))
            << migrate.err.toStdString();

        if (c.pauseAfter > firstPass) {
            // What the killed run left beside the target does not stand in the way.
            const CommandRun retry
                = jaillogDb({QStringLiteral("demo"), folder, QStringLiteral("--entries=60")});
            EXPECT_EQ(retry.exitCode, 0) << retry.err.toStdString();
        }
    }
}

void dropIndex(jl::admin::AdminConnection &connection, const QString &name)
{
    connection.exec(QStringLiteral("DROP INDEX \"%1\"").arg(name));
}

TEST(PrivateInstallation, MigrateMakesEveryMissingIndexAndView)
{
    TempInstallation installation;
    installation.create();
    QStringList dropped;
    {
        jl::admin::AdminConnection &connection = installation.connection();
        const auto query = connection.query(
            QStringLiteral("SELECT name, tbl_name FROM sqlite_master WHERE type = 'index' "
                           "AND name LIKE 'IX!_%' ESCAPE '!' ORDER BY name"));
        QStringList names;
        int row = 0;
        while (query->next()) {
            // Every third index, unique ones among them.
            if (row++ % 3 == 0) {
                names << query->text(0);
                dropped << QStringLiteral("index %1 of %2").arg(query->text(0), query->text(1));
            }
        }
        for (const QString &name : names)
            dropIndex(connection, name);
        const QString view = jl::schema::currentSchema().views.front().name;
        connection.exec(QStringLiteral("DROP VIEW \"%1\"").arg(view));
        dropped << QStringLiteral("view %1").arg(view);
    }
    EXPECT_GT(dropped.size(), 30);
    EXPECT_EQ(jl::admin::missingSchemaObjects(installation.connection().database()).size(),
              dropped.size());

    const CommandRun migrate = jaillogDb({QStringLiteral("migrate"), installation.folder()});
    EXPECT_EQ(migrate.exitCode, 0) << migrate.err.toStdString();
    EXPECT_TRUE(migrate.out.contains(QStringLiteral("Made %1 missing object(s) of the schema:")
                                         .arg(dropped.size())))
        << migrate.out.toStdString();
    for (const QString &object : dropped)
        EXPECT_TRUE(migrate.out.contains(QStringLiteral("  %1\n").arg(object)))
            << object.toStdString();
    EXPECT_TRUE(migrate.out.contains(QStringLiteral("was already at schema version")));

    EXPECT_TRUE(jl::admin::missingSchemaObjects(installation.connection().database()).isEmpty());
    const auto report = jl::admin::repairInstallation(installation.folder());
    EXPECT_TRUE(report.repaired.isEmpty())
        << report.repaired.join(QLatin1Char(' ')).toStdString();
}

// A unique index over duplicate rows cannot be made: migrate names the table and
// the index and changes nothing of the schema.
TEST(PrivateInstallation, DuplicatesBlockTheUniqueIndexWithAMessage)
{
    TempInstallation installation;
    installation.create();
    jl::admin::AdminConnection &connection = installation.connection();
    dropIndex(connection, QStringLiteral("IX_SharedINI_Variable"));
    dropIndex(connection, QStringLiteral("IX_JBLOG_EntryDateTime"));
    for (const char *key : {"K1", "K2"}) {
        connection.exec(QStringLiteral("INSERT INTO SharedINI (VariableGroup, VariableId, "
                                       "UniqueKey) VALUES ('JailLog', 'Timeout', '%1')")
                            .arg(QLatin1String(key)));
    }

    try {
        jl::admin::repairInstallation(installation.folder());
        FAIL() << "no error";
    } catch (const EQvError &e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("The unique index IX_SharedINI_Variable of table SharedINI "
                                 "cannot be made: rows of SharedINI share the same "
                                 "VariableGroup, VariableId. Remove or correct the duplicate "
                                 "rows, then migrate again."));
    }
    QStringList missing = jl::admin::missingSchemaObjects(connection.database());
    missing.sort();
    EXPECT_EQ(missing,
              (QStringList{QStringLiteral("index IX_JBLOG_EntryDateTime of JBLOG"),
                           QStringLiteral("index IX_SharedINI_Variable of SharedINI")}));

    connection.exec(QStringLiteral("DELETE FROM SharedINI WHERE UniqueKey = 'K2'"));
    EXPECT_EQ(jl::admin::repairInstallation(installation.folder()).repaired.size(), 2);
}

} // namespace
