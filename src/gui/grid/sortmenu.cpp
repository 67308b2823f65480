#include "sortmenu.h"

#include "gridsorter.h"

#include "core/ui/userinteraction.h"

#include <QActionGroup>

namespace {

struct SortItem
{
    const char *caption;
    const char *field;
    bool descending;
};

const SortItem kItems[] = {
    {"1) Entry Date/Time", "Entry", true},
    {"2) Occurrence Date/Time", "OCCURRENCEDATETIME", true},
    {"3) Officer Name", "OFFICER", false},
    {"4) Personnel Number", "PERNO", false},
    {"5) Log Code", "LOGCODE", false},
    {"6) Log Code Description", "CODEDESC", false},
    {"7) Jail Log Number", "JAILLOGNO", false},
};

// Which item a sort column ticks (0 for none).
int itemOfSortField(const QString &field)
{
    const QString f = field.toUpper();
    if (f == "DATE" || f == "TIME" || f == "ENTRY")
        return 1;
    for (int i = 1; i < int(std::size(kItems)); ++i) {
        if (f == kItems[i].field)
            return i + 1;
    }
    return 0;
}

} // namespace

TSortMenu::TSortMenu(SorterOfActivePage activeSorter, QWidget *parent)
    : QMenu(parent)
    , m_activeSorter(std::move(activeSorter))
{
    auto *group = new QActionGroup(this);
    group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (int i = 0; i < int(std::size(kItems)); ++i) {
        QAction *action = addAction(QString::fromLatin1(kItems[i].caption));
        action->setCheckable(true);
        group->addAction(action);
        connect(action, &QAction::triggered, this, [this, i] { choose(i + 1); });
        m_items << action;
    }
    addSeparator();
    m_cancel = addAction("X) Cancel Sort");
    setDefaultAction(m_cancel);
    connect(this, &QMenu::aboutToShow, this, [this] { prepareChecks(); });
}

TQvGridSorter &TSortMenu::ActiveGridSorter() const
{
    TQvGridSorter *sorter = m_activeSorter ? m_activeSorter() : nullptr;
    if (!sorter)
        throw EGridSorterError("Could not set grid sorter.");
    return *sorter;
}

void TSortMenu::ShowSortMenuChecks(const TQvGridSorter &sorter)
{
    const int ticked = itemOfSortField(sorter.SortFieldName());
    for (int i = 0; i < m_items.size(); ++i)
        m_items[i]->setChecked(i + 1 == ticked);
}

void TSortMenu::prepareChecks(TQvGridSorter *fallback)
{
    for (QAction *action : std::as_const(m_items))
        action->setChecked(false);
    TQvGridSorter *sorter = m_activeSorter ? m_activeSorter() : nullptr;
    if (!sorter)
        sorter = fallback;
    if (sorter)
        ShowSortMenuChecks(*sorter);
}

QAction *TSortMenu::checkedItem() const
{
    for (QAction *action : m_items) {
        if (action->isChecked())
            return action;
    }
    return nullptr;
}

void TSortMenu::choose(int number)
{
    try {
        const SortItem &item = kItems[number - 1];
        ActiveGridSorter().SetSortOrder(QString::fromLatin1(item.field), item.descending);
    } catch (const std::exception &e) {
        userInteraction().error(QString::fromUtf8(e.what()));
    }
}
