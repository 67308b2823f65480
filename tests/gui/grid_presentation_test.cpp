// What the log grids show: code colours by name, the priority mark, juvenile
// masking, sorting by column titles and the sort menu, and the expansion of
// an entry into its linked inmates, on a demo jail.

#include "core/jaillog_fixture.h"
#include "core/jaillog/data/jaillogsession.h"

#include "db/routines/datasetroutines.h"
#include "gui/grid/gridpresentation.h"
#include "gui/grid/gridsorter.h"
#include "gui/grid/linkedinmates.h"
#include "gui/grid/loggridmodel.h"
#include "gui/grid/loggridview.h"
#include "gui/grid/sortmenu.h"

#include <QDir>
#include <QTest>

namespace {

// --- colours -----------------------------------------------------------------

struct ColorCase
{
    const char *name;
    std::optional<QColor> expected;
};

void PrintTo(const ColorCase &c, std::ostream *os)
{
    *os << c.name;
}

class ColorByName : public ::testing::TestWithParam<ColorCase> {};

TEST_P(ColorByName, Converts)
{
    EXPECT_EQ(ColorFromName(GetParam().name), GetParam().expected) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Names, ColorByName,
    ::testing::Values(ColorCase{"Yellow", QColor(255, 255, 0)},
                      ColorCase{"clRed", QColor(255, 0, 0)},
                      ColorCase{"CLLIME", QColor(0, 255, 0)},
                      ColorCase{" Aqua ", QColor(0, 255, 255)},
                      ColorCase{"clWhite", QColor(255, 255, 255)},
                      ColorCase{"MoneyGreen", QColor(0xC0, 0xDC, 0xC0)},
                      ColorCase{"$000000FF", QColor(255, 0, 0)},      // BGR order
                      ColorCase{"$00FF8000", QColor(0, 0x80, 0xFF)},
                      ColorCase{"255", QColor(255, 0, 0)},
                      ColorCase{"clNone", QColor()},
                      ColorCase{"Chartreuse", std::nullopt},
                      ColorCase{"$GG", std::nullopt},
                      ColorCase{"", std::nullopt}));

TEST(ColorBySystemName, FollowsThePalette)
{
    EXPECT_EQ(ColorFromName("BtnFace"), QApplication::palette().color(QPalette::Button));
    EXPECT_EQ(ColorFromName("clHighlight"),
              QApplication::palette().color(QPalette::Active, QPalette::Highlight));
}

TEST(CodeColor, UnknownNameIsReportedOnceAndPaintsNothing)
{
    ScopedRecordingInteraction prompts;
    CodeColorResolver colors([](const QString &code) {
        return code == "BAD" ? QString("Bluish") : code == "MEAL" ? QString(" Yellow ")
                                                                   : QString();
    });
    EXPECT_EQ(colors.colorFor(" MEAL "), QColor(Qt::yellow));
    EXPECT_FALSE(colors.colorFor("").isValid());
    EXPECT_FALSE(colors.colorFor("NOCOLOR").isValid());
    EXPECT_FALSE(colors.colorFor("BAD").isValid());
    EXPECT_FALSE(colors.colorFor("BAD").isValid());
    ASSERT_EQ(prompts.prompts().size(), 1);
    EXPECT_TRUE(prompts.prompts()[0].text.endsWith(
        " Procedure: TfrmJailLog.grdJailLogCalcCellColors"));
}

// --- marks and masks -----------------------------------------------------------

TEST(PriorityMark, OnlyImageIndexZeroShowsIt)
{
    EXPECT_TRUE(ShowsPriorityMark(0));
    EXPECT_FALSE(ShowsPriorityMark(1));
    EXPECT_FALSE(ShowsPriorityMark(QVariant()));
    EXPECT_EQ(PriorityMarkImage().size(), QSize(16, 16));
}

struct MaskCase
{
    const char *right;
    bool juvenile;
    const char *field;
    std::optional<QString> shown;
};

void PrintTo(const MaskCase &c, std::ostream *os)
{
    *os << "right '" << c.right << "' " << (c.juvenile ? "juvenile " : "adult ") << c.field;
}

class JuvenileMask : public ::testing::TestWithParam<MaskCase> {};

TEST_P(JuvenileMask, ByRight)
{
    const MaskCase &c = GetParam();
    const bool mayView = !TAccessLevel(c.right).isNone();
    EXPECT_EQ(JuvenileMaskText(mayView, c.juvenile, c.field), c.shown);
}

INSTANTIATE_TEST_SUITE_P(
    Rights, JuvenileMask,
    ::testing::Values(MaskCase{"XX", true, "LNAME", QString("[JUVENILE]")},
                      MaskCase{"XX", true, "Age", QString("")},
                      MaskCase{"XX", false, "LNAME", std::nullopt},
                      MaskCase{"FA", true, "LNAME", std::nullopt},
                      MaskCase{"xx", true, "LNAME", std::nullopt},
                      MaskCase{"", true, "LNAME", std::nullopt}));

// --- on the demo jail ----------------------------------------------------------

class GridDemo : public JailLogDemo
{
protected:
    void SetUp() override
    {
        JailLogDemo::SetUp();
        make();
        module->qryJailLog().open();
        model = std::make_unique<LogGridModel>(module->qryJailLog(), JailLogGridColumns());
        grid.setGridModel(model.get());
        grid.resize(1000, 400);
        sorter = std::make_unique<TQvGridSorter>(nullptr, &grid, module->qryJailLog());
        sorter->AltSortDefs().insert("Entry", "DATE + TIME");
    }

