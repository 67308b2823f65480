#include "gui/shell/helphtmlhelp.h"

#include "core/suite/jblib.h"
#include "core/ui/recordinginteraction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using jl::settings::FileSystemProbe;
using jl::settings::MountKind;
using jl::settings::MountPoint;

namespace {

// The machine's own file system, with one folder declared a network mount.
class NetworkFolderProbe : public FileSystemProbe
{
public:
    explicit NetworkFolderProbe(const QString &networkFolder) : m_folder(networkFolder) {}

    bool fileExists(const QString &path) const override { return m_real->fileExists(path); }
    bool folderExists(const QString &path) const override { return m_real->folderExists(path); }
    QStringList entries(const QString &folder) const override { return m_real->entries(folder); }
    bool readFile(const QString &path, QByteArray *data, QString *error) const override
    {
        return m_real->readFile(path, data, error);
    }
    QList<MountPoint> mounts() const override
    {
        QList<MountPoint> all = m_real->mounts();
        all << MountPoint{m_folder, QStringLiteral("nfs4"), QStringLiteral("srv:/help"),
                          MountKind::Network};
        return all;
    }
    QString currentFolder() const override { return m_real->currentFolder(); }
    QString programFilePath() const override { return m_real->programFilePath(); }
    QByteArray environment(const char *name) const override { return m_real->environment(name); }

private:
    std::shared_ptr<const FileSystemProbe> m_real = FileSystemProbe::real();
    QString m_folder;
};

class RecordingViewer : public HelpViewerHost
{
public:
    struct Call
    {
        QWidget *owner;
        QString file;
        HelpViewerCommand command;
        qint64 data;
    };

    QPointer<QWidget> open(QWidget *owner, const QString &helpFile, HelpViewerCommand command,
                           qint64 data) override
    {
        calls.push_back({owner, helpFile, command, data});
        windows.push_back(std::make_unique<QWidget>());
        windows.back()->show();
        return windows.back().get();
    }

    std::vector<Call> calls;
    std::vector<std::unique_ptr<QWidget>> windows;
};

void writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(data);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A network share, a local folder and a temporary folder of their own.
class HtmlHelpTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(share.isValid() && local.isValid() && temp.isValid());
        // Several blocks and a tail, so the block copy is exercised.
        content = QByteArray(4096 * 2 + 123, 'x');
        content[0] = 'I';
        content[8200] = 'Z';
        writeFile(sharePath("guide.chm"), content);
        modified = QDateTime::currentDateTime().addDays(-30);
        QFile source(sharePath("guide.chm"));
        ASSERT_TRUE(source.open(QIODevice::ReadWrite));
        ASSERT_TRUE(source.setFileTime(modified, QFileDevice::FileModificationTime));
    }

    QString sharePath(const char *name) const { return share.filePath(QLatin1String(name)); }
    QString tempPath(const char *name) const { return temp.filePath(QLatin1String(name)); }
    QStringList tempFiles() const { return QDir(temp.path()).entryList(QDir::Files, QDir::Name); }

    std::unique_ptr<TQvHtmlHelp> makeHelp(const QString &tempFolder = QString())
    {
        return std::make_unique<TQvHtmlHelp>(
            viewer, std::make_shared<NetworkFolderProbe>(share.path()),
            tempFolder.isEmpty() ? temp.path() : tempFolder);
    }

    QTemporaryDir share;
    QTemporaryDir local;
    QTemporaryDir temp;
    QByteArray content;
    QDateTime modified;
    std::shared_ptr<RecordingViewer> viewer = std::make_shared<RecordingViewer>();
    ScopedRecordingInteraction prompts;
    QWidget owner;
};

TEST_F(HtmlHelpTest, NetworkHelpFileIsShownFromALocalCopyWithTheSourceDate)
{
    auto help = makeHelp();
    help->OpenHTMLHelpFile(&owner, sharePath("guide.chm"), HelpViewerCommand::DisplayContents, 7);

    const QString copy = tempPath("guide.chm");
    EXPECT_EQ(tempFiles(), QStringList{"guide.chm"});
    EXPECT_EQ(readFile(copy), content);
    EXPECT_EQ(QFileInfo(copy).lastModified().toSecsSinceEpoch(), modified.toSecsSinceEpoch());
    ASSERT_EQ(viewer->calls.size(), 1u);
    EXPECT_EQ(viewer->calls[0].owner, &owner);
    EXPECT_EQ(viewer->calls[0].file, copy);
    EXPECT_EQ(viewer->calls[0].command, HelpViewerCommand::DisplayContents);
    EXPECT_EQ(viewer->calls[0].data, 7);
    ASSERT_TRUE(help->tempFiles().contains(sharePath("guide.chm")));
    EXPECT_EQ(help->tempFiles()[sharePath("guide.chm")].TempFileName, copy);
    EXPECT_TRUE(prompts.prompts().isEmpty());
}

