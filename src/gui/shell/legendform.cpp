#include "legendform.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

TLegendSwatch::TLegendSwatch(const QColor &color, QWidget *parent)
    : QWidget(parent)
    , m_color(color)
{
    setFixedSize(sizeHint());
}

QSize TLegendSwatch::sizeHint() const
{
    return QSize(14, 14);
}

void TLegendSwatch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_color);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

const QList<TfrmJailLegend::Group> &TfrmJailLegend::groups()
{
    // The platform colours green, navy, black and silver.
    static const QList<Group> legend{
        {QStringLiteral("Jail Booking, Medical && Move"),
         {{QColor(0x00, 0x80, 0x00), QStringLiteral("Female")},
          {QColor(0x00, 0x00, 0x80), QStringLiteral("Male")},
          {QColor(0x00, 0x00, 0x00), QStringLiteral("Unknown")}}},
        {QStringLiteral("Jail Incident"),
         {{QColor(0x00, 0x80, 0x00), QStringLiteral("Unapproved")},
          {QColor(0xC0, 0xC0, 0xC0), QStringLiteral("Approved")}}},
    };
    return legend;
}

TfrmJailLegend::TfrmJailLegend(QWidget *parent)
    : TVekThemeForm(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                                | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmJailLegend"));
    setWindowTitle(QStringLiteral("Jail Legend"));

    auto *layout = new QVBoxLayout(this);
    for (const Group &group : groups()) {
        auto *box = new QGroupBox(group.title, this);
        auto *rows = new QVBoxLayout(box);
        for (const Entry &entry : group.entries) {
            auto *row = new QHBoxLayout;
            row->addWidget(new TLegendSwatch(entry.color, box));
            row->addWidget(new QLabel(entry.caption, box), 1);
            rows->addLayout(row);
        }
        layout->addWidget(box);
    }
    layout->addStretch();

    btnClose = new QPushButton(QStringLiteral("&Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnClose);
    buttons->addStretch();
    layout->addLayout(buttons);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    // Its size in the suite's font; a larger font widens it so no title is cut.
    setFixedSize(sizeHint().expandedTo(QSize(186, 274)));
}
