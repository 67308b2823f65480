/*
 * Lays out one radio button per item and tracks the chosen index. Each button's id in the group is
 * its position, and user clicks arrive through idClicked at setItemIndex. Both paths therefore
 * share one check and one clicked signal.
 */
#include "radiogroup.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>
#include <QSignalBlocker>

TRadioGroup::TRadioGroup(const QString &caption, const QStringList &items, int columns,
                         QWidget *parent)
    : QGroupBox(caption, parent)
    , m_items(items)
    , m_group(new QButtonGroup(this))
{
    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(6, 2, 6, 2);
    layout->setVerticalSpacing(0);
    // A column count of 0 or less is treated as 1. With 5 items in 2 columns, item 4 lands at row
    // 2, column 0.
    const int perRow = qMax(1, columns);
    for (int i = 0; i < items.size(); ++i) {
        auto *button = new QRadioButton(items.at(i), this);
        m_group->addButton(button, i);
        m_buttons.append(button);
        layout->addWidget(button, i / perRow, i % perRow);
    }
    connect(m_group, &QButtonGroup::idClicked, this, &TRadioGroup::setItemIndex);
}

void TRadioGroup::setItemIndex(int index)
{
    // -1 is accepted and clears the index without checking a button; any other out-of-range value
    // is ignored.
    if (index < -1 || index >= count() || index == m_itemIndex)
        return;
    m_itemIndex = index;
    if (index >= 0) {
        // The group's signals are silenced while the button is checked from code.
        const QSignalBlocker blocker(m_group);
        m_buttons.at(index)->setChecked(true);
    }
    emit clicked();
}
