/*
 * Shows a dataset's rows in a modal pick list of chosen columns, with a search edit above the
 * grid. TLookupGridModel narrows the dataset's model to the listed fields, and TLookupGrid sizes
 * its columns from their character widths. The dataset's current row and the grid's current row
 * follow each other through showDataSetRow and gridRowChanged, and the m_following flag keeps the
 * pair from echoing back and forth. Typing moves the dataset to the first row whose first listed
 * field starts with the text. Execute opens the dataset if needed and answers true only when the
 * dialog is accepted.
 */
#include "lookupdialog.h"

#include "db/dataset/datasetmodel.h"
#include "db/dataset/qvdataset.h"
#include "gui/ui/upperlineedit.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

// The dataset's model narrowed to the listed fields, in the listed order and
// under the listed titles. The dataset's paging and row signals stay as they are.
class TLookupGridModel : public DataSetModel
{
public:
    TLookupGridModel(TQvDataSet *dataSet, const QList<TLookupColumn> &columns, QObject *parent)
        : DataSetModel(dataSet, parent)
        , m_columns(columns)
    {}

    int columnCount(const QModelIndex &parent = QModelIndex()) const override
    {
        // Only the top level has columns, and it has as many as were listed, whatever the dataset
        // itself holds.
        return parent.isValid() ? 0 : int(m_columns.size());
    }

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override
    {
        if (!index.isValid() || index.column() >= m_columns.size())
            return {};
        // Fields are looked up each time: reopening the dataset rebuilds them.
        const TField *field = dataSet() ? dataSet()->findField(m_columns[index.column()].field)
                                        : nullptr;
        // An unknown field name or a closed dataset gives an empty cell rather than a stale value.
        if (!field || !dataSet()->active())
            return {};
        // Maps the listed column onto the dataset's own column; for example, listed column 1
        // "FACILITYDESC" at dataset field index 3 asks the base model for (row, 3).
        return DataSetModel::data(createIndex(index.row(), field->index()), role);
    }

    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0
            && section < m_columns.size())
            return m_columns[section].title;
        if (orientation == Qt::Horizontal && role == Qt::TextAlignmentRole)
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        // Roles other than the listed titles and their alignment fall through to
        // QAbstractTableModel, not to DataSetModel's headers.
        return QAbstractTableModel::headerData(section, orientation, role);
    }

private:
    QList<TLookupColumn> m_columns;
};

namespace {

// A grid whose columns are as wide as their widths in characters (titles are
// never cut) and which asks for the room they need.
class TLookupGrid : public QTableView
{
public:
    TLookupGrid(const QList<TLookupColumn> &columns, QWidget *parent)
        : QTableView(parent)
        , m_columns(columns)
    {}

    void applyColumnWidths()
    {
        // The average character runs narrow for the capitals the tables hold.
        const int charWidth = qMax(fontMetrics().averageCharWidth(),
                                   fontMetrics().horizontalAdvance(QLatin1Char('0')));
        const QFontMetrics titleMetrics(horizontalHeader()->font());
        for (int c = 0; c < m_columns.size(); ++c) {
            // Column width is width × charWidth + 8 px, but never less than the title plus 16 px;
            // with width 10 and a 7 px character that gives 78 px unless the title needs more.
            const int titleWidth = titleMetrics.horizontalAdvance(m_columns[c].title) + 16;
            setColumnWidth(c, qMax(m_columns[c].width * charWidth + 8, titleWidth));
        }
        // Rows as tight as the font allows, so the short dialog shows several.
        const int rowHeight = fontMetrics().height() + 4;
        verticalHeader()->setMinimumSectionSize(fontMetrics().height());
        verticalHeader()->setDefaultSectionSize(rowHeight);
        updateGeometry();
    }

    QSize sizeHint() const override
    {
        int columns = 0;
        for (int c = 0; c < m_columns.size(); ++c)
            columns += columnWidth(c);
        const int frame = 2 * frameWidth();
        const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
        // Asks for the listed columns, the frame, a vertical scroll bar and eight rows under the
        // header.
        const int rows = 8 * verticalHeader()->defaultSectionSize();
        return QSize(columns + frame + scrollBar,
                     horizontalHeader()->sizeHint().height() + rows + frame);
    }

protected:
    void changeEvent(QEvent *event) override
    {
        QTableView::changeEvent(event);
        // A font change alters the character width, so the column widths are worked out again.
        if (event->type() == QEvent::FontChange)
            applyColumnWidths();
    }

private:
    QList<TLookupColumn> m_columns;
};

} // namespace

