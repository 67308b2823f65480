/*
 * Exercises the help viewer stack from the parsers upward. parseHelpSitemap turns contents markup
 * into a nested item list, and parseChmSystem reads the contents file, default topic and title
 * from a stream of system records. helpBookFromArchive combines those with an archive's paths into
 * a HelpBook. TfrmHelpViewer is then driven over a FakeArchive or a folder of pages: the tests
 * emit its tree and browser signals directly and inspect the archive's read log.
 * WindowHelpViewerHost is checked last, both for reusing one window per file and for reporting a
 * file that does not open as compiled help.
 */
#include "gui/shell/helparchive.h"
#include "gui/shell/helpbrowser.h"
#include "gui/shell/helpsitemap.h"
#include "gui/shell/helpviewerhost.h"
#include "gui/shell/helpwindow.h"

#include "core/ui/recordinginteraction.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtEndian>

#include <gtest/gtest.h>

#include <map>

namespace {

// A help archive in memory that remembers what was read from it.
class FakeArchive : public HelpArchive
{
public:
    // Takes the path-to-bytes map by value and moves it in, so each archive owns its own set of
    // objects.
    explicit FakeArchive(std::map<QString, QByteArray> objects) : m_objects(std::move(objects)) {}

    // Logs every requested path, hit or miss, then scans the map comparing names
    // case-insensitively. A name that differs from the request only in case still matches, and
    // among such names the one earliest in the map's case-sensitive key order wins; nullopt comes
    // back when nothing matches.
    std::optional<QByteArray> read(const QString &path) const override
    {
        reads << path;
        for (const auto &[name, data] : m_objects) {
            if (name.compare(path, Qt::CaseInsensitive) == 0)
                return data;
        }
        return std::nullopt;
    }
    // Lists the keys in std::map order, which sorts QStrings case-sensitively.
    QStringList paths() const override
    {
        QStringList result;
        for (const auto &object : m_objects)
            result << object.first;
        return result;
    }

