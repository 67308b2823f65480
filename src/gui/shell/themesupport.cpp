#include "themesupport.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDateTimeEdit>
#include <QFontDatabase>
#include <QPalette>
#include <QScreen>
#include <QTextEdit>

#include <algorithm>

namespace ThemeSupport {

namespace {

constexpr qreal MinPointSize = 8;
constexpr qreal MaxPointSize = 9;

qreal pointSizeOf(const QFont &font)
{
    if (font.pointSizeF() > 0)
        return font.pointSizeF();
    // A font sized in pixels: measure it at the screen's resolution.
    const QScreen *screen = QGuiApplication::primaryScreen();
    const qreal dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    return font.pixelSize() * 72.0 / dpi;
}

void replaceFont(QWidget *widget, const QFont &oldFont, const QFont &newFont)
{
    if (const auto font = replacedFont(widget->font(), oldFont, newFont))
        widget->setFont(*font);
}

} // namespace

QFont messageFont()
{
    const QFont font = QApplication::font();
    if (!font.family().isEmpty())
        return font;
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont);
}

QFont clampedFont(const QFont &font)
{
    QFont clamped = font;
    clamped.setPointSizeF(std::clamp(pointSizeOf(font), MinPointSize, MaxPointSize));
    return clamped;
}

std::optional<QFont> replacedFont(const QFont &font, const QFont &oldFont, const QFont &newFont)
{
    if (QString::compare(font.family(), oldFont.family(), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    QFont replaced = font;
    replaced.setFamily(newFont.family());
    if (font.pointSizeF() > 0) {
        const qreal size = font.pointSizeF() + pointSizeOf(newFont) - pointSizeOf(oldFont);
        // A font far below the old one would vanish; one point stays visible.
        replaced.setPointSizeF(std::max<qreal>(size, 1));
    }
    return replaced;
}

void replaceFonts(QWidget *container, const QFont &oldFont, const QFont &newFont)
{
    const auto children = container->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (QWidget *child : children) {
        // Other windows theme themselves; rich text keeps the fonts of its text.
        if (child->isWindow() || qobject_cast<QTextEdit *>(child))
            continue;
        if (child->testAttribute(Qt::WA_SetFont))
            replaceFont(child, oldFont, newFont);
        auto *picker = qobject_cast<QDateTimeEdit *>(child);
        if (picker && picker->calendarPopup()) {
            QCalendarWidget *calendar = picker->calendarWidget();
            if (calendar && calendar->testAttribute(Qt::WA_SetFont))
                replaceFont(calendar, oldFont, newFont);
        }
        replaceFonts(child, oldFont, newFont);
    }
}

void fixCalendarColors(QCalendarWidget *calendar)
{
    const QPalette system = QApplication::palette();
    QPalette palette = calendar->palette();
    bool changed = false;
    for (const auto role : {QPalette::Base, QPalette::HighlightedText}) {
        for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            if (palette.color(group, role) == QColor(Qt::white)
                && system.color(group, role) != QColor(Qt::white)) {
                palette.setColor(group, role, system.color(group, role));
                changed = true;
            }
        }
    }
    if (changed)
        calendar->setPalette(palette);
}

} // namespace ThemeSupport