TwwLookupDialog::TwwLookupDialog(const QString &caption, TQvDataSet &dataSet,
                                 QList<TLookupColumn> columns, QWidget *parent)
    : TVekThemeForm(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                                | Qt::WindowCloseButtonHint)
    , m_dataSet(dataSet)
    , m_columns(std::move(columns))
{
    setWindowTitle(caption);
    // The height never exceeds MaxHeight; fitToColumns keeps to the same limit.
    setMaximumHeight(MaxHeight);
    setSizeGripEnabled(true);

    edtSearch = new QLineEdit(this);
    edtSearch->setObjectName(QStringLiteral("edtSearch"));
    makeUpperCase(edtSearch);
    auto *lblSearch = new QLabel(QStringLiteral("&Search for:"), this);
    lblSearch->setBuddy(edtSearch);

    auto *grid = new TLookupGrid(m_columns, this);
    grdLookup = grid;
    grdLookup->setObjectName(QStringLiteral("grdLookup"));
    // The model and the grid are children of the dialog, so the dialog owns them.
    m_model = new TLookupGridModel(&m_dataSet, m_columns, this);
    grdLookup->setModel(m_model);
    grdLookup->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdLookup->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdLookup->setSelectionMode(QAbstractItemView::SingleSelection);
    grdLookup->setTabKeyNavigation(false);
    grdLookup->setWordWrap(false);
    grdLookup->verticalHeader()->hide();
    grdLookup->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grdLookup->horizontalHeader()->setSectionsMovable(false);
    grdLookup->horizontalHeader()->setSectionsClickable(false);
    grdLookup->horizontalHeader()->setHighlightSections(false);
    // These widths use the font as it is now; showEvent applies them again once the window's own
    // font is in place.
    grid->applyColumnWidths();

    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(4);
    auto *search = new QHBoxLayout;
    search->addWidget(lblSearch);
    search->addWidget(edtSearch, 1);
    layout->addLayout(search);
    layout->addWidget(grdLookup, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);

    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(grdLookup, &QAbstractItemView::doubleClicked, this, &QDialog::accept);
    // textEdited fires only on user edits, so clearing the edit in Execute runs no search.
    connect(edtSearch, &QLineEdit::textEdited, this, &TwwLookupDialog::searchFor);

    // The two current rows follow each other.
    connect(&m_dataSet, &TQvDataSet::currentRowChanged, this, [this] { showDataSetRow(); });
    // Without reapplying the widths after a reset, the columns would lose their computed sizes.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this, grid] {
        grid->applyColumnWidths();  // a reset forgets the section sizes
        showDataSetRow();
    });
    // Moving in the grid moves the dataset, which keeps the two current rows in step from this
    // side.
    connect(grdLookup->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) { gridRowChanged(current.row()); });

    // The filter routes row keys from the edit to the grid and typed text from the grid to the
    // edit.
    edtSearch->installEventFilter(this);
    grdLookup->installEventFilter(this);
    setFocusProxy(edtSearch);
    showDataSetRow();
}

TwwLookupDialog::~TwwLookupDialog() = default;

bool TwwLookupDialog::Execute()
{
    // Opens the dataset only when it is closed, so a dataset that is already open keeps its
    // current row, and the grid starts on that row.
    if (!m_dataSet.active())
        m_dataSet.open();
    showDataSetRow();
    edtSearch->clear();
    edtSearch->setFocus();
    // OK, Enter through the default button, and a double-click all accept; Cancel and closing the
    // window reject.
    return exec() == QDialog::Accepted;
}

void TwwLookupDialog::showEvent(QShowEvent *event)
{
    TVekThemeForm::showEvent(event);
    // The window's own font is in place only now.
    if (!m_fitted) {
        // Fitting happens only on the first showing, so a width the user sets later survives
        // reopening.
        m_fitted = true;
        fitToColumns();
    }
    edtSearch->setFocus();
}

void TwwLookupDialog::fitToColumns()
{
    // The first showing gives the dialog the width its columns need; after
    // that the user's width stays.
    static_cast<TLookupGrid *>(grdLookup)->applyColumnWidths();
    layout()->activate();
    // The width only grows to fit the columns, and the height is the hint capped at MaxHeight.
    resize(qMax(width(), sizeHint().width()), qMin(sizeHint().height(), MaxHeight));
}

