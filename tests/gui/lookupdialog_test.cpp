// The facility and dorm pick lists on a demo jail, and the small progress
// window the main window shows while a dorm's settings load.

#include "gui/jaillog/main/lookupdialog.h"
#include "gui/jaillog/main/progresswindow.h"

#include "core/jaillog/data/jailcfg.h"
#include "core/ui/recordinginteraction.h"
#include "db/dataset/qvmsquery.h"
#include "db/dataset/qvmstable.h"
#include "db/settings/qvconfiginfo.h"
#include "modaldriver.h"
#include "support/tempinstallation.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Dorms of the demo facility MAIN, by code: A-POD, B-POD, C-POD, INTAKE, MED.
const QString kFacility = QStringLiteral("MAIN");

// Builds one demo installation for the whole suite and a fresh TdtmJAILCFG for each test. Each
// test must end with no recorded prompt and no termination request.
class LookupDialogTest : public ::testing::Test
{
protected:
    // The lists only read, so one demo jail serves every test.
    static void SetUpTestSuite()
    {
        // Created once in SetUpTestSuite and deleted in TearDownTestSuite. The copied demo's paths
        // are kept in a static so that every test's SetUp can read the settings file.
        install = new TempInstallation;
        jl::admin::DemoOptions options;
        options.now = QDateTime(QDate(2026, 12, 16), QTime(14, 5));
        options.entries = 20;
        options.inmates = 10;
        options.watches = 2;
        paths = install->copyDemo(options);
    }
    static void TearDownTestSuite()
    {
        delete install;
        install = nullptr;
    }

    void SetUp() override
    {
        // formats is a member declared before cfg, so the pointer stays valid for cfg's whole
        // life: members are destroyed in reverse order of declaration.
        TdtmJAILCFGServices services;
        services.formats = &formats;
        // A termination request is counted instead of ending the process, and TearDown requires
        // the count to still be 0.
        services.terminateApplication = [this] { ++terminations; };
        cfg = std::make_unique<TdtmJAILCFG>(TQvConfigInfo::forSettingsFile(paths.settingsFile),
                                            services);
    }
    void TearDown() override
    {
        // Any message the code raised that no test expected fails here, with all texts joined by a
        // bar so they can be read.
        EXPECT_TRUE(prompts.prompts().isEmpty()) << prompts.texts().join('|').toStdString();
        EXPECT_EQ(terminations, 0);
    }

    // The value of a column in the row the grid shows as current.
    static QString gridValue(TwwLookupDialog *dialog, int column = 0)
    {
        // Reads the model at the current index's row. With no current index the row is -1, the
        // index is invalid, and the result is an empty string.
        QTableView *grid = dialog->grid();
        return grid->model()->index(grid->currentIndex().row(), column).data().toString();
    }

    static inline TempInstallation *install = nullptr;
    static inline jl::admin::InstallationPaths paths;
    ScopedRecordingInteraction prompts;
    // The C locale with short placeholder format names, so no test depends on the machine's
    // locale.
    TDateTimeFormats formats{QLocale::c(), {"SD", "LD", "ST", "LT"}};
    int terminations = 0;
    std::unique_ptr<TdtmJAILCFG> cfg;
    // Runs a callback while a modal window of a given type is open, so the tests can act inside
    // Execute.
    ModalDriver driver;
};

// ------------------------------------------------------------ typing

// One key stroke: text typed, or a key pressed; into the search edit or,
// when the user clicked into it, the grid.
struct Stroke
{
    // Empty text means the stroke is the key below rather than typed characters.
    QString text;
    Qt::Key key = Qt::Key_unknown;
    // True sends the stroke to the grid after giving it focus, as a user would by clicking into
    // it.
    bool onGrid = false;
};

// Helpers that build the three kinds of Stroke, so the case tables read as key sequences.
Stroke type(const char *text) { return {QString::fromLatin1(text)}; }
Stroke press(Qt::Key key) { return {QString(), key}; }
Stroke typeOnGrid(const char *text) { return {QString::fromLatin1(text), Qt::Key_unknown, true}; }

struct TypingCase
{
    const char *name;
    QList<Stroke> strokes;
    QString shown;    // the search text afterwards
    QString dorm;     // the row chosen with OK
};

// Gives googletest a readable name for each case instead of a byte dump.
void PrintTo(const TypingCase &c, std::ostream *os) { *os << c.name; }

class LookupTyping : public LookupDialogTest, public ::testing::WithParamInterface<TypingCase>
{};

