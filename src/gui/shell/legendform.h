#pragma once

#include "themeforms.h"

#include <QColor>
#include <QList>
#include <QWidget>

class QGroupBox;
class QPushButton;

// A small filled square of one colour.
class TLegendSwatch : public QWidget
{
    Q_OBJECT

public:
    explicit TLegendSwatch(const QColor &color, QWidget *parent = nullptr);

    QColor color() const { return m_color; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
};

// Explains the colour squares the suite uses for bookings and incidents.
class TfrmJailLegend : public TVekThemeForm
{
    Q_OBJECT

public:
    struct Entry
    {
        QColor color;
        QString caption;
    };
    struct Group
    {
        QString title;  // as given to the group box: "&&" shows one ampersand
        QList<Entry> entries;
    };

    // The groups shown, in order.
    static const QList<Group> &groups();

    explicit TfrmJailLegend(QWidget *parent = nullptr);

private:
    QPushButton *btnClose = nullptr;
};