bool TwwLookupDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return TVekThemeForm::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    if (watched == edtSearch) {
        // The search edit keeps the focus; the row keys move the grid.
        switch (key->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            // The grid moves, and returning true keeps the edit from also acting on the key.
            QCoreApplication::sendEvent(grdLookup, event);
            edtSearch->setFocus();  // the grid takes it when the window is inactive
            return true;
        default:
            break;
        }
    } else if (watched == grdLookup) {
        // Typing in the grid goes on in the search edit.
        const QString text = key->text();
        // Shift still counts as typing, so capitals reach the edit; Ctrl and Alt chords stay with
        // the grid.
        const bool typed = !text.isEmpty() && text.at(0).isPrint()
                           && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        if (typed || key->key() == Qt::Key_Backspace) {
            edtSearch->setFocus();
            // Puts the cursor at the end without selecting, so the forwarded character is appended
            // to the search text instead of replacing it.
            edtSearch->end(false);
            QCoreApplication::sendEvent(edtSearch, event);
            return true;
        }
    }
    return TVekThemeForm::eventFilter(watched, event);
}

void TwwLookupDialog::searchFor(const QString &text)
{
    // Nothing typed, or nothing matching: the row stays where it is.
    if (text.isEmpty() || !m_dataSet.active() || m_dataSet.state() != DataSetState::Browse
        || m_columns.isEmpty())
        return;
    const TField *field = m_dataSet.findField(m_columns.first().field);
    if (!field)
        return;
    // The scan is linear and fetches further pages only as it needs them; with rows "A1", "B2" and
    // typed "b", row 1 matches and the record number becomes 2.
    for (int row = 0;; ++row) {
        while (row >= m_dataSet.fetchedCount() && m_dataSet.canFetchMore())
            m_dataSet.fetchMore();
        if (row >= m_dataSet.fetchedCount())
            return;
        if (m_dataSet.valueAt(row, field->index()).toString().startsWith(text,
                                                                           Qt::CaseInsensitive)) {
            // Record numbers are one-based; the move signals currentRowChanged, which brings the
            // grid along through showDataSetRow.
            m_dataSet.setRecNo(row + 1);
            return;
        }
    }
}

void TwwLookupDialog::showDataSetRow()
{
    if (m_following)
        return;
    // Converts the one-based record number to a model row; a row the model has not fetched yet is
    // left unshown.
    const int row = m_dataSet.active() ? m_dataSet.recNo() - 1 : -1;
    if (row < 0 || row >= m_model->rowCount())
        return;
    // While set, the selection change below does not call back into the dataset; the flag resets
    // on return.
    QScopedValueRollback following(m_following, true);
    const QModelIndex index = m_model->index(row, 0);
    grdLookup->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect
                                                            | QItemSelectionModel::Rows);
    grdLookup->scrollTo(index);
}

void TwwLookupDialog::gridRowChanged(int row)
{
    // Skips the move when the dataset is already on that row or is not browsing, which also stops
    // the echo from showDataSetRow.
    if (m_following || row < 0 || !m_dataSet.active()
        || m_dataSet.state() != DataSetState::Browse || m_dataSet.recNo() == row + 1)
        return;
    QScopedValueRollback following(m_following, true);
    m_dataSet.setRecNo(row + 1);
}

std::unique_ptr<TwwLookupDialog> SelectFacilityDialog(TQvDataSet &tblCFGFACI, QWidget *parent)
{
    auto dialog = std::make_unique<TwwLookupDialog>(
        QStringLiteral("Select A Facility"), tblCFGFACI,
        QList<TLookupColumn>{{QStringLiteral("FACILITYID"), 10, QStringLiteral("Facility")},
                             {QStringLiteral("FACILITYDESC"), 30, QStringLiteral("Description")}},
        parent);
    // The object names identify the dialogs, for example when tests look them up.
    dialog->setObjectName(QStringLiteral("wwLkpSelectFaci"));
    return dialog;
}

std::unique_ptr<TwwLookupDialog> SelectDormDialog(TQvDataSet &qryDorm, QWidget *parent)
{
    auto dialog = std::make_unique<TwwLookupDialog>(
        QStringLiteral("Select A Dorm"), qryDorm,
        QList<TLookupColumn>{{QStringLiteral("DORMCODE"), 10, QStringLiteral("Dorm Code")},
                             {QStringLiteral("DORMDESC"), 60, QStringLiteral("Description")}},
        parent);
    dialog->setObjectName(QStringLiteral("wwLkpSelectDoorm"));
    return dialog;
}