TEST_P(LookupTyping, MovesTheListAndOkKeepsTheRow)
{
    // The dorm query must be open on the facility before the dialog is built on it.
    cfg->OpenDorms(kFacility);
    auto dialog = SelectDormDialog(cfg->qryDorm());
    QString shown, inGrid, inDataSet;
    bool editFocused = false;
    // The callback runs inside the dialog's modal loop, so everything read here sees the live
    // window. Execute returns only after the OK click at its end.
    driver.whenModal<TwwLookupDialog>([&](TwwLookupDialog *window) {
        // Key events go to an active window's focus widget, so the dialog is made active before
        // typing.
        QApplication::setActiveWindow(window);
        for (const Stroke &stroke : GetParam().strokes) {
            // The cast gives both branches of the conditional one pointer type.
            QWidget *target = stroke.onGrid ? static_cast<QWidget *>(window->grid())
                                            : window->searchEdit();
            if (stroke.onGrid)
                window->grid()->setFocus();
            // A stroke with no text is a single key press; otherwise each character is typed.
            if (stroke.text.isEmpty())
                QTest::keyClick(target, stroke.key);
            else
                QTest::keyClicks(target, stroke.text);
        }
        // Read before OK is clicked, because the window closes with that click.
        shown = window->searchEdit()->text();
        inGrid = gridValue(window);
        inDataSet = window->dataSet().fieldByName("DORMCODE").asString();
        editFocused = window->focusWidget() == window->searchEdit();
        QTest::mouseClick(window->findChild<QPushButton *>("btnOK"), Qt::LeftButton);
    });

    // The choice must reach the dataset as well as the grid, so qryDorm still sits on the chosen
    // dorm after Execute. Focus must end in the search edit, even after arrow keys or typing on
    // the grid.
    EXPECT_TRUE(dialog->Execute());
    EXPECT_EQ(shown, GetParam().shown);
    EXPECT_EQ(inGrid, GetParam().dorm);
    EXPECT_EQ(inDataSet, GetParam().dorm);
    EXPECT_EQ(cfg->qryDorm().fieldByName("DORMCODE").asString(), GetParam().dorm);
    EXPECT_TRUE(editFocused);
}

// Worked against the five dorms in order: two Downs and one Up go A-POD, B-POD, C-POD, B-POD. "mx"
// finds MED on m and then nothing, so it stays on MED. "z" never matches, so it stays on the first
// row. Backspace after m empties the search, and i then finds INTAKE.
INSTANTIATE_TEST_SUITE_P(
    Keys, LookupTyping,
    testing::Values(
        TypingCase{"Letter", {type("b")}, "B", "B-POD"},
        TypingCase{"Prefix", {type("in")}, "IN", "INTAKE"},
        TypingCase{"PrefixWithPunctuation", {type("c-p")}, "C-P", "C-POD"},
        TypingCase{"BackspaceSearchesAgain",
                   {type("m"), press(Qt::Key_Backspace), type("i")}, "I", "INTAKE"},
        // Without a match the list stays on the last row that matched.
        TypingCase{"NoMatchKeepsTheRow", {type("mx")}, "MX", "MED"},
        TypingCase{"NoMatchAtAll", {type("z")}, "Z", "A-POD"},
        TypingCase{"ArrowKeysMoveTheGrid",
                   {press(Qt::Key_Down), press(Qt::Key_Down), press(Qt::Key_Up)}, "", "B-POD"},
        TypingCase{"ArrowKeysAfterASearch", {type("b"), press(Qt::Key_Down)}, "B", "C-POD"},
        TypingCase{"PageDownReachesTheEnd", {press(Qt::Key_PageDown)}, "", "MED"},
        TypingCase{"PageUpReachesTheTop",
                   {type("m"), press(Qt::Key_PageUp)}, "M", "A-POD"},
        TypingCase{"TypingOnTheGridSearches", {typeOnGrid("c")}, "C", "C-POD"}),
    [](const auto &info) { return std::string(info.param.name); });

// ------------------------------------------------------------ closing

struct CloseCase
{
    const char *name;
    std::function<void(TwwLookupDialog *)> act;
    // What Execute must return: true when a row was chosen, false when the dialog was cancelled.
    bool chosen;
    QString dorm;  // for a choice
};

void PrintTo(const CloseCase &c, std::ostream *os) { *os << c.name; }

class LookupClosing : public LookupDialogTest, public ::testing::WithParamInterface<CloseCase>
{};

