// The linking dialog on a demo jail with a small facility of its own, whose
// inmates the tests place in dorms and cells as each case needs.

#include "core/jaillog_fixture.h"

#include "core/suite/mastcfg.h"
#include "db/connection/databasebackend.h"
#include "gui/jaillog/editor/linkinmates.h"
#include "modaldriver.h"

#include <QAction>
#include <QCheckBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

using Button = UserInteraction::Button;

// Facility code the session is switched to in SetUp; every cell and inmate below carries it.
const QString kFacility = QStringLiteral("TST");
// The jail log entry whose links the dialog creates and the tests read back.
const QString kEntry = QStringLiteral("MCSO26JLG900001");

// Booking numbers of the facility's inmates.
const QString kWhite = QStringLiteral("MCSO26JBN000901");     // no cell at all
const QString kSmith = QStringLiteral("MCSO26JBN000902");     // dorm A, cell 101
const QString kSmithson = QStringLiteral("MCSO26JBN000903");  // dorm A, cell 101
const QString kBrown = QStringLiteral("MCSO26JBN000904");     // dorm A, cell 102
const QString kGreen = QStringLiteral("MCSO26JBN000905");     // dorm B, cell without number

class LinkInmatesTest : public JailLogDemo
{
protected:
    void SetUp() override
    {
        JailLogDemo::SetUp();
        // Runs after the base SetUp and before anything that uses module.
        make();
        module->Session().setFacility(kFacility, QStringLiteral("TEST FACILITY"));
        // Makes kEntry the entry whose links the dialog writes and the tests read.
        module->xsSelectedJailLogNo = kEntry;
        addEntry(TestEntry(kEntry).in(kFacility, QStringLiteral("A")));
        mastCfg = std::make_unique<TdtmMastCfg>(jailSettingsOf(paths.settingsFile));
        // Pins today's date to kJailNow so date-dependent values do not follow the real clock.
        mastCfg->setToday([] { return kJailNow.date(); });

        // Cells A101 and A102 give dorm A two cell groups. CELL-B has an empty cell number, so
        // Green appears directly under Dorm B in the cell view.
        addCell("CELL-A101", "A", "101");
        addCell("CELL-A102", "A", "102");
        addCell("CELL-B", "B", "");
        // Null middle names and titles become empty parts of the caption, and White's null cell
        // key puts him under Unassigned.
        addInmate("JAILBOOK", kWhite, "MNI-1", "WHITE", "ED", QVariant(), QVariant(), QVariant());
        addInmate("JAILBOOK", kSmith, "MNI-2", "SMITH", "JANE", QVariant(), "JR", "CELL-A101");
        addInmate("JAILBOOK", kSmithson, "MNI-3", "SMITHSON", "JOHN", "A", QVariant(),
                  "CELL-A101");
        addInmate("JAILBOOK", kBrown, "MNI-4", "BROWN", "ALAN", "B", QVariant(), "CELL-A102");
        addInmate("JAILBOOK", kGreen, "MNI-5", "GREEN", "TOM", QVariant(), QVariant(), "CELL-B");
        // Released: never offered.
        addInmate("JBHISTO", "MCSO25JBN000906", "MNI-6", "BLACK", "OLD", QVariant(), QVariant(),
                  "CELL-A101");
    }

    void addCell(const QString &key, const QString &dorm, const QString &cellNo)
    {
        // Each cell's key doubles as its UNIQUEKEY; capacity 4 is the same for all cells.
        exec("INSERT INTO CFGCELL (CELLKEY, FACILITYID, DORMCODE, CellNo, CAPACITY, UNIQUEKEY) "
             "VALUES (:K, :F, :D, :C, 4, :K)",
             {{"K", key}, {"F", kFacility}, {"D", dorm}, {"C", cellNo}});
    }

