#pragma once

#include <QList>
#include <QMenu>

#include <functional>

class QAction;
class TQvGridSorter;

// The sort menu of the activity and supervisor grids: seven radio items that
// sort the active page's grid, and "X) Cancel Sort", which does nothing.
// Its ticks follow the active sorter, whether it sorted from the menu or
// from a column title.
class TSortMenu : public QMenu
{
    Q_OBJECT

public:
    // The sorter of the active page; null on a page without one.
    using SorterOfActivePage = std::function<TQvGridSorter *()>;

    explicit TSortMenu(SorterOfActivePage activeSorter, QWidget *parent = nullptr);

    // The active page's sorter; raises EGridSorterError "Could not set grid
    // sorter." on a page without one.
    TQvGridSorter &ActiveGridSorter() const;
    // Ticks the item of the sorter's sort column and unticks the others.
    void ShowSortMenuChecks(const TQvGridSorter &sorter);
    // Unticks every item, then ticks the active page's (the activity
    // sorter's when no page has one).
    void prepareChecks(TQvGridSorter *fallback = nullptr);

    QAction *item(int number) const { return m_items.value(number - 1); }  // 1..7
    QAction *cancelItem() const { return m_cancel; }
    QAction *checkedItem() const;

private:
    void choose(int number);

    SorterOfActivePage m_activeSorter;
    QList<QAction *> m_items;
    QAction *m_cancel;
};