// Before each act, one Down moves the list from A-POD to B-POD. That is why every keyboard and
// button choice expects B-POD.
TEST_P(LookupClosing, AnswersWhetherARowWasChosen)
{
    cfg->OpenDorms(kFacility);
    auto dialog = SelectDormDialog(cfg->qryDorm());
    driver.whenModal<TwwLookupDialog>([](TwwLookupDialog *window) {
        QApplication::setActiveWindow(window);
        QTest::keyClick(window->searchEdit(), Qt::Key_Down);
        GetParam().act(window);
    });

    EXPECT_EQ(dialog->Execute(), GetParam().chosen);
    EXPECT_FALSE(dialog->isVisible());
    // The dataset row is compared only after a choice, because a cancel expects none.
    if (GetParam().chosen) {
        EXPECT_EQ(cfg->qryDorm().fieldByName("DORMCODE").asString(), GetParam().dorm);
    }
}

// findChild matches the object name. A missing button would give a null pointer to the click.
void clickButton(TwwLookupDialog *window, const char *name)
{
    QTest::mouseClick(window->findChild<QPushButton *>(name), Qt::LeftButton);
}

void doubleClickRow(TwwLookupDialog *window, int row)
{
    // Row 4 is the fifth dorm, MED. The click goes to column 1 so that it lands on a cell with
    // text.
    QTableView *grid = window->grid();
    const QRect cell = grid->visualRect(grid->model()->index(row, 1));
    // What a platform delivers: a click, then the double click and its release.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, cell.center());
}

INSTANTIATE_TEST_SUITE_P(
    Ways, LookupClosing,
    testing::Values(
        CloseCase{"OkButton", [](auto *w) { clickButton(w, "btnOK"); }, true, "B-POD"},
        CloseCase{"EnterInTheSearch",
                  [](auto *w) { QTest::keyClick(w->searchEdit(), Qt::Key_Return); }, true,
                  "B-POD"},
        CloseCase{"EnterOnTheGrid",
                  [](auto *w) {
                      // Without focus the Return would not reach the grid's key handling.
                      w->grid()->setFocus();
                      QTest::keyClick(w->grid(), Qt::Key_Return);
                  },
                  true, "B-POD"},
        CloseCase{"DoubleClickChoosesThatRow", [](auto *w) { doubleClickRow(w, 4); }, true,
                  "MED"},
        CloseCase{"CancelButton", [](auto *w) { clickButton(w, "btnCancel"); }, false, ""},
        CloseCase{"Escape",
                  [](auto *w) { QTest::keyClick(w->searchEdit(), Qt::Key_Escape); }, false,
                  ""}),
    [](const auto &info) { return std::string(info.param.name); });

// ------------------------------------------------------------ the two lists

struct ListCase
{
    const char *name;
    std::function<std::unique_ptr<TwwLookupDialog>(TdtmJAILCFG &)> make;
    QString caption;
    QStringList titles;
    // Each section must be wider than this many average characters, and no more than half as wide
    // again.
    QList<int> widths;      // in characters
    QStringList firstRow;   // as the grid shows it
};

void PrintTo(const ListCase &c, std::ostream *os) { *os << c.name; }

class LookupLists : public LookupDialogTest, public ::testing::WithParamInterface<ListCase>
{};

TEST_P(LookupLists, ShowTheirColumnsInACompactReadOnlyGrid)
{
    const ListCase &c = GetParam();
    auto dialog = c.make(*cfg);
    // The defaults are the opposite of what is expected, so a callback that never ran fails every
    // check.
    struct Seen
    {
        QString caption;
        QStringList titles, firstRow;
        QList<int> sections;
        int charWidth = 0, height = 0, horizontalScroll = -1;
        QList<int> titleWidths, valueWidths;
        bool movable = true, editable = true, wholeRows = false;
    } seen;
    driver.whenModal<TwwLookupDialog>([&seen](TwwLookupDialog *window) {
        QTableView *grid = window->grid();
        QHeaderView *header = grid->horizontalHeader();
        seen.caption = window->windowTitle();
        for (int column = 0; column < grid->model()->columnCount(); ++column) {
            seen.titles << grid->model()->headerData(column, Qt::Horizontal).toString();
            seen.firstRow << grid->model()->index(0, column).data().toString();
            seen.valueWidths << grid->fontMetrics().horizontalAdvance(seen.firstRow.last());
            // logicalIndex maps the visual position to the model column, so widths are read in the
            // order the grid shows them.
            seen.sections << header->sectionSize(header->logicalIndex(column));
            seen.titleWidths << QFontMetrics(header->font()).horizontalAdvance(seen.titles.last());
        }
        seen.charWidth = grid->fontMetrics().averageCharWidth();
        seen.height = window->height();
        seen.horizontalScroll = grid->horizontalScrollBar()->maximum();
        seen.movable = header->sectionsMovable();
        seen.editable = grid->editTriggers() != QAbstractItemView::NoEditTriggers;
        seen.wholeRows = grid->selectionBehavior() == QAbstractItemView::SelectRows;
        // Escape closes the dialog without a choice, which is why Execute must answer false.
        QTest::keyClick(window->searchEdit(), Qt::Key_Escape);
    });

    EXPECT_FALSE(dialog->Execute());
    EXPECT_EQ(seen.caption, c.caption);
    EXPECT_EQ(seen.titles, c.titles);
    EXPECT_EQ(seen.firstRow, c.firstRow);
    ASSERT_EQ(seen.sections.size(), c.widths.size());
    for (int i = 0; i < c.widths.size(); ++i) {
        // As wide as its characters, with room for its title and for values
        // in capitals, which run wider than the average character.
        const int needed = qMax(c.widths[i] * seen.charWidth, seen.titleWidths[i]);
        EXPECT_GT(seen.sections[i], needed) << c.titles[i].toStdString();
        EXPECT_GT(seen.sections[i], seen.valueWidths[i] + 6) << c.titles[i].toStdString();
        EXPECT_LE(seen.sections[i], needed * 3 / 2) << c.titles[i].toStdString();
    }
    EXPECT_LE(seen.height, TwwLookupDialog::MaxHeight);
    // A scroll range of 0 means every column fits inside the dialog's width.
    EXPECT_EQ(seen.horizontalScroll, 0) << "the dialog is too narrow for its columns";
    EXPECT_FALSE(seen.movable);
    EXPECT_FALSE(seen.editable);
    EXPECT_TRUE(seen.wholeRows);
}

