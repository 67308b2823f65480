/*
 * Factory functions for ReportElement. Each one sets the kind and only the members that kind
 * reads. Everything else keeps the struct defaults: empty text, an empty function, a null image,
 * left alignment and a 9-point regular font.
 */
#include "reportdefinition.h"

ReportElement ReportElement::label(const QRectF &rect, const QString &text, ReportFont font,
                                   Qt::Alignment alignment)
{
    ReportElement e;
    e.kind = Label;
    e.rect = rect;
    e.text = text;
    e.font = font;
    e.alignment = alignment;
    return e;
}

ReportElement ReportElement::field(const QRectF &rect, ReportText value, ReportFont font,
                                   Qt::Alignment alignment)
{
    ReportElement e;
    e.kind = Field;
    e.rect = rect;
    e.value = std::move(value);
    e.font = font;
    e.alignment = alignment;
    return e;
}

// A memo takes no alignment, so it keeps the left default.
ReportElement ReportElement::memo(const QRectF &rect, ReportText value, ReportFont font)
{
    ReportElement e;
    e.kind = Memo;
    e.rect = rect;
    e.value = std::move(value);
    e.font = font;
    return e;
}

// A check box stores no text or font. Its state comes from the condition, which is called with the
// band's scope when painted.
ReportElement ReportElement::checkBox(const QRectF &rect, ReportCondition checked)
{
    ReportElement e;
    e.kind = CheckBox;
    e.rect = rect;
    e.checked = std::move(checked);
    return e;
}

ReportElement ReportElement::picture(const QRectF &rect, const QImage &image)
{
    ReportElement e;
    e.kind = Image;
    e.rect = rect;
    e.image = image;
    return e;
}

// Only the rectangle is recorded for a line.
ReportElement ReportElement::line(const QRectF &rect)
{
    ReportElement e;
    e.kind = Line;
    e.rect = rect;
    return e;
}
