#pragma once

#include <QGroupBox>
#include <QList>
#include <QStringList>

class QButtonGroup;
class QRadioButton;

// A captioned group of radio items laid out in columns, with one item index.
// Choosing an item, by the user or by setItemIndex, announces the change
// once; setting the index it already has announces nothing.
class TRadioGroup : public QGroupBox
{
    Q_OBJECT

public:
    TRadioGroup(const QString &caption, const QStringList &items, int columns,
                QWidget *parent = nullptr);

    int ItemIndex() const { return m_itemIndex; }
    void setItemIndex(int index);
    int count() const { return int(m_buttons.size()); }
    // The item's caption as given, "&" included.
    QString itemCaption(int index) const { return m_items.value(index); }
    QRadioButton *button(int index) const { return m_buttons.value(index); }

signals:
    void clicked();

private:
    QStringList m_items;
    QList<QRadioButton *> m_buttons;
    QButtonGroup *m_group;
    int m_itemIndex = -1;
};