    // Mutable because read is const; tests look here to learn which files the viewer fetched, such
    // as a picture resolved relative to its page.
    mutable QStringList reads;

private:
    std::map<QString, QByteArray> m_objects;
};

// Builds one record: a 16-bit little-endian code, then a 16-bit little-endian length of the value
// including its NUL terminator, then the value. For code 3 and "Title" the value is 6 bytes, so
// the record is 10 bytes with a length field of 6. The quint16 cast wraps lengths of 65536 or
// more.
QByteArray systemRecord(quint16 code, const QByteArray &text)
{
    QByteArray record(4, '\0');
    const QByteArray value = text + '\0';
    qToLittleEndian<quint16>(code, record.data());
    qToLittleEndian<quint16>(quint16(value.size()), record.data() + 2);
    return record + value;
}

// Puts a fixed four-byte header first, then appends each record in the order given.
QByteArray systemFile(const QList<QPair<quint16, QByteArray>> &records)
{
    QByteArray data("\x03\x00\x00\x00", 4);
    for (const auto &record : records)
        data += systemRecord(record.first, record.second);
    return data;
}

// Wraps a title and a body in minimal HTML so a test can look for the body text in the browser's
// plain-text rendering.
QByteArray page(const char *title, const char *body)
{
    return QByteArray("<html><head><title>") + title + "</title></head><body>" + body
           + "</body></html>";
}

QString pageText(const TfrmHelpViewer &window)
{
    return window.browser()->toPlainText();
}

// Names of the tree, children in brackets.
QString outline(const QList<HelpContentsItem> &items)
{
    // Writes each item as name=local and appends its children's outline in brackets; siblings are
    // joined with commas. An empty list gives an empty string, and an entry without a local path
    // shows as "Watches=".
    QStringList parts;
    for (const HelpContentsItem &item : items) {
        QString part = item.name + QLatin1Char('=') + item.local;
        if (!item.children.isEmpty())
            part += QLatin1Char('[') + outline(item.children) + QLatin1Char(']');
        parts << part;
    }
    return parts.join(QLatin1Char(','));
}

// Walks a tree widget in the same format as the list version, taking the caption from column 0 and
// the page path from Qt::UserRole. That way the displayed tree can be compared against the same
// expected strings.
QString outline(const QTreeWidgetItem *parent)
{
    QStringList parts;
    for (int i = 0; i < parent->childCount(); ++i) {
        const QTreeWidgetItem *item = parent->child(i);
        QString part = item->text(0) + QLatin1Char('=') + item->data(0, Qt::UserRole).toString();
        if (item->childCount() > 0)
            part += QLatin1Char('[') + outline(item) + QLatin1Char(']');
        parts << part;
    }
    return parts.join(QLatin1Char(','));
}

struct SitemapCase
{
    const char *label;
    const char *text;
    const char *outline;
};

// Lets gtest print a case by its label instead of dumping the struct's bytes.
void PrintTo(const SitemapCase &c, std::ostream *os)
{
    *os << c.label;
}

class HelpSitemap : public testing::TestWithParam<SitemapCase>
{};

TEST_P(HelpSitemap, GivesTheNestedEntries)
{
    EXPECT_EQ(outline(parseHelpSitemap(QString::fromUtf8(GetParam().text))),
              QString::fromUtf8(GetParam().outline));
}

// The first case nests a list under an entry and repeats the Name param; the first Name is
// expected to win, with &amp; decoded. It also gives one entry no Local and starts with a
// site-properties object that yields no entry. The second case uses unquoted and single-quoted
// attributes, mixed-case tags and lists left unclosed. The third has a list with no entries.
INSTANTIATE_TEST_SUITE_P(
    Sitemaps, HelpSitemap,
    testing::Values(
        SitemapCase{"compiler output",
                    R"(<HTML><BODY><OBJECT type="text/site properties">
                    <param name="Window Styles" value="0x800025"></OBJECT>
                    <UL>
                      <LI><OBJECT type="text/sitemap"><param name="Name" value="Getting Started">
                          <param name="Local" value="start.htm"></OBJECT>
                      <UL>
                        <LI><OBJECT type="text/sitemap"><param name="Name" value="Log &amp; Codes">
                            <param name="Name" value="Zweiter Name">
                            <param name="Local" value="topics/codes.htm#colours"></OBJECT>
                        <LI><OBJECT type="text/sitemap">
                            <param name="Name" value="Watches"></OBJECT>
                        <UL><LI><OBJECT type="text/sitemap"><param name="Name" value="Due">
                            <param name="Local" value="due.htm"></OBJECT></UL>
                      </UL>
                      <LI><OBJECT type="text/sitemap"><param name="Name" value="Reports">
                          <param name="Local" value="reports.htm"></OBJECT>
                    </UL></BODY></HTML>)",
                    "Getting Started=start.htm[Log & Codes=topics/codes.htm#colours,"
                    "Watches=[Due=due.htm]],Reports=reports.htm"},
        SitemapCase{"loose markup",
                    R"(<ul><li><object TYPE=text/sitemap><PARAM NAME=name VALUE='One'>
                    <param name=local value=one.htm></object>
                    <ul><li><object type="text/sitemap"><param name="Name" value="Two">
                    <param name="Local" value="two.htm"></object>)",
                    "One=one.htm[Two=two.htm]"},
        SitemapCase{"no entries", "<html><body><ul></ul></body></html>", ""}),
    [](const auto &info) {
        // gtest test names accept only letters, digits and underscores, so spaces in labels become
        // underscores.
        std::string name = info.param.label;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

TEST(HelpChmSystem, ReadsContentsDefaultTopicAndTitle)
{
    // A code-9 record sits between the used ones, so the parse has to step over a record it does
    // not report. Codes 0, 2 and 3 fill contentsFile, defaultTopic and title; the first two gain a
    // leading slash and the title does not.
    const ChmSystemInfo info = parseChmSystem(systemFile({{0, "toc.hhc"},
                                                          {9, "HHA Version 4.74.8702"},
                                                          {2, "html/welcome.htm"},
                                                          {3, "Jail Log Help"}}));
    EXPECT_EQ(info.contentsFile, "/toc.hhc");
    EXPECT_EQ(info.defaultTopic, "/html/welcome.htm");
    EXPECT_EQ(info.title, "Jail Log Help");
}

TEST(HelpChmSystem, StopsAtATruncatedRecord)
{
    // The full stream is 4 header bytes + 10 for "Title" + 12 for "cut.htm" = 26. Chopping 4
    // leaves 22, so the second record declares 8 value bytes while only 4 follow. The title
    // already read is kept and the default topic stays empty.
    QByteArray data = systemFile({{3, "Title"}, {2, "cut.htm"}});
    data.chop(4);
    const ChmSystemInfo info = parseChmSystem(data);
    EXPECT_EQ(info.title, "Title");
    EXPECT_EQ(info.defaultTopic, "");
}

struct BookCase
{
    const char *label;
    std::map<QString, QByteArray> objects;
    const char *contents;
    const char *topic;
    const char *title;
};

void PrintTo(const BookCase &c, std::ostream *os)
{
    *os << c.label;
}

class HelpBookFromArchive : public testing::TestWithParam<BookCase>
{};

// The archive path's base name, "Guide", is the title expected when no title record is found.
TEST_P(HelpBookFromArchive, FindsContentsAndDefaultTopic)
{
    const HelpBook book = helpBookFromArchive(QStringLiteral("/help/Guide.chm"),
                                              std::make_shared<FakeArchive>(GetParam().objects));
    EXPECT_EQ(book.contentsFile, GetParam().contents);
    EXPECT_EQ(book.defaultTopic, GetParam().topic);
    EXPECT_EQ(book.title, GetParam().title);
}

// In "named", the system record picks /b.htm even though /a.htm sorts first. In "usual names"
// there is no system record, yet /x/contents.hhc and /Index.htm are expected from the paths alone.
// In "first page" the named contents file is absent, so contents stays empty and /a.htm is the
// expected topic.
INSTANTIATE_TEST_SUITE_P(
    Archives, HelpBookFromArchive,
    testing::Values(
        BookCase{"named",
                 {{"/#SYSTEM", systemFile({{0, "toc.hhc"}, {2, "b.htm"}, {3, "Named"}})},
                  {"/toc.hhc", "<ul></ul>"}, {"/a.htm", ""}, {"/b.htm", ""}},
                 "/toc.hhc", "/b.htm", "Named"},
        BookCase{"usual names",
                 {{"/$WWKeywordLinks/BTree", ""}, {"/other.htm", ""}, {"/Index.htm", ""},
                  {"/x/contents.hhc", ""}},
                 "/x/contents.hhc", "/Index.htm", "Guide"},
        BookCase{"first page",
                 {{"/#SYSTEM", systemFile({{0, "missing.hhc"}})}, {"/b.html", ""},
                  {"/a.htm", ""}},
                 "", "/a.htm", "Guide"}),
    [](const auto &info) {
        std::string name = info.param.label;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

class HelpViewerWindow : public testing::Test
{
protected:
    // Declared before window so it is constructed first, because the window's initializer reads
    // it. The contents file sits in toc/, so its ../ links must resolve against that folder:
    // ../start.htm becomes /start.htm.
    std::shared_ptr<FakeArchive> archive = std::make_shared<FakeArchive>(
        std::map<QString, QByteArray>{
            {"/#SYSTEM", systemFile({{0, "toc/toc.hhc"}, {2, "start.htm"}, {3, "Jail Log"}})},
            {"/toc/toc.hhc",
             R"(<ul><li><object type="text/sitemap"><param name="Name" value="Start">
                <param name="Local" value="../start.htm"></object>
                <ul><li><object type="text/sitemap"><param name="Name" value="Codes">
                <param name="Local" value="../sub/codes.htm#yellow"></object></ul></ul>)"},
            {"/start.htm", page("Start", "<p>Welcome to the log</p>"
                                         "<a href=\"sub/codes.htm\">codes</a>")},
            {"/sub/codes.htm", page("Codes", "<p>Log code colours</p><img src=\"mark.png\">"
                                             "<a name=\"yellow\">Yellow</a>")},
            {"/sub/mark.png", QByteArray()}});

    // Each test gets a fresh window over this fixture's archive.
    TfrmHelpViewer window{helpBookFromArchive(QStringLiteral("/x/guide.chm"), archive)};
};

TEST_F(HelpViewerWindow, ShowsTheContentsBesideTheDefaultTopic)
{
    window.showContents();

    EXPECT_EQ(window.windowTitle(), "Jail Log");
    EXPECT_EQ(outline(window.contentsTree()->invisibleRootItem()),
              "Start=/start.htm[Codes=/sub/codes.htm#yellow]");
    EXPECT_FALSE(window.contentsTree()->isHidden());
    EXPECT_TRUE(pageText(window).contains("Welcome to the log"));
    // currentPage holds the archive path without a fragment, and the tree's current item follows
    // the page shown.
    EXPECT_EQ(window.browser()->currentPage(), "/start.htm");
    ASSERT_NE(window.contentsTree()->currentItem(), nullptr);
    EXPECT_EQ(window.contentsTree()->currentItem()->text(0), "Start");
}

TEST_F(HelpViewerWindow, AContentsEntryShowsItsPageWithItsPictures)
{
    window.showContents();
    // Codes is the first child of Start, matching the nesting in toc.hhc.
    QTreeWidgetItem *codes = window.contentsTree()->topLevelItem(0)->child(0);
    // Emitting itemClicked runs the window's handler without needing mouse events.
    emit window.contentsTree()->itemClicked(codes, 0);
    window.show();
    QApplication::processEvents();  // pictures load when the page is laid out

    EXPECT_TRUE(pageText(window).contains("Log code colours"));
    EXPECT_EQ(window.contentsTree()->currentItem(), codes);
    // The fragment from the contents entry's link is carried into the browser's source URL.
    EXPECT_EQ(window.browser()->source().fragment(), "yellow");
    // The picture's link is relative to the page's own folder.
    EXPECT_TRUE(archive->reads.contains("/sub/mark.png"));
}

struct LinkCase
{
    const char *link;
    const char *page;
};

void PrintTo(const LinkCase &c, std::ostream *os)
{
    *os << c.link;
}

// Reuses the fixture's archive and window and adds a LinkCase parameter.
class HelpViewerLinks : public HelpViewerWindow, public testing::WithParamInterface<LinkCase>
{};

TEST_P(HelpViewerLinks, LinksWithinTheFileAreFollowed)
{
    window.showContents();
    // Emitting anchorClicked runs the window's link handling as if the link were clicked in the
    // page.
    emit window.browser()->anchorClicked(QUrl(QString::fromUtf8(GetParam().link)));
    EXPECT_EQ(window.browser()->currentPage(), GetParam().page);
    EXPECT_TRUE(pageText(window).contains("Log code colours"));
}

// Three link forms reach the same page: a help: URL holding an archive path, and two forms naming
// an archive file followed by :: and the path. The last one keeps its upper-case /SUB as the
// current page. The page still loads because FakeArchive matches names case-insensitively.
INSTANTIATE_TEST_SUITE_P(Links, HelpViewerLinks,
                         testing::Values(LinkCase{"help:/sub/codes.htm", "/sub/codes.htm"},
                                         LinkCase{"ms-its:guide.chm::/sub/codes.htm",
                                                  "/sub/codes.htm"},
                                         LinkCase{"mk:@MSITStore:C:\\x\\guide.chm::/SUB/codes.htm",
                                                  "/SUB/codes.htm"}));

TEST_F(HelpViewerWindow, AContextRequestShowsTheDefaultTopic)
{
    window.showContents();
    // Navigating away first makes the return to /start.htm observable; the context request is
    // expected to land on the default topic.
    emit window.browser()->anchorClicked(QUrl(QStringLiteral("help:/sub/codes.htm")));
    window.showTopic(1234);
    EXPECT_EQ(window.browser()->currentPage(), "/start.htm");
}

// A failed open ends only this helper, since gtest's ASSERT returns from the current function; the
// calling test goes on and fails on its later checks.
void writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}

TEST(HelpViewerHtml, HtmlHelpShowsItsPageAndTheSitemapBesideIt)
{
    // QTemporaryDir removes the folder and its files when the test ends.
    QTemporaryDir folder;
    writeFile(folder.filePath("manual.htm"),
              page("Manual", "<p>Officer manual</p><a href=\"more.htm\">more</a>"));
    writeFile(folder.filePath("more.htm"), page("More", "<p>Second page</p>"));
    writeFile(folder.filePath("manual.hhc"),
              R"(<ul><li><object type="text/sitemap"><param name="Name" value="More">
                 <param name="Local" value="more.htm"></object></ul>)");

    // Opening the .htm is expected to find manual.hhc beside it by its shared base name. The
    // folder serves as the archive root, so more.htm shows as /more.htm.
    TfrmHelpViewer window(openHelpBook(folder.filePath("manual.htm")));
    window.showContents();

    EXPECT_TRUE(window.browser()->toPlainText().contains("Officer manual"));
    EXPECT_EQ(outline(window.contentsTree()->invisibleRootItem()), "More=/more.htm");
    emit window.browser()->anchorClicked(QUrl(QStringLiteral("help:/more.htm")));
    EXPECT_TRUE(window.browser()->toPlainText().contains("Second page"));
}

TEST(HelpViewerHtml, WithoutASitemapOnlyThePageShows)
{
    QTemporaryDir folder;
    writeFile(folder.filePath("alone.html"), page("Alone", "<p>Just a page</p>"));

    TfrmHelpViewer window(openHelpBook(folder.filePath("alone.html")));
    window.showContents();

    EXPECT_TRUE(window.browser()->toPlainText().contains("Just a page"));
    // With no .hhc beside the page, the tree is hidden.
    EXPECT_TRUE(window.contentsTree()->isHidden());
}

TEST(HelpViewerHtml, LinksCannotLeaveTheHelpFolder)
{
    QTemporaryDir folder;
    ASSERT_TRUE(QDir(folder.path()).mkdir("help"));
    writeFile(folder.filePath("secret.htm"), "secret");
    // The archive is rooted at help/, one level below secret.htm.
    FolderHelpArchive archive(folder.filePath("help"));
    // A path climbing out with .. must not reach the sibling file, so read gives nullopt.
    EXPECT_FALSE(archive.read(QStringLiteral("/../secret.htm")).has_value());
}

TEST(HelpViewerHost, OneWindowPerHelpFileIsReused)
{
    QTemporaryDir folder;
    writeFile(folder.filePath("a.htm"), page("A", "<p>A</p>"));
    writeFile(folder.filePath("b.htm"), page("B", "<p>B</p>"));
    WindowHelpViewerHost host;

    // A second open of a.htm with a different command and number is expected to return the
    // existing window, while b.htm gets a window of its own.
    const QPointer<QWidget> first = host.open(nullptr, folder.filePath("a.htm"),
                                              HelpViewerCommand::DisplayContents, 0);
    const QPointer<QWidget> again = host.open(nullptr, folder.filePath("a.htm"),
                                              HelpViewerCommand::DisplayTopic, 3);
    const QPointer<QWidget> other = host.open(nullptr, folder.filePath("b.htm"),
                                              HelpViewerCommand::DisplayContents, 0);

    ASSERT_TRUE(first);
    EXPECT_EQ(first, again);
    EXPECT_NE(first, other);
    EXPECT_TRUE(first->isVisible());
    // The host keeps one window per help file, so two files give two windows.
    EXPECT_EQ(host.windows().size(), 2);
}

TEST(HelpViewerHost, AFileThatIsNoCompiledHelpIsReported)
{
    QTemporaryDir folder;
    writeFile(folder.filePath("broken.chm"), "not a compiled help file");
    // Collects the prompts raised while it is in scope; the test reads them back through
    // prompts().
    ScopedRecordingInteraction prompts;
    WindowHelpViewerHost host;

    const QPointer<QWidget> window = host.open(nullptr, folder.filePath("broken.chm"),
                                               HelpViewerCommand::DisplayContents, 0);

    // A QPointer tests false when it holds no window, since none was created for the broken file.
    EXPECT_FALSE(window);
    ASSERT_EQ(prompts.prompts().size(), 1);
    EXPECT_EQ(prompts.prompts()[0].text,
              QStringLiteral("Help file '%1' is not a compiled help file.")
                  .arg(folder.filePath("broken.chm")));
}

} // namespace
