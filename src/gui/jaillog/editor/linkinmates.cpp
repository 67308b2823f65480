/*
 * Shows the inmates of the session's facility as a check tree, grouped by dorm or by dorm and
 * cell, and links the checked ones to the selected jail log entry. buildTree reads the list query
 * into a TInmateTree, then turns its flat node list into tree items, keeping the inmate items in
 * m_inmateItems and their data in m_inmates, reached through an index in InmateRole. Check changes
 * flow through itemChanged into FSelectedCount, which showCount mirrors into the label and into
 * whether OK is enabled. Search checks the inmates matching the criteria, Clear Selected unchecks
 * all, and OK inserts links for the checked inmates not yet linked and records their number in
 * InmatesAdded.
 */
#include "linkinmates.h"

#include "core/jaillog/data/dmjaillog.h"
#include "core/suite/mastcfg.h"
#include "core/ui/userinteraction.h"
#include "db/connection/qvsqldatabase.h"
#include "db/dataset/qvmsquery.h"
#include "db/errors.h"
#include "db/waitcursor.h"
#include "gui/ui/numberlineedit.h"
#include "gui/ui/upperlineedit.h"

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>
#include <optional>

using jl::jaillog::InmatesListStatement;
using jl::jaillog::TInmateGrouping;

namespace {

// Item data role holding an index into m_inmates; only inmate items carry it, which is how
// inmateInfo tells inmates from dorm and cell nodes.
constexpr int InmateRole = Qt::UserRole + 1;

QPushButton *plainButton(const QString &caption, QWidget *parent)
{
    auto *button = new QPushButton(caption, parent);
    // Enter in a search box must not link anyone.
    button->setAutoDefault(false);
    return button;
}

// Creates a line edit when none is given, otherwise adapts the given one, and makes it upper-case;
// the constructor uses the second form for the book number box, which is a TNumberLineEdit.
QLineEdit *searchEdit(QWidget *parent, QLineEdit *edit = nullptr)
{
    if (!edit)
        edit = new QLineEdit(parent);
    makeUpperCase(edit);
    return edit;
}

} // namespace

