#include "gui/shell/aboutform.h"

#include "db/settings/settingslocator.h"
#include "gui/shell/productartwork.h"
#include "gui/startup/applicationinfo.h"
#include "gui/startup/splash.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <map>

using jl::settings::FileSystemProbe;

namespace {

TEST(AboutModules, MapsGiveEachProgramAndLibraryFileOnce)
{
    const QByteArray maps =
        "55d0c0a00000-55d0c0a10000 r--p 00000000 08:01 100 /opt/jail/bin/jaillog\n"
        "55d0c0a10000-55d0c0a20000 r-xp 00010000 08:01 100 /opt/jail/bin/jaillog\n"
        "55d0c1000000-55d0c1100000 rw-p 00000000 00:00 0 [heap]\n"
        "7f0000000000-7f0000100000 r--p 00000000 08:01 200 /usr/lib/libQt6Core.so.6.4.2\n"
        "7f0000100000-7f0000200000 r-xp 00100000 08:01 200 /usr/lib/libQt6Core.so.6.4.2\n"
        "7f0000300000-7f0000400000 r--p 00000000 08:01 300 /usr/share/locale/locale-archive\n"
        "7f0000500000-7f0000600000 r--p 00000000 08:01 400 /opt/my libs/libplug in.so\n"
        "7f0000700000-7f0000800000 r--p 00000000 08:01 500 /tmp/libgone.so.2 (deleted)\n"
        "7f0000900000-7f0000a00000 rw-s 00000000 00:05 600 /dev/shm/ring.so.data\n"
        "7ffd00000000-7ffd00001000 r-xp 00000000 00:00 0 [vdso]\n";
    EXPECT_EQ(parseLoadedModules(maps, QStringLiteral("/opt/jail/bin/jaillog")),
              (QStringList{"/opt/jail/bin/jaillog", "/usr/lib/libQt6Core.so.6.4.2",
                           "/opt/my libs/libplug in.so", "/tmp/libgone.so.2"}));
}

struct NameCase
{
    const char *fileName;
    const char *version;
};

void PrintTo(const NameCase &c, std::ostream *os)
{
    *os << c.fileName;
}

class SharedObjectName : public testing::TestWithParam<NameCase>
{};

TEST_P(SharedObjectName, GivesTheVersionItCarries)
{
    EXPECT_EQ(versionFromSharedObjectName(QLatin1String(GetParam().fileName)),
              QLatin1String(GetParam().version));
}

INSTANTIATE_TEST_SUITE_P(Names, SharedObjectName,
                         testing::Values(NameCase{"libQt6Core.so.6.4.2", "6.4.2"},
                                         NameCase{"libc.so.6", "6"},
                                         NameCase{"ld-linux-x86-64.so.2", "2"},
                                         NameCase{"libqoffscreen.so", ""},
                                         NameCase{"libfoo.so.data", ""},
                                         NameCase{"jaillog", ""}));

// A library this process has loaded, found in its own map.
QString loadedLibrary(const QString &namePart)
{
    const auto modules = ModuleSnapshot::real()->modules();
    if (modules) {
        for (const QString &path : *modules) {
            if (path.contains(namePart))
                return path;
        }
    }
    return QString();
}

TEST(AboutModules, TheRealSnapshotHoldsTheProgramAndItsLibraries)
{
    const auto modules = ModuleSnapshot::real()->modules();
    ASSERT_TRUE(modules.has_value());
    EXPECT_EQ(modules->first(), QCoreApplication::applicationFilePath());
    EXPECT_FALSE(loadedLibrary(QStringLiteral("libQt6Widgets.so")).isEmpty());
}

TEST(AboutModules, SonameIsReadFromTheElfFile)
{
    const QString qtCore = loadedLibrary(QStringLiteral("libQt6Core.so"));
    ASSERT_FALSE(qtCore.isEmpty());
    EXPECT_EQ(elfSoname(qtCore), "libQt6Core.so.6");
    // The program itself is no shared object, and text files are no ELF.
    EXPECT_EQ(elfSoname(QCoreApplication::applicationFilePath()), "");
    QTemporaryDir folder;
    QFile text(folder.filePath(QStringLiteral("libtext.so")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("\x7f" "ELF but nothing more");
    text.close();
    EXPECT_EQ(elfSoname(text.fileName()), "");
}

TEST(AboutModules, TheRealReaderVersionsLibrariesAndTheProgram)
{
    const auto reader = ModuleVersionReader::real();
    const QString qtCore = loadedLibrary(QStringLiteral("libQt6Core.so"));
    const auto library = reader->read(qtCore);
    ASSERT_TRUE(library.has_value());
    EXPECT_TRUE(library->fileVersion.startsWith(QLatin1String("6.")))
        << library->fileVersion.toStdString();

    QCoreApplication::setApplicationVersion(QStringLiteral("2.5.1"));
    const auto program = reader->read(QCoreApplication::applicationFilePath());
    QCoreApplication::setApplicationVersion(QString());
    ASSERT_TRUE(program.has_value());
    EXPECT_EQ(program->fileVersion, "2.5.1");
    EXPECT_EQ(program->fileDescription, QCoreApplication::applicationName());

    EXPECT_FALSE(reader->read(QStringLiteral("/no/such/libx.so.1")).has_value());
}

class FakeVersions : public ModuleVersionReader
{
public:
    std::optional<TModuleVersion> read(const QString &fileName) const override
    {
        const auto found = versions.find(fileName);
        if (found == versions.end())
            return std::nullopt;
        return found->second;
    }
    std::map<QString, TModuleVersion> versions;
};

class FakeModules : public ModuleSnapshot
{
public:
    std::optional<QStringList> modules() const override { return list; }
    std::optional<QStringList> list;
};

template<class T>
T *child(const QWidget &window, const char *name)
{
    T *found = window.findChild<T *>(QLatin1String(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

class AboutWindow : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        program = folder.filePath(QStringLiteral("jaillog"));
        host = folder.filePath(QStringLiteral("suitehost"));
        settings = folder.filePath(QStringLiteral("Tessaryn.ini"));
        for (const QString &file : {program, host, settings}) {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        versions->versions[program] = {QStringLiteral("Tessaryn Jail"),
                                       QStringLiteral("Jail Log"), QStringLiteral("4.2.0.17"),
                                       {}};
        versions->versions[host] = {QStringLiteral("Suite"), QStringLiteral("Suite Host"),
                                    QStringLiteral("9.1"), {}};
        qputenv(jl::settings::SettingsFileVariable, settings.toLocal8Bit());
    }
    void TearDown() override { qunsetenv(jl::settings::SettingsFileVariable); }

    std::unique_ptr<TfrmAbout> makeWindow(const QString &processFile)
    {
        TAboutSources sources;
        sources.versions = versions;
        sources.modules = modules;
        sources.processFile = processFile;
        sources.LongGroupName = longGroupName;
        sources.LongName = longName;
        auto window = std::make_unique<TfrmAbout>(nullptr, sources);
        window->setFilename(program);
        return window;
    }

    QString text(const TfrmAbout &window, const char *label)
    {
        auto *found = child<QLabel>(window, label);
        return found ? found->text() : QString();
    }

    QTemporaryDir folder;
    QString program;
    QString host;
    QString settings;
    QString longGroupName;
    QString longName;
    std::shared_ptr<FakeVersions> versions = std::make_shared<FakeVersions>();
    std::shared_ptr<FakeModules> modules = std::make_shared<FakeModules>();
};

TEST_F(AboutWindow, AStandAloneProgramShowsItsOwnVersionInformation)
{
    auto window = makeWindow(program);
    window->show();

    EXPECT_EQ(window->windowTitle(), "About Jail Log");
    EXPECT_EQ(text(*window, "lblPROGRAM_GROUP"), "Tessaryn Jail");
    EXPECT_EQ(text(*window, "lblMODULE_NAME"), "Jail Log");
    EXPECT_EQ(text(*window, "lblVERSION_NO"), "jaillog 4.2.0.17");
    EXPECT_EQ(text(*window, "lblConfigFile"), settings);
    EXPECT_EQ(text(*window, "lblDBAccessTypes"), "SQL Server");
    EXPECT_TRUE(child<QWidget>(*window, "pnlParentAppInfo")->isHidden());
    EXPECT_EQ(window->size(), QSize(668, 360));
    const QString warning = child<QPlainTextEdit>(*window, "mmoWarning")->toPlainText();
    EXPECT_FALSE(warning.contains(QLatin1Char('\n')));
    EXPECT_EQ(warning, warning.trimmed());
}

TEST_F(AboutWindow, NamesFromTheStartUpAndADataAccessValueTakePrecedence)
{
    longGroupName = QStringLiteral("Corrections Suite");
    longName = QStringLiteral("Jail Log Workstation");
    versions->versions[program].custom[QStringLiteral("DataAccessMethod")] =
        QStringLiteral("SQLite");
    auto window = makeWindow(program);
    window->show();

    EXPECT_EQ(window->windowTitle(), "About Jail Log Workstation");
    EXPECT_EQ(text(*window, "lblPROGRAM_GROUP"), "Corrections Suite");
    EXPECT_EQ(text(*window, "lblMODULE_NAME"), "Jail Log Workstation");
    EXPECT_EQ(text(*window, "lblDBAccessTypes"), "SQLite");
}

TEST_F(AboutWindow, AModuleInsideAnotherProgramNamesThatProgram)
{
    auto window = makeWindow(host);
    window->show();

    EXPECT_FALSE(child<QWidget>(*window, "pnlParentAppInfo")->isHidden());
    EXPECT_EQ(text(*window, "lblParentAppInfo"), "suitehost 9.1");
}

TEST_F(AboutWindow, AParentProgramWithoutVersionInformationIsNotShown)
{
    versions->versions.erase(host);
    auto window = makeWindow(host);
    window->show();
    EXPECT_TRUE(child<QWidget>(*window, "pnlParentAppInfo")->isHidden());
}

TEST_F(AboutWindow, AMissingSettingsFileIsSaidInItsPlace)
{
    qputenv(jl::settings::SettingsFileVariable,
            folder.filePath(QStringLiteral("absent.ini")).toLocal8Bit());
    auto window = makeWindow(program);
    window->show();
    EXPECT_TRUE(text(*window, "lblConfigFile").contains(QLatin1String("absent.ini")));
}

struct NamingCase
{
    const char *longGroupName;
    const char *longName;
    const char *group;   // "Program Group" in About, the splash's second line
    const char *module;  // "Module" in About, the splash's first line
};

void PrintTo(const NamingCase &c, std::ostream *os)
{
    *os << c.group << " / " << c.module;
}

class AboutAndSplash : public testing::TestWithParam<NamingCase>
{
protected:
    void SetUp() override
    {
        TQvVersionInfo::registerResource(QCoreApplication::applicationFilePath(),
                                         {"Jail Log", "4.2.0", "Jail Management"});
        QvApplicationInfo().LongGroupName = QLatin1String(GetParam().longGroupName);
        QvApplicationInfo().LongName = QLatin1String(GetParam().longName);
    }
    void TearDown() override
    {
        QvApplicationInfo().LongGroupName.clear();
        QvApplicationInfo().LongName.clear();
        TQvVersionInfo::unregisterResource(QCoreApplication::applicationFilePath());
    }
};

TEST_P(AboutAndSplash, NameTheProgramFromTheSameApplicationInformation)
{
    TfrmSplash splash;
    TfrmAbout about;
    about.show();

    EXPECT_EQ(splash.lblMODULE_NAME->text(), GetParam().group);
    EXPECT_EQ(splash.lblPROGRAM_GROUP->text(), GetParam().module);
    EXPECT_EQ(about.findChild<QLabel *>("lblPROGRAM_GROUP")->text(), GetParam().group);
    EXPECT_EQ(about.findChild<QLabel *>("lblMODULE_NAME")->text(), GetParam().module);
    EXPECT_EQ(about.windowTitle(), QStringLiteral("About ") + GetParam().module);
    EXPECT_EQ(splash.lblVERSION_NO->text(), "Version 4.2.0");
    EXPECT_EQ(about.findChild<QLabel *>("lblVERSION_NO")->text(),
              QFileInfo(QCoreApplication::applicationFilePath()).fileName() + " 4.2.0");
}

INSTANTIATE_TEST_SUITE_P(
    Names, AboutAndSplash,
    testing::Values(NamingCase{"", "", "Jail Management", "Jail Log"},
                    NamingCase{"Corrections Suite", "Jail Log Workstation", "Corrections Suite",
                               "Jail Log Workstation"}));

TEST(AboutPicture, IsShownWhole)
{
    TfrmAbout about;
    about.show();
    auto *picture = about.findChild<QLabel *>("pnlPicture");
    ASSERT_NE(picture, nullptr);
    const QSize shown = picture->pixmap().deviceIndependentSize().toSize();
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_TRUE(picture->contentsRect().size().expandedTo(shown) == picture->contentsRect().size())
        << "picture " << shown.width() << "x" << shown.height() << " in "
        << picture->contentsRect().width() << "x" << picture->contentsRect().height();
    const QRect inWindow(picture->mapTo(&about, QPoint(0, 0)), picture->size());
    EXPECT_TRUE(about.rect().contains(inWindow));
}

// Whether any pixel of the name (drawn in near white) lies in the given columns.
bool nameTouches(const QImage &picture, int fromX, int toX)
{
    for (int x = fromX; x <= toX; ++x) {
        for (int y = 0; y < picture.height() - 16; ++y) {
            if (qGray(picture.pixel(x, y)) > 160)
                return true;
        }
    }
    return false;
}

TEST(ProductArtwork, TheNameIsNeverCutOffAtTheSides)
{
    for (const QSize size : {QSize(131, 68), QSize(180, 180), QSize(120, 200), QSize(497, 237)}) {
        const QImage picture = productArtwork(size).toImage();
        ASSERT_EQ(picture.size(), size);
        EXPECT_FALSE(nameTouches(picture, 0, 3)) << size.width() << "x" << size.height();
        EXPECT_FALSE(nameTouches(picture, size.width() - 4, size.width() - 1))
            << size.width() << "x" << size.height();
        EXPECT_TRUE(nameTouches(picture, 0, size.width() - 1)) << "the name is drawn";
    }
}

QStringList column(const QTreeWidget &list, int index)
{
    QStringList values;
    for (int i = 0; i < list.topLevelItemCount(); ++i)
        values << list.topLevelItem(i)->text(index);
    return values;
}

class AboutFileVersions : public AboutWindow
{
protected:
    void SetUp() override
    {
        AboutWindow::SetUp();
        modules->list = QStringList{"/usr/lib/libb.so.10", "/opt/A/liba.so", "/usr/lib/libC.so.2",
                                    "/lib/libd.so.1.9"};
        versions->versions["/usr/lib/libb.so.10"] = {{}, {}, QStringLiteral("10"), {}};
        versions->versions["/usr/lib/libC.so.2"] = {{}, {}, QStringLiteral("2"), {}};
        versions->versions["/lib/libd.so.1.9"] = {{}, {}, QStringLiteral("1.9"), {}};
        window = makeWindow(program);
        window->show();
        list = child<QTreeWidget>(*window, "lvFileVersions");
        pages = child<QStackedWidget>(*window, "pcAbout");
    }

    void clickHeading(int section)
    {
        QHeaderView *header = list->header();
        const int middle = header->sectionViewportPosition(section)
                           + header->sectionSize(section) / 2;
        const QPoint at(middle, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    }

    std::unique_ptr<TfrmAbout> window;
    QTreeWidget *list = nullptr;
    QStackedWidget *pages = nullptr;
};

TEST_F(AboutFileVersions, ListsEveryModuleSortedByName)
{
    QTest::mouseClick(child<QPushButton>(*window, "btnFileVersions"), Qt::LeftButton);

    EXPECT_EQ(pages->currentWidget()->objectName(), "tsFileVersions");
    EXPECT_EQ(column(*list, 0),
              (QStringList{"liba.so", "libb.so.10", "libC.so.2", "libd.so.1.9"}));
    EXPECT_EQ(column(*list, 1), (QStringList{"", "10", "2", "1.9"}));
    EXPECT_EQ(column(*list, 2), (QStringList{"/opt/A/liba.so", "/usr/lib/libb.so.10",
                                             "/usr/lib/libC.so.2", "/lib/libd.so.1.9"}));
    EXPECT_EQ(list->columnWidth(0), 150);
    EXPECT_EQ(list->columnWidth(1), 100);
    EXPECT_EQ(list->columnWidth(2), 385);

    QTest::mouseClick(child<QPushButton>(*window, "btnOk2"), Qt::LeftButton);
    EXPECT_EQ(pages->currentWidget()->objectName(), "tsAbout");
    EXPECT_TRUE(window->isVisible());
}

TEST_F(AboutFileVersions, WithoutASnapshotTheAboutPageStays)
{
    modules->list.reset();
    QTest::mouseClick(child<QPushButton>(*window, "btnFileVersions"), Qt::LeftButton);
    EXPECT_EQ(pages->currentWidget()->objectName(), "tsAbout");
}

struct SortCase
{
    int column;
    QStringList ascending;  // names in ascending order of the column
};

void PrintTo(const SortCase &c, std::ostream *os)
{
    *os << "column " << c.column;
}

class AboutSorting : public AboutFileVersions, public testing::WithParamInterface<SortCase>
{};

TEST_P(AboutSorting, AHeadingSortsAscendingThenDescending)
{
    QTest::mouseClick(child<QPushButton>(*window, "btnFileVersions"), Qt::LeftButton);
    // Start from another column, so the first click is a change of column.
    if (GetParam().column == 0)
        clickHeading(2);

    clickHeading(GetParam().column);
    EXPECT_EQ(window->sortColumn(), GetParam().column);
    EXPECT_FALSE(window->sortDescending());
    EXPECT_EQ(column(*list, 0), GetParam().ascending);

    clickHeading(GetParam().column);
    EXPECT_TRUE(window->sortDescending());
    QStringList descending = GetParam().ascending;
    std::reverse(descending.begin(), descending.end());
    EXPECT_EQ(column(*list, 0), descending);
    EXPECT_EQ(list->header()->sortIndicatorSection(), GetParam().column);
    EXPECT_EQ(list->header()->sortIndicatorOrder(), Qt::DescendingOrder);
}

INSTANTIATE_TEST_SUITE_P(
    Columns, AboutSorting,
    testing::Values(
        // Letter case is ignored: "libC" sorts between "libb" and "libd".
        SortCase{0, {"liba.so", "libb.so.10", "libC.so.2", "libd.so.1.9"}},
        // Versions compare as text: "" < "1.9" < "10" < "2".
        SortCase{1, {"liba.so", "libd.so.1.9", "libb.so.10", "libC.so.2"}},
        SortCase{2, {"libd.so.1.9", "liba.so", "libb.so.10", "libC.so.2"}}));

TEST_F(AboutFileVersions, TheSortStaysWhenTheListIsTakenAgain)
{
    QTest::mouseClick(child<QPushButton>(*window, "btnFileVersions"), Qt::LeftButton);
    clickHeading(1);
    clickHeading(1);
    QTest::mouseClick(child<QPushButton>(*window, "btnOk2"), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>(*window, "btnFileVersions"), Qt::LeftButton);
    EXPECT_EQ(column(*list, 1), (QStringList{"2", "10", "1.9", ""}));
}

} // namespace