INSTANTIATE_TEST_SUITE_P(
    MainWindow, LookupLists,
    testing::Values(
        ListCase{"Facilities",
                 [](TdtmJAILCFG &cfg) { return SelectFacilityDialog(cfg.tblCFGFACI()); },
                 "Select A Facility",
                 {"Facility", "Description"},
                 {10, 30},
                 {"ANNEX", "MARLOW COUNTY NORTH ANNEX"}},
        ListCase{"Dorms",
                 [](TdtmJAILCFG &cfg) {
                     // The dorm query is opened inside make, because the dialog is built on an
                     // open query.
                     cfg.OpenDorms(kFacility);
                     return SelectDormDialog(cfg.qryDorm());
                 },
                 "Select A Dorm",
                 {"Dorm Code", "Description"},
                 {10, 60},
                 {"A-POD", "A POD - GENERAL POPULATION MEN"}}),
    [](const auto &info) { return std::string(info.param.name); });

// ------------------------------------------------------------ the dataset

TEST_F(LookupDialogTest, ExecuteOpensAClosedDataSet)
{
    // The facility table starts closed, and Execute must open it. Typing m then picks MAIN.
    ASSERT_FALSE(cfg->tblCFGFACI().active());
    auto dialog = SelectFacilityDialog(cfg->tblCFGFACI());
    driver.whenModal<TwwLookupDialog>([](TwwLookupDialog *window) {
        QTest::keyClicks(window->searchEdit(), "m");
        QTest::keyClick(window->searchEdit(), Qt::Key_Return);
    });

    EXPECT_TRUE(dialog->Execute());
    EXPECT_TRUE(cfg->tblCFGFACI().active());
    EXPECT_EQ(cfg->tblCFGFACI().fieldByName("FACILITYID").asString(), "MAIN");
    EXPECT_EQ(cfg->tblCFGFACI().fieldByName("FACILITYDESC").asString(),
              "MARLOW COUNTY MAIN JAIL");
}

TEST_F(LookupDialogTest, TheListStartsOnTheDataSetsRowAndFollowsItsMoves)
{
    cfg->OpenDorms(kFacility);
    // The grid must start on the row the query already sits on, not on the first row.
    ASSERT_TRUE(cfg->qryDorm().locate("DORMCODE", "INTAKE"));
    auto dialog = SelectDormDialog(cfg->qryDorm());
    QString atStart, afterMove;
    driver.whenModal<TwwLookupDialog>([&](TwwLookupDialog *window) {
        atStart = gridValue(window);
        // A move made straight on the dataset must show in the grid. The later last() leaves MED
        // as the row Return chooses.
        window->dataSet().first();  // moved by someone else
        afterMove = gridValue(window);
        window->dataSet().last();
        QTest::keyClick(window->searchEdit(), Qt::Key_Return);
    });

    EXPECT_TRUE(dialog->Execute());
    EXPECT_EQ(atStart, "INTAKE");
    EXPECT_EQ(afterMove, "A-POD");
    EXPECT_EQ(cfg->qryDorm().fieldByName("DORMCODE").asString(), "MED");
}