TfrmLinkInmates::TfrmLinkInmates(TdtmJailLog &jailLog, TdtmMastCfg &mastCfg, QWidget *parent)
    : TVekThemeForm(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                                | Qt::WindowCloseButtonHint)
    , m_jailLog(jailLog)
    , m_mastCfg(mastCfg)
{
    setObjectName(QStringLiteral("frmLinkInmates"));
    setWindowTitle(QStringLiteral("Select Inmate(s) To Be Linked"));
    resize(520, 600);

    // These actions are shared by the buttons, the Enter key in each search box and the shortcuts,
    // so every path runs the same slot.
    actApply = new QAction(QStringLiteral("Search (F8)"), this);
    actApply->setShortcut(Qt::Key_F8);
    actClearAll = new QAction(QStringLiteral("Clear (F9)"), this);
    actClearAll->setShortcut(Qt::Key_F9);
    actFind = new QAction(QStringLiteral("Search"), this);
    actFind->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    actOK = new QAction(QStringLiteral("&Ok"), this);
    addActions({actApply, actClearAll, actFind, actOK});

    auto *grpSearch = new QGroupBox(QStringLiteral("Search"), this);
    edtLastName = searchEdit(grpSearch);
    edtFirstName = searchEdit(grpSearch);
    edtMiddleName = searchEdit(grpSearch);
    edtBookNo = new TNumberLineEdit(grpSearch);
    searchEdit(grpSearch, edtBookNo);
    chkSoundex = new QCheckBox(QStringLiteral("Sounde&x"), grpSearch);
    chkDisableFormatting = new QCheckBox(QStringLiteral("&Disable Formatting"), grpSearch);
    btnSearch = plainButton(actApply->text(), grpSearch);
    btnClear = plainButton(actClearAll->text(), grpSearch);

    auto *searchGrid = new QGridLayout(grpSearch);
    // Each caption and box pair takes one row; after the loop row is 4, where the options and
    // buttons span both columns.
    const std::pair<const char *, QLineEdit *> boxes[] = {
        {"Last Name", edtLastName}, {"First Name", edtFirstName},
        {"Middle Name", edtMiddleName}, {"Jailbook No.", edtBookNo}};
    int row = 0;
    for (const auto &[caption, edit] : boxes) {
        searchGrid->addWidget(new QLabel(QString::fromLatin1(caption), grpSearch), row, 0);
        searchGrid->addWidget(edit, row, 1);
        ++row;
    }
    auto *options = new QHBoxLayout;
    options->addWidget(chkSoundex);
    options->addWidget(chkDisableFormatting);
    options->addStretch();
    options->addWidget(btnSearch);
    options->addWidget(btnClear);
    searchGrid->addLayout(options, row, 0, 1, 2);

    // Tab index 1 selects grouping by dorm and cell, any other index grouping by dorm.
    tcGrouping = new QTabBar(this);
    tcGrouping->addTab(QStringLiteral("By Dorm (&1)"));
    tcGrouping->addTab(QStringLiteral("By Dorm and Cell No (&2)"));
    tcGrouping->setExpanding(false);
    chklstInmatesToLink = new QTreeWidget(this);
    chklstInmatesToLink->setObjectName(QStringLiteral("chklstInmatesToLink"));
    chklstInmatesToLink->setHeaderHidden(true);
    chklstInmatesToLink->setColumnCount(1);
    chklstInmatesToLink->setUniformRowHeights(true);
    chklstInmatesToLink->setSelectionMode(QAbstractItemView::SingleSelection);

    // The initial text is replaced by showCount when buildTree runs at the end of the constructor.
    lblSelectedInmates = new QLabel(QStringLiteral("Selected Inmate(s): 0 "), this);
    lblSelectedInmates->setObjectName(QStringLiteral("lblSelectedInmates"));
    btnClearSelected = plainButton(QStringLiteral("C&lear Selected"), this);
    btnOK = plainButton(actOK->text(), this);
    btnClose = plainButton(QStringLiteral("&Close"), this);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(lblSelectedInmates);
    buttons->addStretch();
    buttons->addWidget(btnClearSelected);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnClose);

    auto *page = new QVBoxLayout;
    page->setSpacing(0);
    page->addWidget(tcGrouping);
    page->addWidget(chklstInmatesToLink, 1);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(grpSearch);
    layout->addLayout(page, 1);
    layout->addLayout(buttons);

    connect(actApply, &QAction::triggered, this, &TfrmLinkInmates::actApplyExecute);
    connect(actClearAll, &QAction::triggered, this, &TfrmLinkInmates::actClearAllExecute);
    connect(actFind, &QAction::triggered, this, [this] { edtLastName->setFocus(); });
    connect(actOK, &QAction::triggered, this, &TfrmLinkInmates::btnOKClick);
    connect(btnSearch, &QPushButton::clicked, actApply, &QAction::trigger);
    connect(btnClear, &QPushButton::clicked, actClearAll, &QAction::trigger);
    connect(btnOK, &QPushButton::clicked, actOK, &QAction::trigger);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnClearSelected, &QPushButton::clicked, this,
            &TfrmLinkInmates::btnClearSelectedClick);
    // The book number box is cast so the braced list holds a single pointer type.
    for (QLineEdit *edit : {edtLastName, edtFirstName, edtMiddleName,
                            static_cast<QLineEdit *>(edtBookNo)}) {
        connect(edit, &QLineEdit::returnPressed, actApply, &QAction::trigger);
    }
    connect(edtBookNo, &TNumberLineEdit::entered, this, &TfrmLinkInmates::bookNoEntered);
    connect(edtBookNo, &TNumberLineEdit::left, this, &TfrmLinkInmates::bookNoLeft);
    connect(tcGrouping, &QTabBar::currentChanged, this, &TfrmLinkInmates::tabChanged);
    connect(chklstInmatesToLink, &QTreeWidget::itemChanged, this,
            [this](QTreeWidgetItem *item) { itemChanged(item); });

    // Exceptions from reading the inmates leave the constructor; LinkInmatesToLogRecord catches
    // them.
    buildTree();
}