TEST_F(HtmlHelpTest, OpeningANetworkFileAgainReusesItsCopy)
{
    auto help = makeHelp();
    help->OpenHTMLHelpFile(&owner, sharePath("guide.chm"), HelpViewerCommand::DisplayContents, 0);
    help->OpenHTMLHelpFile(&owner, sharePath("guide.chm"), HelpViewerCommand::DisplayTopic, 5);

    EXPECT_EQ(tempFiles(), QStringList{"guide.chm"});
    ASSERT_EQ(viewer->calls.size(), 2u);
    EXPECT_EQ(viewer->calls[1].file, tempPath("guide.chm"));
    EXPECT_EQ(viewer->calls[1].command, HelpViewerCommand::DisplayTopic);
    // The record follows the viewer window opened last.
    EXPECT_EQ(help->tempFiles()[sharePath("guide.chm")].HelpWindowHandle.data(),
              viewer->windows[1].get());
}

TEST_F(HtmlHelpTest, TakenCopyNamesGiveTheNextFreeNumberedName)
{
    writeFile(tempPath("guide.chm"), "another file's copy");
    writeFile(tempPath("guide0.CHM"), "and another");
    auto help = makeHelp();
    help->OpenHTMLHelpFile(&owner, sharePath("guide.chm"), HelpViewerCommand::DisplayContents, 0);

    ASSERT_EQ(viewer->calls.size(), 1u);
    EXPECT_EQ(viewer->calls[0].file, tempPath("guide1.CHM"));
    EXPECT_EQ(readFile(tempPath("guide1.CHM")), content);
    EXPECT_EQ(readFile(tempPath("guide.chm")), "another file's copy");
}

TEST_F(HtmlHelpTest, AVanishedCopyIsMadeAgain)
{
    auto help = makeHelp();
    help->OpenHTMLHelpFile(&owner, sharePath("guide.chm"), HelpViewerCommand::DisplayContents, 0);
    ASSERT_TRUE(QFile::remove(tempPath("guide.chm")));
    help->OpenHTMLHelpFile(&owner, sharePath("guide.chm"), HelpViewerCommand::DisplayContents, 0);

    ASSERT_EQ(viewer->calls.size(), 2u);
    EXPECT_EQ(viewer->calls[1].file, tempPath("guide.chm"));
    EXPECT_EQ(readFile(tempPath("guide.chm")), content);
}

TEST_F(HtmlHelpTest, EndingClosesTheViewersOfCopiesAndDeletesTheCopies)
{
    writeFile(sharePath("other.chm"), "second help file");
    auto help = makeHelp();
    help->OpenHTMLHelpFile(&owner, sharePath("guide.chm"), HelpViewerCommand::DisplayContents, 0);
    help->OpenHTMLHelpFile(&owner, sharePath("other.chm"), HelpViewerCommand::DisplayContents, 0);
    ASSERT_EQ(tempFiles(), (QStringList{"guide.chm", "other.chm"}));
    ASSERT_TRUE(viewer->windows[0]->isVisible() && viewer->windows[1]->isVisible());

    help.reset();

    EXPECT_TRUE(tempFiles().isEmpty());
    EXPECT_FALSE(viewer->windows[0]->isVisible());
    EXPECT_FALSE(viewer->windows[1]->isVisible());
    EXPECT_EQ(readFile(sharePath("guide.chm")), content);
}

struct DirectCase
{
    const char *name;
    bool onShare;
};

void PrintTo(const DirectCase &c, std::ostream *os)
{
    *os << c.name;
}

class HtmlHelpDirect : public HtmlHelpTest, public testing::WithParamInterface<DirectCase>
{};