    void clickTitle(const QString &field, bool groupBand = false)
    {
        const int column = model->columnOf(field);
        GroupedHeaderView *titles = grid.titles();
        const int x = titles->sectionViewportPosition(column) + titles->sectionSize(column) / 2;
        const int y = groupBand ? titles->height() / 4 : titles->height() * 3 / 4;
        QTest::mouseClick(titles->viewport(), Qt::LeftButton, {}, QPoint(x, y));
    }

    int rowWith(const QString &field, const QVariant &value)
    {
        module->qryJailLog().fetchAll();
        for (int row = 0; row < model->rowCount(); ++row) {
            if (model->rowValue(row, field) == value)
                return row;
        }
        return -1;
    }

    LogGridView grid;
    std::unique_ptr<LogGridModel> model;
    std::unique_ptr<TQvGridSorter> sorter;
};

TEST_F(GridDemo, PriorityColumnShowsTheMarkForPriorityEntriesOnly)
{
    const int column = model->columnOf("priorityLight");
    int marked = 0;
    int plain = 0;
    module->qryJailLog().fetchAll();
    for (int row = 0; row < model->rowCount(); ++row) {
        const bool priority = model->rowValue(row, "PRIORITY").toBool();
        const QVariant image = model->index(row, column).data(Qt::DecorationRole);
        EXPECT_EQ(image.isValid(), priority) << row;
        (priority ? marked : plain)++;
    }
    EXPECT_GT(marked, 0);
    EXPECT_GT(plain, 0);
}

TEST_F(GridDemo, TitlesAndGroups)
{
    EXPECT_EQ(model->headerData(model->columnOf("OFFICER"), Qt::Horizontal).toString(),
              "Officer Name");
    EXPECT_EQ(model->headerData(model->columnOf("TIME"), Qt::Horizontal,
                                LogGridModel::GroupTitleRole).toString(), "Entry");
    EXPECT_TRUE(grid.titles()->twoLines());
}

TEST_F(GridDemo, TitleClicksSortBothWaysAndMoveTheArrow)
{
    const int officer = model->columnOf("OFFICER");
    clickTitle("OFFICER");
    EXPECT_EQ(sorter->SortExpression(), "OFFICER");
    EXPECT_EQ(GetDataSetOrder(module->qryJailLog()).toUpper(), "OFFICER");
    EXPECT_TRUE(model->headerData(officer, Qt::Horizontal, Qt::DecorationRole).isValid());
    clickTitle("OFFICER");
    EXPECT_TRUE(sorter->SortDescending());
    EXPECT_EQ(sorter->SortExpression(), "OFFICER DESC");
    QStringList names = column(module->qryJailLog(), "OFFICER");
    EXPECT_TRUE(std::is_sorted(names.rbegin(), names.rend()));
    clickTitle("OFFICER");
    EXPECT_FALSE(sorter->SortDescending());

    clickTitle("PERNO");
    EXPECT_FALSE(sorter->SortDescending());
    EXPECT_FALSE(model->headerData(officer, Qt::Horizontal, Qt::DecorationRole).isValid());

    clickTitle("DATE", true);  // the "Entry" group band
    EXPECT_EQ(sorter->SortFieldName(), "Entry");
    EXPECT_EQ(sorter->SortExpression(), "DATE + TIME");
}

TEST_F(GridDemo, UnsortableColumnKeepsTheOrder)
{
    sorter->SetSortOrder("JAILLOGNO", true);
    sorter->TitleClick("LOGENTRY");
    EXPECT_EQ(prompts.texts().value(0), "This column cannot be sorted.");
    EXPECT_EQ(sorter->SortFieldName(), "JAILLOGNO");
    EXPECT_THROW(sorter->SetSortOrder("NOSUCH", false), EGridSorterError);
    EXPECT_EQ(sorter->SortExpression(), "JAILLOGNO DESC");
}

TEST_F(GridDemo, SortMenuTicksFollowTheSorter)
{
    TQvGridSorter *active = sorter.get();
    TSortMenu menu([&active] { return active; });
    clickTitle("OFFICER");
    menu.prepareChecks();
    ASSERT_NE(menu.checkedItem(), nullptr);
    EXPECT_EQ(menu.checkedItem()->text(), "3) Officer Name");

    menu.item(1)->trigger();
    EXPECT_EQ(sorter->SortExpression(), "DATE + TIME DESC");
    EXPECT_EQ(sorter->SortFieldDisplayLabel(), "Entry");
    menu.prepareChecks();
    EXPECT_EQ(menu.checkedItem(), menu.item(1));

    clickTitle("RUNNINGCOUNT");
    menu.prepareChecks();
    EXPECT_EQ(menu.checkedItem(), nullptr);

    active = nullptr;
    menu.item(3)->trigger();
    EXPECT_EQ(prompts.texts().value(0), "Could not set grid sorter.");
}

TEST_F(GridDemo, ExpandShowsTheLinkedInmatesAndCollapseClosesThem)
{
    LogGridModel inmates(module->qryJailLogRef(), LinkedInmateGridColumns());
    LogGridView detail;
    detail.setGridModel(&inmates);
    auto expander = ExpandActivityLinks(grid, detail, module->qryJailLogRef());

    const int linked = rowWith("hasInmates", 1);
    const int alone = rowWith("hasInmates", 0);
    ASSERT_GE(linked, 0);
    ASSERT_GE(alone, 0);
    EXPECT_FALSE(model->index(alone, 0).data(LogGridModel::ExpandableRole).toBool());
    EXPECT_FALSE(grid.toggleExpand(alone));
    EXPECT_FALSE(module->qryJailLogRef().active());

    EXPECT_TRUE(grid.toggleExpand(linked));
    const QString number = model->rowValue(linked, "JAILLOGNO").toString();
    const int links = first("SELECT COUNT(*) FROM JL_JB_XREF WHERE JAILOGNO = '" + number
                            + "'").toInt();
    EXPECT_EQ(inmates.rowCount(), links);
    EXPECT_FALSE(inmates.index(0, inmates.columnOf("LNAME")).data().toString().isEmpty());
    EXPECT_FALSE(detail.isHidden());

    if (!qEnvironmentVariableIsEmpty("JL_SCREENSHOT_DIR")) {
        const QDir folder(qEnvironmentVariable("JL_SCREENSHOT_DIR"));
        QDir().mkpath(folder.path());
        CodeColorResolver colors([](const QString &) { return QString("Yellow"); });
        model->setCodeColors(&colors);
        grid.show();
        grid.scrollTo(model->index(linked, 0));
        EXPECT_TRUE(grid.grab().save(folder.filePath("grid.png")));
        model->setCodeColors(nullptr);
    }

    EXPECT_FALSE(grid.toggleExpand(linked));
    EXPECT_FALSE(module->qryJailLogRef().active());
    EXPECT_TRUE(detail.isHidden());
}

TEST_F(GridDemo, JuvenileLinkedInmatesAreMaskedForRightXX)
{
    const QString number =
        first("SELECT X.JAILOGNO FROM JL_JB_XREF X, JAILBOOK_JBHISTO_VIEW U "
              "WHERE X.BOOKNO = U.BOOKNO AND U.JUVENILE = 1").toString();
    if (number.isEmpty())
        exec("UPDATE JAILBOOK SET JUVENILE = 1 WHERE BOOKNO IN "
             "(SELECT BOOKNO FROM JL_JB_XREF)");
    const QString entry =
        first("SELECT X.JAILOGNO FROM JL_JB_XREF X, JAILBOOK_JBHISTO_VIEW U "
              "WHERE X.BOOKNO = U.BOOKNO AND U.JUVENILE = 1").toString();
    ASSERT_FALSE(entry.isEmpty());
    OpenWithParams({&module->qryJailLogRef()}, "JAILLOGNO", entry);
    LogGridModel inmates(module->qryJailLogRef(), LinkedInmateGridColumns());
    int row = 0;
    while (!inmates.rowValue(row, "JUVENILE").toBool())
        ++row;
    const int lname = inmates.columnOf("LNAME");

    inmates.setJuvenileMasking(true, false);
    for (int c = 0; c < inmates.columnCount(); ++c)
        EXPECT_EQ(inmates.index(row, c).data().toString(), "[JUVENILE]") << c;
    inmates.setJuvenileMasking(true, true);
    EXPECT_EQ(inmates.index(row, lname).data().toString(),
              inmates.rowValue(row, "LNAME").toString());
}

TEST_F(GridDemo, EnterOpensAndEscExits)
{
    int opens = 0;
    int exits = 0;
    QObject::connect(&grid, &LogGridView::openRequested, [&] { ++opens; });
    QObject::connect(&grid, &LogGridView::exitRequested, [&] { ++exits; });
    QTest::keyClick(&grid, Qt::Key_Return);
    QTest::keyClick(&grid, Qt::Key_Escape);
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(exits, 1);
}

} // namespace