TfrmLinkInmates::~TfrmLinkInmates() = default;

QLineEdit *TfrmLinkInmates::bookNoEdit() const
{
    return edtBookNo;
}

// Null for a null item or for any node without InmateRole; the pointer points into m_inmates and
// is replaced on the next buildTree.
const TInmateInfo *TfrmLinkInmates::inmateInfo(const QTreeWidgetItem *item) const
{
    if (!item)
        return nullptr;
    const QVariant index = item->data(0, InmateRole);
    return index.isValid() ? &m_inmates.at(index.toInt()) : nullptr;
}

void TfrmLinkInmates::buildTree()
{
    WaitCursor wait;
    const TInmateGrouping grouping = tcGrouping->currentIndex() == 1
                                         ? TInmateGrouping::ByDormAndCell
                                         : TInmateGrouping::ByDorm;
    // The list query is reopened with the statement for the chosen grouping and the session's
    // facility, and once open it is closed again whether BuildInmateTree succeeds or throws.
    TQvMSQuery &list = m_jailLog.qryInmatesList();
    list.close();
    list.setSQL(InmatesListStatement(grouping));
    list.paramByName(QStringLiteral("FACICODE"))
        .setAsString(m_jailLog.Session().xsFACILITYCODE());
    list.open();
    TInmateTree built;
    try {
        built = BuildInmateTree(list, grouping);
    } catch (...) {
        list.close();
        throw;
    }
    list.close();
    TQvMSQuery &links = m_jailLog.qryJailLogRef();
    // The links query is opened for the selected entry only when it is not already active, so an
    // open one keeps its current parameter.
    if (!links.active()) {
        links.paramByName(QStringLiteral("JAILLOGNO")).setAsString(m_jailLog.xsSelectedJailLogNo);
        links.open();
    }
    if (!m_jailLog.qryJailLog().active())
        m_jailLog.qryJailLog().open();

    // Items are made outside the view and handed over at once: no relayout
    // and no check signal per node.
    const QSignalBlocker blocker(chklstInmatesToLink);
    chklstInmatesToLink->setUpdatesEnabled(false);
    chklstInmatesToLink->clear();
    m_inmateItems.clear();
    m_inmateItems.reserve(built.inmates.size());
    QList<QTreeWidgetItem *> dorms;
    QTreeWidgetItem *parents[2] = {nullptr, nullptr};
    // The loop expects nodes in tree order: a node of depth d is added under parents[d - 1], the
    // latest group node one level up, and only group nodes are stored there; for dorm at 0, cell
    // at 1 and inmate at 2 the inmate lands under the cell, and with two slots group nodes can sit
    // only at depth 0 or 1.
    for (const TInmateTreeNode &node : std::as_const(built.nodes)) {
        auto *item = new QTreeWidgetItem(QStringList{node.caption});
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
        if (node.kind == TInmateTreeNode::Kind::Inmate) {
            item->setData(0, InmateRole, node.inmate);
            m_inmateItems.append(item);
        } else {
            // Group nodes are auto-tristate, so checking a dorm or cell checks its inmates and the
            // group's state follows its children.
            flags |= Qt::ItemIsAutoTristate;
        }
        item->setFlags(flags);
        item->setCheckState(0, Qt::Unchecked);
        if (node.depth == 0)
            dorms.append(item);
        else
            parents[node.depth - 1]->addChild(item);
        if (node.kind != TInmateTreeNode::Kind::Inmate)
            parents[node.depth] = item;
    }
    // The indices stored in InmateRole refer to this list, which is moved in only once the items
    // are built.
    m_inmates = std::move(built.inmates);
    chklstInmatesToLink->addTopLevelItems(dorms);
    chklstInmatesToLink->expandAll();
    chklstInmatesToLink->setUpdatesEnabled(true);

    // A rebuilt tree starts with every item unchecked, and itemChanged was blocked while building,
    // so the count is set to zero directly.
    FSelectedCount = 0;
    showCount();
}

