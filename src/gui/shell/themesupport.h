#pragma once

#include <QFont>

#include <optional>

class QCalendarWidget;
class QWidget;

// What makes a window look native: the desktop's message font in place of the
// fonts fixed when the window was designed, and system colours in place of
// white calendar colours. The themed window bases apply these.
namespace ThemeSupport {

// The desktop's message font (the application font, which follows the desktop
// settings), or the general system font when that has no face.
QFont messageFont();

// Above 9 points becomes 9, below 8 becomes 8: larger fonts break the layouts
// of the windows, smaller ones are unreadable.
QFont clampedFont(const QFont &font);

// The font `font` becomes when a window's font goes from `oldFont` to
// `newFont`, or nothing when it keeps its own face.
std::optional<QFont> replacedFont(const QFont &font, const QFont &oldFont, const QFont &newFont);

// Applies the replacement to every control inside `container` that has a font
// of its own; controls that follow their parent's font change with it anyway.
void replaceFonts(QWidget *container, const QFont &oldFont, const QFont &newFont);

// A pure white month background becomes the system's base colour, a pure white
// title text the system's highlighted text colour.
void fixCalendarColors(QCalendarWidget *calendar);

} // namespace ThemeSupport
