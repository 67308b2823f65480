#include "productartwork.h"

#include <QFont>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>

QPixmap productArtwork(const QSize &size)
{
    QPixmap pixmap(size);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    QLinearGradient background(0, 0, 0, size.height());
    background.setColorAt(0, QColor(0x2b, 0x36, 0x4a));
    background.setColorAt(1, QColor(0x0c, 0x10, 0x18));
    painter.fillRect(pixmap.rect(), background);

    painter.setPen(QColor(0xc8, 0x9b, 0x3c));
    painter.drawLine(8, size.height() - 14, size.width() - 8, size.height() - 14);

    const QString name = QStringLiteral("Vekorum");
    QFont font(QStringLiteral("DejaVu Serif"));
    font.setPixelSize(std::max(10, size.height() / 3));
    font.setBold(true);
    font.setLetterSpacing(QFont::PercentageSpacing, 105);
    // A square picture would cut the name off at both sides: it keeps a margin.
    const int room = size.width() - 16;
    while (font.pixelSize() > 6 && QFontMetrics(font).boundingRect(name).width() > room)
        font.setPixelSize(font.pixelSize() - 1);
    painter.setFont(font);
    painter.setPen(QColor(0xf2, 0xf2, 0xf2));
    painter.drawText(QRect(0, 0, size.width(), size.height() - 14), Qt::AlignCenter, name);
    return pixmap;
}