void TfrmLinkInmates::tabChanged(int index)
{
    // Reselecting the current tab does nothing; a failed rebuild is shown, and FOldIndex still
    // takes the new index.
    if (index == FOldIndex)
        return;
    try {
        buildTree();
    } catch (const std::exception &error) {
        userInteraction().error(errorMessage(error));
    }
    chklstInmatesToLink->setFocus();
    FOldIndex = index;
}

void TfrmLinkInmates::itemChanged(QTreeWidgetItem *item)
{
    // An inmate's change moves the count by one and never below zero; any other node's change,
    // such as a group state passed down to its children, triggers a full recount, which brings the
    // count back to the number of checked inmate items.
    if (inmateInfo(item)) {
        if (item->checkState(0) == Qt::Checked)
            ++FSelectedCount;
        else if (FSelectedCount > 0)
            --FSelectedCount;
        showCount();
    } else {
        recount();
    }
}

// Counts only inmate items, so group nodes never add to the total.
void TfrmLinkInmates::recount()
{
    int checked = 0;
    for (const QTreeWidgetItem *item : std::as_const(m_inmateItems)) {
        if (item->checkState(0) == Qt::Checked)
            ++checked;
    }
    FSelectedCount = checked;
    showCount();
}

void TfrmLinkInmates::showCount()
{
    lblSelectedInmates->setText(QStringLiteral("Selected Inmate(s): %1").arg(FSelectedCount));
    // OK, both action and button, is enabled only while at least one inmate is checked.
    const bool any = FSelectedCount > 0;
    actOK->setEnabled(any);
    btnOK->setEnabled(any);
}

void TfrmLinkInmates::uncheckAll()
{
    // The groups follow their inmates; the count is set by the caller.
    const QSignalBlocker blocker(chklstInmatesToLink);
    for (QTreeWidgetItem *item : std::as_const(m_inmateItems))
        item->setCheckState(0, Qt::Unchecked);
}

void TfrmLinkInmates::actApplyExecute()
{
    // Earlier checks are cleared first, so after each search only its own matches are checked;
    // empty criteria leave nothing checked.
    uncheckAll();
    FSelectedCount = 0;
    showCount();
    const TInmateCriteria criteria(edtLastName->text(), edtFirstName->text(),
                                   edtMiddleName->text(), edtBookNo->text());
    if (criteria.isEmpty())
        return;
    // The Soundex box's state is passed to matches as its second argument.
    const bool prefixes = chkSoundex->isChecked();
    QTreeWidgetItem *firstFound = nullptr;
    {
        // Checks are set with signals blocked and counted once afterwards by recount.
        const QSignalBlocker blocker(chklstInmatesToLink);
        for (QTreeWidgetItem *item : std::as_const(m_inmateItems)) {
            if (criteria.matches(*inmateInfo(item), prefixes)) {
                item->setCheckState(0, Qt::Checked);
                if (!firstFound)
                    firstFound = item;
            }
        }
    }
    recount();
    // The officer sees the first inmate found, which may lie far down a long list.
    if (firstFound) {
        chklstInmatesToLink->setCurrentItem(firstFound);
        chklstInmatesToLink->scrollToItem(firstFound);
    }
    chklstInmatesToLink->setFocus();
}