    void addInmate(const QString &table, const QString &bookNo, const QString &mni,
                   const QString &last, const QString &first, const QVariant &middle,
                   const QVariant &title, const QVariant &cellKey)
    {
        // The table name is concatenated because it cannot be a bound parameter; JAILBOOK rows are
        // offered and JBHISTO rows are not. Every row gets a fresh unique key and the fixed
        // facility name.
        exec("INSERT INTO " + table
                 + " (BOOKNO, TVRAID, LNAME, FNAME, MNAME, TITLE, FACICODE, FACILITY, CELLKEY, "
                   "WEEKENER, UNIQUEKEY) VALUES (:B, :T, :L, :F, :M, :TI, :FC, 'TEST FACILITY', "
                   ":C, 0, :U)",
             {{"B", bookNo}, {"T", mni}, {"L", last}, {"F", first}, {"M", middle},
              {"TI", title}, {"FC", kFacility}, {"C", cellKey}, {"U", NewUniqueKey()}});
    }

    std::unique_ptr<TfrmLinkInmates> dialog()
    {
        // Builds a new, unshown dialog over the fixture's module and settings. Tests that need the
        // modal path call LinkInmatesToLogRecord instead.
        return std::make_unique<TfrmLinkInmates>(*module, *mastCfg);
    }

    // The tree as indented captions, one node a line.
    static QStringList outline(QTreeWidget *tree)
    {
        QStringList lines;
        // Depth-first walk with two spaces of indent per level, so nested nodes appear under their
        // group in the expected lists.
        std::function<void(QTreeWidgetItem *, int)> walk = [&](QTreeWidgetItem *item, int depth) {
            lines << QString(depth * 2, ' ') + item->text(0);
            for (int i = 0; i < item->childCount(); ++i)
                walk(item->child(i), depth + 1);
        };
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            walk(tree->topLevelItem(i), 0);
        return lines;
    }

    static QTreeWidgetItem *node(QTreeWidget *tree, const QString &caption)
    {
        // Expects exactly one node with this caption anywhere in the tree; when none is found the
        // result is null.
        const auto found = tree->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
        EXPECT_EQ(found.size(), 1) << caption.toStdString();
        return found.value(0);
    }

    // Booking numbers of the checked inmate nodes, in tree order.
    static QStringList checkedBookings(TfrmLinkInmates &d)
    {
        QStringList booked;
        for (QTreeWidgetItemIterator it(d.tree()); *it; ++it) {
            // inmateInfo is null for dorm, cell and Unassigned nodes, so only inmate nodes count,
            // whatever state their groups show.
            if (const TInmateInfo *inmate = d.inmateInfo(*it)) {
                if ((*it)->checkState(0) == Qt::Checked)
                    booked << inmate->BookNo;
            }
        }
        return booked;
    }

    static void check(TfrmLinkInmates &d, const QStringList &captions)
    {
        for (const QString &caption : captions)
            node(d.tree(), caption)->setCheckState(0, Qt::Checked);
    }

    // The entry's links as BOOKNO/MNINO, by booking.
    QStringList links()
    {
        // Reads through the module's own jail connection, so rows inserted inside an open
        // transaction show up before it ends.
        auto q = module->dbJail().CreateDataSet();
        q->setSQLText("SELECT BOOKNO, MNINO FROM JL_JB_XREF WHERE JAILOGNO = '" + kEntry
                      + "' ORDER BY BOOKNO");
        q->open();
        QStringList rows;
        for (q->first(); !q->eof(); q->next())
            rows << q->fields(0).asString() + "/" + q->fields(1).asString();
        return rows;
    }

    void link(const QString &bookNo, const QString &mni)
    {
        // Inserts a link the dialog did not make, so a test can check it is neither duplicated nor
        // audited.
        exec("INSERT INTO JL_JB_XREF (JAILOGNO, BOOKNO, MNINO, UNIQUEKEY) VALUES (:J, :B, :M, :U)",
             {{"J", kEntry}, {"B", bookNo}, {"M", mni}, {"U", NewUniqueKey()}});
    }

    static QString counter(TfrmLinkInmates &d) { return d.counterLabel()->text(); }

    // Built in SetUp from the suite's settings file.
    std::unique_ptr<TdtmMastCfg> mastCfg;
    // Runs the handler given to whenModal once a dialog goes modal, for tests that go through
    // LinkInmatesToLogRecord.
    ModalDriver driver;
};

