// Pictures of the saved searches pane for a person to look at: three saved
// searches, a summary's tooltip, a name typed in place, and one opened
// again. Only when JL_SCREENSHOT_DIR names a folder; the tooltip shows on a
// real display (Xvfb) only.

#include "mainwindow_fixture.h"

#include "gui/search/filterwidgets.h"
#include "gui/search/jlsearchframe.h"
#include "gui/search/savedsearchesframe.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QToolTip>

namespace {

class SavedSearchesScreenshots : public MainWindowDemo
{
protected:
    static QString folder() { return qEnvironmentVariable("JL_SCREENSHOT_DIR"); }

    void save(QWidget &w, const QString &name)
    {
        QApplication::processEvents();
        EXPECT_TRUE(w.grab().save(QDir(folder()).filePath(name)));
    }

    static QLineEdit *editor(TfraSavedSearches &pane)
    {
        for (QLineEdit *e : pane.lvSavedSearches->findChildren<QLineEdit *>()) {
            if (e->isVisible())
                return e;
        }
        return nullptr;
    }

    static void name(TfraSavedSearches &pane, const QString &text, bool finish = true)
    {
        QLineEdit *e = editor(pane);
        ASSERT_NE(e, nullptr);
        e->selectAll();
        QTest::keyClicks(e, text);
        if (!finish)
            return;
        QTest::keyClick(e, Qt::Key_Return);
        QApplication::processEvents();
    }
};

TEST_F(SavedSearchesScreenshots, ThreeSavedSearchesTooltipRenameAndOpen)
{
    if (folder().isEmpty())
        GTEST_SKIP() << "JL_SCREENSHOT_DIR not set";
    QDir().mkpath(folder());
    TfrmJailLog &w = open("MWHITFIELD", "ON-DUTY-2026");
    show();
    TfraJLSearch &search = *w.fraJLSearch;
    TfraSavedSearches &pane = *w.fraSavedSearches;

    // A name linked to an entry of the dorm, so the search finds it.
    const QString inmate =
        scalar("SELECT b.LName FROM JailBook b, JL_JB_XRef x, JBLOG l WHERE b.BookNo = x.BookNo "
               "AND x.JAILOGNO = l.JAILLOGNO AND l.DOORMSCODE = 'A-POD' AND l.WatchLogFKey = '' "
               "ORDER BY l.EntryDateTime DESC")
            .toString();
    QTest::keyClicks(search.edtInmLastName, inmate.left(3));
    search.Search();
    search.SaveSearch();
    name(pane, "Inmates " + inmate.left(3) + "...");

    search.pcSearch->setCurrentIndex(3);
    search.ckRegularEntry->click();
    search.Search();
    search.SaveSearch();
    name(pane, "Regular entries");

    search.ckAdvancedSearchEnabled->click();
    search.pcSearch->setCurrentIndex(1);
    QTest::keyClicks(search.edtOffLastName, "M");
    search.Search();
    search.SaveSearch();
    name(pane, "Night shift officers M", false);
    save(w, "savedsearch-rename.png");
    QTest::keyClick(editor(pane), Qt::Key_Return);
    QApplication::processEvents();
    save(w, "savedsearch-pane.png");

    QListWidgetItem *item = pane.lvSavedSearches->item(0);
    const QPoint at = pane.lvSavedSearches->viewport()->mapToGlobal(
        pane.lvSavedSearches->visualItemRect(item).center());
    QToolTip::showText(at, item->toolTip(), pane.lvSavedSearches);
    QApplication::processEvents();
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QPixmap shot = screen->grabWindow(0);
        if (!shot.isNull()) {
            EXPECT_TRUE(shot.save(QDir(folder()).filePath("savedsearch-tooltip.png")));
        }
    }
    QToolTip::hideText();

    search.ClearAll();
    search.ckAdvancedSearchEnabled->click();
    pane.lvSavedSearches->setCurrentItem(pane.lvSavedSearches->findItems(
        "Inmates " + inmate.left(3) + "...", Qt::MatchExactly).value(0));
    pane.miSavedSearchOpen->trigger();
    save(w, "savedsearch-opened.png");
}

} // namespace