// Local files, and network files other than compiled help, are opened where
// they lie, for the application rather than the asking window.
TEST_P(HtmlHelpDirect, FileIsOpenedWhereItLies)
{
    const QString path = GetParam().onShare ? sharePath(GetParam().name)
                                            : local.filePath(QLatin1String(GetParam().name));
    writeFile(path, "<html><body>help</body></html>");
    auto help = makeHelp();
    help->OpenHTMLHelpFile(&owner, path, HelpViewerCommand::DisplayContents, 0);

    ASSERT_EQ(viewer->calls.size(), 1u);
    EXPECT_EQ(viewer->calls[0].file, path);
    EXPECT_EQ(viewer->calls[0].owner, nullptr);
    EXPECT_TRUE(tempFiles().isEmpty());
    EXPECT_TRUE(help->tempFiles().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Files, HtmlHelpDirect,
                         testing::Values(DirectCase{"local.chm", false},
                                         DirectCase{"local.htm", false},
                                         DirectCase{"network.htm", true},
                                         DirectCase{"network.html", true}));

TEST_F(HtmlHelpTest, AFailedCopyOpensTheNetworkFileItself)
{
    // A temporary "folder" that is a file: nothing can be written there.
    writeFile(tempPath("not-a-folder"), "x");
    auto help = makeHelp(tempPath("not-a-folder"));
    help->OpenHTMLHelpFile(&owner, sharePath("guide.chm"), HelpViewerCommand::DisplayContents, 0);

    ASSERT_EQ(viewer->calls.size(), 1u);
    EXPECT_EQ(viewer->calls[0].file, sharePath("guide.chm"));
    EXPECT_TRUE(help->tempFiles().isEmpty());
    EXPECT_EQ(tempFiles(), QStringList{"not-a-folder"});
}

TEST_F(HtmlHelpTest, AMissingHelpFileIsReportedWithItsQuotedPath)
{
    auto help = makeHelp();
    const QString missing = local.filePath(QStringLiteral("it's gone.chm"));
    help->OpenHTMLHelpFile(&owner, missing, HelpViewerCommand::DisplayContents, 0);

    EXPECT_TRUE(viewer->calls.empty());
    ASSERT_EQ(prompts.prompts().size(), 1);
    EXPECT_EQ(prompts.prompts()[0].messageKind, UserInteraction::MessageKind::Error);
    EXPECT_EQ(prompts.prompts()[0].text,
              QStringLiteral("Help file '%1/it''s gone.chm' not found.").arg(local.path()));
}

TEST_F(HtmlHelpTest, BackslashesAndRelativeNamesAreExpanded)
{
    writeFile(local.filePath("guide.chm"), "local help");
    const QString saved = QDir::currentPath();
    QDir::setCurrent(local.path());
    auto help = makeHelp();
    help->OpenHTMLHelpFile(&owner, QStringLiteral(".\\guide.chm"),
                           HelpViewerCommand::DisplayContents, 0);
    QDir::setCurrent(saved);

    ASSERT_EQ(viewer->calls.size(), 1u);
    EXPECT_EQ(QFileInfo(viewer->calls[0].file).canonicalFilePath(),
              QFileInfo(local.filePath("guide.chm")).canonicalFilePath());
}

struct RequestCase
{
    const char *fileName;
    int command;
    bool callHelp;
    bool viewed;
    HelpViewerCommand viewerCommand;
};

void PrintTo(const RequestCase &c, std::ostream *os)
{
    *os << c.fileName << " command " << c.command << (c.callHelp ? " by the program" : "");
}

class HtmlHelpRequest : public HtmlHelpTest, public testing::WithParamInterface<RequestCase>
{};

TEST_P(HtmlHelpRequest, ApplicationRequestIsAnsweredByTheRightEngine)
{
    const RequestCase &c = GetParam();
    writeFile(local.filePath(QLatin1String(c.fileName)), "help");
    setHelpViewer(nullptr);
    OpenHelpContents(local.path(), QLatin1String(c.fileName));  // sets the application's file
    auto help = makeHelp();

    bool callHelp = !c.callHelp;
    EXPECT_TRUE(help->ApplicationOnHelp(c.command, 42, callHelp));

    EXPECT_EQ(callHelp, c.callHelp);
    ASSERT_EQ(viewer->calls.size(), c.viewed ? 1u : 0u);
    if (c.viewed) {
        EXPECT_EQ(viewer->calls[0].file, local.filePath(QLatin1String(c.fileName)));
        EXPECT_EQ(viewer->calls[0].command, c.viewerCommand);
        EXPECT_EQ(viewer->calls[0].data, 42);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Requests, HtmlHelpRequest,
    testing::Values(RequestCase{"old.hlp", TQvHtmlHelp::HelpContents, true, false, {}},
                    RequestCase{"OLD.HLP", TQvHtmlHelp::HelpContext, true, false, {}},
                    RequestCase{"guide.chm", TQvHtmlHelp::HelpContents, false, true,
                                HelpViewerCommand::DisplayContents},
                    RequestCase{"guide.CHM", TQvHtmlHelp::HelpContext, false, true,
                                HelpViewerCommand::DisplayTopic},
                    RequestCase{"guide.htm", 11, false, true,
                                HelpViewerCommand::DisplayContents}));

TEST_F(HtmlHelpTest, InstalledComponentAnswersTheHelpMenuUntilItGoes)
{
    writeFile(local.filePath("Morvantel_Booking.chm"), "help");
    {
        auto help = makeHelp();
        help->install();
        OpenHelpContents(local.path(), QStringLiteral("Morvantel_Booking.chm"));
        ASSERT_EQ(viewer->calls.size(), 1u);
        EXPECT_EQ(viewer->calls[0].file, local.filePath("Morvantel_Booking.chm"));
        EXPECT_EQ(viewer->calls[0].command, HelpViewerCommand::DisplayContents);
    }
    OpenHelpContents(local.path(), QStringLiteral("Morvantel_Booking.chm"));
    EXPECT_EQ(viewer->calls.size(), 1u);
}

} // namespace