TEST_F(LinkInmatesTest, TheTreeGroupsTheFacilitysBookedInmatesByDormOrByDormAndCell)
{
    auto d = dialog();
    EXPECT_EQ(d->windowTitle(), "Select Inmate(s) To Be Linked");
    EXPECT_EQ(d->tabs()->tabText(0), "By Dorm (&1)");
    EXPECT_EQ(d->tabs()->tabText(1), "By Dorm and Cell No (&2)");
    // In the dorm view, inmates are sorted by name under each dorm, and inmates without a cell go
    // under Unassigned. Captions read "LAST, FIRST MIDDLE", plus a space and the title when there
    // is one. An empty middle name therefore leaves a trailing space ("WHITE, ED ") or a double
    // space before the title ("SMITH, JANE  JR").
    EXPECT_EQ(outline(d->tree()), QStringList({"Unassigned",
                                               "  WHITE, ED ",
                                               "Dorm A",
                                               "  BROWN, ALAN B",
                                               "  SMITH, JANE  JR",
                                               "  SMITHSON, JOHN A",
                                               "Dorm B",
                                               "  GREEN, TOM "}));

    d->tabs()->setCurrentIndex(1);
    // The second tab adds cell groups inside each dorm. Green's cell has no number, so no cell
    // node is made for it.
    EXPECT_EQ(outline(d->tree()), QStringList({"Unassigned",
                                               "  WHITE, ED ",
                                               "Dorm A",
                                               "  Cell 101",
                                               "    SMITH, JANE  JR",
                                               "    SMITHSON, JOHN A",
                                               "  Cell 102",
                                               "    BROWN, ALAN B",
                                               "Dorm B",
                                               "  GREEN, TOM "}));

    const TInmateInfo *smith = d->inmateInfo(node(d->tree(), "SMITH, JANE  JR"));
    ASSERT_NE(smith, nullptr);
    EXPECT_EQ(smith->BookNo, kSmith);
    EXPECT_EQ(smith->MNINo, "MNI-2");
    EXPECT_EQ(smith->FullName, "SMITH, JANE  JR");
    EXPECT_EQ(smith->LastName, "SMITH");
    EXPECT_EQ(smith->FirstName, "JANE");
    EXPECT_EQ(smith->MiddleName, "");
    EXPECT_EQ(smith->Title, "JR");
    // Group nodes carry no inmate data.
    EXPECT_EQ(d->inmateInfo(node(d->tree(), "Cell 101")), nullptr);
    EXPECT_EQ(d->inmateInfo(node(d->tree(), "Dorm A")), nullptr);
}

TEST_F(LinkInmatesTest, AFacilityWithoutBookedInmatesShowsAnEmptyTreeAndNoOk)
{
    // This facility has no booked inmates in the demo data.
    module->Session().setFacility("NOBODY", "EMPTY");
    auto d = dialog();
    EXPECT_EQ(d->tree()->topLevelItemCount(), 0);
    EXPECT_FALSE(d->okButton()->isEnabled());
    EXPECT_EQ(counter(*d), "Selected Inmate(s): 0");
    // Clicking a disabled button does nothing, so the dialog keeps its initial Rejected result.
    d->okButton()->click();
    EXPECT_EQ(d->result(), QDialog::Rejected);
}

TEST_F(LinkInmatesTest, TheCounterFollowsChecksOfInmatesAndGroups)
{
    auto d = dialog();
    QTreeWidgetItem *dormA = node(d->tree(), "Dorm A");
    struct Step
    {
        std::function<void()> act;
        int count;
        Qt::CheckState dormState;
    };
    // Each step is an action, the expected count and the expected Dorm A state. Checking Dorm A
    // checks Brown, Smith and Smithson (3), and unchecking Brown leaves 2 with Dorm A partial.
    // Checking White adds one outside the dorm (3), and rechecking Dorm A brings Brown back (4).
    // Unchecking Dorm A leaves only White (1), and the clear button unchecks everything (0).
    const Step steps[] = {
        {[&] { dormA->setCheckState(0, Qt::Checked); }, 3, Qt::Checked},
        {[&] { node(d->tree(), "BROWN, ALAN B")->setCheckState(0, Qt::Unchecked); }, 2,
         Qt::PartiallyChecked},
        {[&] { node(d->tree(), "WHITE, ED ")->setCheckState(0, Qt::Checked); }, 3,
         Qt::PartiallyChecked},
        {[&] { dormA->setCheckState(0, Qt::Checked); }, 4, Qt::Checked},
        {[&] { dormA->setCheckState(0, Qt::Unchecked); }, 1, Qt::Unchecked},
        {[&] { d->clearSelectedButton()->click(); }, 0, Qt::Unchecked},
    };
    int index = 0;
    for (const Step &step : steps) {
        step.act();
        // The trace is set after the action, so a failure names the step by its index.
        SCOPED_TRACE(index++);
        EXPECT_EQ(d->selectedCount(), step.count);
        EXPECT_EQ(int(checkedBookings(*d).size()), step.count);
        EXPECT_EQ(counter(*d), QString("Selected Inmate(s): %1").arg(step.count));
        // OK is enabled exactly when at least one inmate is checked.
        EXPECT_EQ(d->okButton()->isEnabled(), step.count > 0);
        EXPECT_EQ(dormA->checkState(0), step.dormState);
    }
}

