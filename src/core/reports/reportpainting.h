#pragma once

#include "core/reports/reportdefinition.h"

#include <QFont>
#include <QPointF>

class QPainter;

// Fonts of the reports: a sans-serif face sized in points, hinting off so
// that what is measured in the first pass is what the second pass paints at
// any resolution.
QFont reportFont(const ReportFont &font);

// The width a line of text takes on the page.
qreal reportTextWidth(const QString &text, const ReportFont &font);

// A memo's text as the wrapping reads it: line breaks of any platform become
// line separators, tabs blanks.
QString memoText(const QString &text);

struct MemoMeasure
{
    int lines = 0;
    qreal pitch = 0; // every line's height: the tallest line of the memo
};

// Wraps at word boundaries, or anywhere in a word longer than the width.
MemoMeasure measureMemo(const QString &text, const ReportFont &font, qreal width);

// Lines [from, to) of the wrapped memo, the first at `topLeft`.
void paintMemoLines(QPainter &painter, const QString &text, const ReportFont &font,
                    const QPointF &topLeft, qreal width, qreal pitch, int from, int to);

// Paints one non-memo element, moved by `offset`.
void paintElement(QPainter &painter, const ReportElement &element, const ReportScope &scope,
                  const QPointF &offset);