// Only the search boxes are emptied; checked inmates stay checked.
void TfrmLinkInmates::actClearAllExecute()
{
    for (QLineEdit *edit : {edtLastName, edtFirstName, edtMiddleName,
                            static_cast<QLineEdit *>(edtBookNo)}) {
        edit->clear();
    }
}

void TfrmLinkInmates::btnClearSelectedClick()
{
    uncheckAll();
    FSelectedCount = 0;
    showCount();
}

void TfrmLinkInmates::btnOKClick()
{
    // Returns at once when nothing is checked.
    if (!actOK->isEnabled())
        return;
    // The wait cursor is held in an optional so it can be removed while the confirmation is shown
    // and brought back afterwards.
    std::optional<WaitCursor> wait(std::in_place);
    try {
        QList<TInmateInfo> chosen;
        for (const QTreeWidgetItem *item : std::as_const(m_inmateItems)) {
            if (item->checkState(0) == Qt::Checked)
                chosen.append(*inmateInfo(item));
        }
        // The chosen inmates are first filtered against the existing links, and the count question
        // compares against that number: with RunningCount 3 and five checked of whom one is
        // already linked, four exceed three and the officer is asked; declining returns without
        // closing the dialog.
        const QList<TInmateInfo> linking = UnlinkedInmates(m_jailLog, chosen);
        if (DecrementCount && RunningCount < linking.size()) {
            wait.reset();
            if (!userInteraction().confirm(
                    LinkMoreThanCountQuestion(RunningCount, int(linking.size())))) {
                return;
            }
            wait.emplace();
        }
        // From here to the caller's commit no other workstation writes, so
        // the links checked absent are still absent when inserted.
        m_jailLog.dbJail().claimWriteLock();
        // Filtered again under the lock, so InmatesAdded is the number actually inserted.
        const QList<TInmateInfo> inserting = UnlinkedInmates(m_jailLog, linking);
        InmatesAdded = int(inserting.size());
        InsertInmateLinks(m_jailLog, inserting);
    } catch (const std::exception &error) {
        // Links inserted before the failure are in the caller's transaction;
        // answering none makes the caller roll them back with the rest, so
        // the count never moves without its links.
        InmatesAdded = 0;
        // The links query is closed on failure, and the dialog is still accepted with InmatesAdded
        // at 0.
        m_jailLog.qryJailLogRef().close();
        wait.reset();
        userInteraction().error(errorMessage(error)
                                + QStringLiteral(" Procedure: TfrmLinkInmates.btnOKClick"));
    }
    accept();
}

// Unless formatting is disabled, the master configuration prepares the box for the JBN number on
// entry and normalizes it on leaving.
void TfrmLinkInmates::bookNoEntered()
{
    if (chkDisableFormatting->isChecked())
        return;
    TLineEditNumberEdit edit(edtBookNo);
    m_mastCfg.PrepareNumberEdit(edit, QStringLiteral("JBN"));
}

void TfrmLinkInmates::bookNoLeft()
{
    if (chkDisableFormatting->isChecked())
        return;
    TLineEditNumberEdit edit(edtBookNo);
    m_mastCfg.NormalizeNumberEdit(edit);
}

// A dialog that cannot be built is reported and counts as 0 links; RunningCount and DecrementCount
// are set before exec, InmatesAdded is returned only on Accepted, and the unique_ptr deletes the
// dialog on return.
int LinkInmatesToLogRecord(QWidget *owner, TdtmJailLog &jailLog, TdtmMastCfg &mastCfg,
                           int runningCount, bool decrement)
{
    std::unique_ptr<TfrmLinkInmates> dialog;
    try {
        dialog = std::make_unique<TfrmLinkInmates>(jailLog, mastCfg, owner);
    } catch (const std::exception &error) {
        userInteraction().error(errorMessage(error));
        return 0;
    }
    dialog->RunningCount = runningCount;
    dialog->DecrementCount = decrement;
    return dialog->exec() == QDialog::Accepted ? dialog->InmatesAdded : 0;
}