TEST_F(LinkInmatesTest, CellGroupsCascadeUpToTheirDorm)
{
    auto d = dialog();
    d->tabs()->setCurrentIndex(1);
    // Cell 101 holds Smith and Smithson. Cell 102 stays unchecked, so Dorm A shows partial.
    node(d->tree(), "Cell 101")->setCheckState(0, Qt::Checked);
    EXPECT_EQ(checkedBookings(*d), QStringList({kSmith, kSmithson}));
    EXPECT_EQ(node(d->tree(), "Dorm A")->checkState(0), Qt::PartiallyChecked);
    EXPECT_EQ(counter(*d), "Selected Inmate(s): 2");
    node(d->tree(), "Dorm A")->setCheckState(0, Qt::Checked);
    // Tree order lists Cell 101's inmates before Cell 102's Brown.
    EXPECT_EQ(checkedBookings(*d), QStringList({kSmith, kSmithson, kBrown}));
    EXPECT_EQ(counter(*d), "Selected Inmate(s): 3");
}

TEST_F(LinkInmatesTest, ChangingTheGroupingLosesTheChecks)
{
    auto d = dialog();
    // Checks are made in the current tab and then the tab is switched: first from the dorm view to
    // the cell view, then back again.
    for (int tab : {1, 0}) {
        SCOPED_TRACE(tab);
        check(*d, {"SMITH, JANE  JR", "GREEN, TOM "});
        EXPECT_EQ(d->selectedCount(), 2);
        d->tabs()->setCurrentIndex(tab);
        EXPECT_TRUE(checkedBookings(*d).isEmpty());
        EXPECT_EQ(counter(*d), "Selected Inmate(s): 0");
        EXPECT_FALSE(d->okButton()->isEnabled());
    }
}

// The four search boxes, the soundex setting, and the booking numbers expected to be checked
// afterwards, in tree order.
struct SearchCase
{
    const char *last;
    const char *first;
    const char *middle;
    QString bookNo;
    bool soundex;
    QStringList found;
};