TEST_F(LookupDialogTest, AnEmptyListStillAnswersOk)
{
    // A facility with no dorms gives an empty query. Typing and Down then find nothing, yet OK
    // still answers true and the field reads empty.
    cfg->OpenDorms(QStringLiteral("NOWHERE"));
    ASSERT_TRUE(cfg->qryDorm().isEmpty());
    auto dialog = SelectDormDialog(cfg->qryDorm());
    driver.whenModal<TwwLookupDialog>([](TwwLookupDialog *window) {
        QTest::keyClicks(window->searchEdit(), "a");
        QTest::keyClick(window->searchEdit(), Qt::Key_Down);
        clickButton(window, "btnOK");
    });

    EXPECT_TRUE(dialog->Execute());
    EXPECT_EQ(cfg->qryDorm().fieldByName("DORMCODE").asString(), "");
}

TEST_F(LookupDialogTest, ASecondChoiceStartsWithAnEmptySearch)
{
    cfg->OpenDorms(kFacility);
    auto dialog = SelectDormDialog(cfg->qryDorm());
    QString shownAgain;
    driver.whenModal<TwwLookupDialog>([](TwwLookupDialog *window) {
        QTest::keyClicks(window->searchEdit(), "m");
        clickButton(window, "btnOK");
    });
    // The same dialog is executed twice. The second run must not show the first run's m.
    ASSERT_TRUE(dialog->Execute());

    driver.whenModal<TwwLookupDialog>([&shownAgain](TwwLookupDialog *window) {
        shownAgain = window->searchEdit()->text();
        QTest::keyClicks(window->searchEdit(), "b");
        clickButton(window, "btnOK");
    });
    EXPECT_TRUE(dialog->Execute());
    EXPECT_EQ(shownAgain, "");
    EXPECT_EQ(cfg->qryDorm().fieldByName("DORMCODE").asString(), "B-POD");
}

// ------------------------------------------------------------ progress window

struct ProgressCase
{
    int position, maximum, step;
    QList<int> afterSteps;
};

void PrintTo(const ProgressCase &c, std::ostream *os)
{
    *os << c.position << " of " << c.maximum << " by " << c.step;
}

class ProgressSteps : public ::testing::TestWithParam<ProgressCase>
{};

// StepIt adds step to the value but clamps at maximum. For 0 of 25 by 10, the values run 10, 20,
// then 30 clipped to 25, and 25 again.
TEST_P(ProgressSteps, StepItNeverPassesTheMaximum)
{
    const ProgressCase &c = GetParam();
    TfrmJail_Progress progress;
    progress.start("Please wait while Dorm settings are loading.", c.position, c.maximum, c.step);
    EXPECT_EQ(progress.progressBar()->value(), c.position);
    QList<int> values;
    for (int i = 0; i < c.afterSteps.size(); ++i) {
        progress.StepIt();
        values << progress.progressBar()->value();
    }
    EXPECT_EQ(values, c.afterSteps);
}

INSTANTIATE_TEST_SUITE_P(Bars, ProgressSteps,
                         testing::Values(ProgressCase{0, 50, 10, {10, 20, 30, 40, 50, 50}},
                                         ProgressCase{0, 25, 10, {10, 20, 25, 25}},
                                         ProgressCase{40, 50, 30, {50}}));

TEST(JailProgress, ShowsCentredOnItsWindowWithoutAClosingButton)
{
    QWidget mainWindow;
    mainWindow.setGeometry(100, 80, 1024, 768);
    mainWindow.show();
    // Parented to the main window so that it can centre on that window.
    TfrmJail_Progress progress(&mainWindow);
    progress.start("Please wait while Dorm settings are loading.", 0, 50, 10);

    EXPECT_TRUE(progress.isVisible());
    // Not modal, so the main window keeps working while settings load.
    EXPECT_FALSE(progress.isModal());
    EXPECT_EQ(progress.windowTitle(), "Please wait while Dorm settings are loading.");
    EXPECT_FALSE(progress.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(progress.findChild<QProgressBar *>("ProgressBar1"), progress.progressBar());
    // Escape must not close the progress window, so it is still visible afterwards.
    QTest::keyClick(&progress, Qt::Key_Escape);
    EXPECT_TRUE(progress.isVisible());
    // The centres may differ by at most 4 pixels in x plus y together, allowing for rounding of
    // frame sizes.
    const QPoint offset = progress.frameGeometry().center() - mainWindow.frameGeometry().center();
    EXPECT_LE(offset.manhattanLength(), 4) << offset.x() << "," << offset.y();
}

} // namespace