TEST_F(LinkInmatesTest, SearchChecksTheInmatesEveryCriterionMatches)
{
    // Without soundex, a last name must match whole, ignoring case and surrounding spaces: "SMI"
    // finds nobody and "SMITH" finds only Smith. With soundex, "SMI" and "SMITH" also find
    // Smithson, and adding "JO" narrows the result to Smithson. The partial booking number finds
    // all five booked inmates. Criteria combine, so BROWN with Smith's booking finds no one, and
    // the released Black is never found.
    const SearchCase cases[] = {
        {"SMI", "", "", "", true, {kSmith, kSmithson}},
        {"SMI", "", "", "", false, {}},
        {"SMITH", "", "", "", false, {kSmith}},
        {" smith ", "", "", "", false, {kSmith}},
        {"SMITH", "", "", "", true, {kSmith, kSmithson}},
        {"SMITH", "JO", "", "", true, {kSmithson}},
        {"SMITH", "JO", "", "", false, {}},
        {"SMITHSON", "JOHN", "A", "", false, {kSmithson}},
        {"", "", "B", "", false, {kBrown}},
        {"", "", "", kBrown, false, {kBrown}},
        {"", "", "", "MCSO26JBN00090", true, {kWhite, kSmith, kSmithson, kBrown, kGreen}},
        {"BROWN", "", "", kSmith, true, {}},
        {"BLACK", "", "", "", true, {}},  // released
    };
    auto d = dialog();
    // The cell view is used, so the expected lists follow its order: White, Smith, Smithson,
    // Brown, Green.
    d->tabs()->setCurrentIndex(1);
    for (const SearchCase &c : cases) {
        SCOPED_TRACE(QString("%1|%2|%3|%4|%5")
                         .arg(c.last, c.first, c.middle, c.bookNo)
                         .arg(c.soundex)
                         .toStdString());
        // A check left from before never survives a search.
        node(d->tree(), "GREEN, TOM ")->setCheckState(0, Qt::Checked);
        d->lastNameEdit()->setText(c.last);
        d->firstNameEdit()->setText(c.first);
        d->middleNameEdit()->setText(c.middle);
        d->bookNoEdit()->setText(c.bookNo);
        d->soundexBox()->setChecked(c.soundex);
        d->searchAction()->trigger();
        EXPECT_EQ(checkedBookings(*d), c.found);
        EXPECT_EQ(counter(*d), QString("Selected Inmate(s): %1").arg(c.found.size()));
        EXPECT_EQ(d->okButton()->isEnabled(), !c.found.isEmpty());
        if (!c.found.isEmpty()) {
            // The first inmate found becomes the tree's current item.
            EXPECT_EQ(d->inmateInfo(d->tree()->currentItem())->BookNo, c.found.first());
        }
    }
}

TEST_F(LinkInmatesTest, SearchWithEmptyBoxesOnlyUnchecksAndClearEmptiesTheBoxes)
{
    auto d = dialog();
    check(*d, {"WHITE, ED "});
    // With every box empty, the search checks nothing and only clears the earlier check.
    d->searchAction()->trigger();
    EXPECT_TRUE(checkedBookings(*d).isEmpty());
    EXPECT_EQ(counter(*d), "Selected Inmate(s): 0");

    d->lastNameEdit()->setText("A");
    d->firstNameEdit()->setText("B");
    d->middleNameEdit()->setText("C");
    d->bookNoEdit()->setText("D");
    d->soundexBox()->setChecked(true);
    // Clear empties the four text boxes but leaves the soundex box as it was.
    d->clearAction()->trigger();
    for (QLineEdit *edit : {d->lastNameEdit(), d->firstNameEdit(), d->middleNameEdit(),
                            d->bookNoEdit()}) {
        EXPECT_TRUE(edit->text().isEmpty());
    }
    EXPECT_TRUE(d->soundexBox()->isChecked());
    EXPECT_EQ(d->searchAction()->shortcut(), QKeySequence(Qt::Key_F8));
    EXPECT_EQ(d->clearAction()->shortcut(), QKeySequence(Qt::Key_F9));
    EXPECT_EQ(d->findAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F));
    // The find action moves focus to the last-name box.
    d->findAction()->trigger();
    EXPECT_EQ(d->focusWidget(), d->lastNameEdit());
}

TEST_F(LinkInmatesTest, TheBookingNumberBoxIsFormattedUnlessFormattingIsDisabled)
{
    struct Case
    {
        bool disabled;
        QString typed;
        QString left;
    };
    // Focus-in puts the prefix in the box, and "903" typed after it is padded to six digits on
    // focus-out. Leaving only the prefix, or a number of 0, empties the box. With formatting
    // disabled the box starts empty and keeps what was typed.
    const Case cases[] = {
        {false, "903", "MCSO26JBN000903"},
        {false, "", ""},  // only the prefix: no number
        {false, "0", ""},
        {true, "903", "903"},
    };
    auto d = dialog();
    QLineEdit *box = d->bookNoEdit();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.toStdString() + (c.disabled ? " disabled" : ""));
        // Cleared before each case so the previous case's text cannot affect the focus-in prefix.
        box->clear();
        d->disableFormattingBox()->setChecked(c.disabled);
        // Focus events are sent directly because the dialog is never shown and so never gets real
        // focus changes.
        QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
        QApplication::sendEvent(box, &in);
        EXPECT_EQ(box->text(), c.disabled ? "" : "MCSO26JBN");
        QTest::keyClicks(box, c.typed);
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(box, &out);
        EXPECT_EQ(box->text(), c.left);
    }
}

TEST_F(LinkInmatesTest, OkLinksEachCheckedInmateOnceWithAKeyOfItsOwn)
{
    // Smith is already linked, so of the three inmates checked only White and Brown are new.
    link(kSmith, "MNI-2");
    auto d = dialog();
    // Two new inmates are within the count; the linked one would exceed it.
    d->RunningCount = 2;
    d->DecrementCount = true;
    check(*d, {"SMITH, JANE  JR", "BROWN, ALAN B", "WHITE, ED "});
    d->okButton()->click();
    EXPECT_EQ(d->result(), QDialog::Accepted);
    // InmatesAdded counts only the new links.
    EXPECT_EQ(d->InmatesAdded, 2);
    EXPECT_TRUE(prompts.prompts().isEmpty()) << prompts.texts().join('|').toStdString();
    EXPECT_EQ(links(), QStringList({kWhite + "/MNI-1", kSmith + "/MNI-2", kBrown + "/MNI-4"}));
    // Three distinct 22-character keys: one made by link() and one for each new row.
    EXPECT_EQ(first("SELECT COUNT(DISTINCT UNIQUEKEY) FROM JL_JB_XREF WHERE JAILOGNO = '" + kEntry
                    + "' AND LEN(UNIQUEKEY) = 22")
                  .toInt(),
              3);
    // One audit row per new link, none for the one that was there.
    EXPECT_EQ(first("SELECT COUNT(*) FROM JAILTRANSLOG WHERE EVENT_TABLE = 'JL_JB_XREF' AND "
                    "NOTE2 = 'Link Jail Log Record' AND KEY2 = '"
                    + kEntry + "' AND KEY1 IN ('" + kWhite + "', '" + kBrown + "')")
                  .toInt(),
              2);
    // Across the whole table, only the two new links are audited.
    EXPECT_EQ(first("SELECT COUNT(*) FROM JAILTRANSLOG WHERE EVENT_TABLE = 'JL_JB_XREF'").toInt(),
              2);
}

TEST_F(LinkInmatesTest, MoreInmatesThanTheCountAsksAndNoKeepsTheDialogWithItsChecks)
{
    // Answers are queued in order: No for the first OK and Yes for the second.
    prompts.answerButton(Button::No);
    prompts.answerButton(Button::Yes);
    int clicks = 0;
    std::function<void(TfrmLinkInmates *)> act = [&](TfrmLinkInmates *d) {
        check(*d, {"SMITH, JANE  JR", "BROWN, ALAN B", "GREEN, TOM "});
        d->okButton()->click();
        ++clicks;
        EXPECT_TRUE(d->isVisible());
        // The checks survive the refused OK and are listed in dorm-view tree order: Brown, Smith,
        // Green.
        EXPECT_EQ(checkedBookings(*d), QStringList({kBrown, kSmith, kGreen}));
        EXPECT_EQ(counter(*d), "Selected Inmate(s): 3");
        EXPECT_TRUE(links().isEmpty());
        d->okButton()->click();
        ++clicks;
    };
    driver.whenModal(act);
    // Running count 2 with decrement on; three new inmates exceed it, so each OK asks first.
    const int added = LinkInmatesToLogRecord(nullptr, *module, *mastCfg, 2, true);
    EXPECT_EQ(clicks, 2);
    // The function returns how many inmates were linked, here 3 after the Yes.
    EXPECT_EQ(added, 3);
    const QString question = "Your current count is 2. You have 3 inmates linked to this log "
                             "entry which is more inmates than you have assigned. Do you wish "
                             "to proceed ?";
    EXPECT_EQ(prompts.texts(), QStringList({question, question}));
    EXPECT_EQ(prompts.prompts().value(0).messageKind, UserInteraction::MessageKind::Confirmation);
    EXPECT_EQ(links().size(), 3);
}

TEST_F(LinkInmatesTest, WithoutTheDecrementCodeOrWithinTheCountNothingIsAsked)
{
    struct Case
    {
        int count;
        bool decrement;
    };
    // {0, false} is over the count but with decrement off; {3, true} has three new inmates exactly
    // filling the count. Neither case asks.
    for (const Case c : {Case{0, false}, Case{3, true}}) {
        // Links from the previous case are removed so each case adds Dorm A's three inmates
        // afresh.
        exec("DELETE FROM JL_JB_XREF WHERE JAILOGNO = '" + kEntry + "'");
        auto d = dialog();
        d->RunningCount = c.count;
        d->DecrementCount = c.decrement;
        check(*d, {"Dorm A"});
        d->okButton()->click();
        EXPECT_EQ(d->result(), QDialog::Accepted);
        EXPECT_EQ(d->InmatesAdded, 3);
    }
    EXPECT_TRUE(prompts.prompts().isEmpty()) << prompts.texts().join('|').toStdString();
}

TEST_F(LinkInmatesTest, CloseLinksNothingAndAnswersNone)
{
    std::function<void(TfrmLinkInmates *)> act = [&](TfrmLinkInmates *d) {
        check(*d, {"Dorm A"});
        // Close discards the checks: nothing is linked and 0 is returned.
        d->closeButton()->click();
    };
    driver.whenModal(act);
    EXPECT_EQ(LinkInmatesToLogRecord(nullptr, *module, *mastCfg, 5, false), 0);
    EXPECT_TRUE(links().isEmpty());
}

TEST_F(LinkInmatesTest, TheLinksStayInsideTheCallersTransaction)
{
    // The caller's transaction is open before the dialog runs, and the dialog's inserts join it
    // rather than being committed.
    module->dbJail().startTransaction();
    std::function<void(TfrmLinkInmates *)> act = [&](TfrmLinkInmates *d) {
        check(*d, {"Dorm B"});
        d->okButton()->click();
    };
    driver.whenModal(act);
    EXPECT_EQ(LinkInmatesToLogRecord(nullptr, *module, *mastCfg, 5, false), 1);
    EXPECT_EQ(links(), QStringList({kGreen + "/MNI-5"}));
    // Rolling back removes both the link and its audit row, so the dialog committed neither.
    module->dbJail().rollback();
    EXPECT_TRUE(links().isEmpty());
    EXPECT_EQ(first("SELECT COUNT(*) FROM JAILTRANSLOG WHERE EVENT_TABLE = 'JL_JB_XREF'").toInt(),
              0);
}

// A link refused half-way is shown, and the dialog answers none: its caller
// then rolls the links made so far back, so the count never moves without them.
TEST_F(LinkInmatesTest, AFailedInsertIsShownAndAnswersNoneSoNothingIsKept)
{
    // The trigger aborts only Smithson's insert. Dorm A's tree order puts Brown and Smith before
    // him, so two rows go in first.
    ASSERT_NO_THROW(module->dbJail().backend().execute(
        "CREATE TRIGGER RefuseLast BEFORE INSERT ON JL_JB_XREF WHEN NEW.BOOKNO = '" + kSmithson
        + "' BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    module->dbJail().startTransaction();
    auto d = dialog();
    check(*d, {"Dorm A"});
    // The reference query is opened so the test can see the dialog closing it after the failure.
    module->qryJailLogRef().paramByName("JAILLOGNO").setAsString(kEntry);
    module->qryJailLogRef().open();
    d->okButton()->click();
    EXPECT_EQ(d->result(), QDialog::Accepted);
    // InmatesAdded is 0 even though two rows were inserted, so the caller has nothing to count.
    EXPECT_EQ(d->InmatesAdded, 0);
    EXPECT_FALSE(module->qryJailLogRef().active());
    ASSERT_FALSE(prompts.prompts().isEmpty());
    const RecordingInteraction::Prompt &last = prompts.prompts().last();
    EXPECT_EQ(last.messageKind, UserInteraction::MessageKind::Error);
    // The error text ends with the name of the handler in which the insert failed.
    EXPECT_TRUE(last.text.endsWith(" Procedure: TfrmLinkInmates.btnOKClick"))
        << last.text.toStdString();
    // What the dialog inserted before the refusal is still only in the transaction.
    EXPECT_FALSE(links().isEmpty());
    module->dbJail().rollback();
    EXPECT_TRUE(links().isEmpty());
    EXPECT_EQ(first("SELECT COUNT(*) FROM JAILTRANSLOG WHERE EVENT_TABLE = 'JL_JB_XREF'").toInt(),
              0);
}

} // namespace
