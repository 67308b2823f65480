#pragma once

#include "core/reports/logreportrun.h"

#include <QImage>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>

#include <functional>
#include <memory>

// What an element reads while its band is measured or painted: the master row,
// the row of a sub-detail list when the band belongs to one, and the page.
struct ReportScope
{
    const ReportTable *table = nullptr;
    int row = -1;
    const ReportTable *subTable = nullptr;
    int subRow = -1;
    int page = 0;      // 1-based while painting
    int pageCount = 0; // known from the first pass

    QVariant value(const QString &field) const
    {
        return table && row >= 0 ? table->value(row, field) : QVariant();
    }
    QVariant subValue(const QString &field) const
    {
        return subTable && subRow >= 0 ? subTable->value(subRow, field) : QVariant();
    }
};

using ReportText = std::function<QString(const ReportScope &)>;
using ReportCondition = std::function<bool(const ReportScope &)>;

struct ReportFont
{
    int size = 9; // points
    bool bold = false;
};

// One thing printed in a band. Coordinates are points from the band's top
// left corner.
struct ReportElement
{
    enum Kind { Label, Field, Memo, CheckBox, Image, Line };

    Kind kind = Label;
    QRectF rect;
    QString text;            // Label
    ReportText value;        // Field, Memo
    ReportCondition checked; // CheckBox
    QImage image;            // Image; a null image prints nothing
    ReportFont font;
    Qt::Alignment alignment = Qt::AlignLeft;

    static ReportElement label(const QRectF &rect, const QString &text, ReportFont font = {},
                               Qt::Alignment alignment = Qt::AlignLeft);
    static ReportElement field(const QRectF &rect, ReportText value, ReportFont font = {},
                               Qt::Alignment alignment = Qt::AlignLeft);
    // Word-wrapped text that grows its band downwards and may continue on the
    // next page. One per band; elements below it move down with it.
    static ReportElement memo(const QRectF &rect, ReportText value, ReportFont font = {});
    static ReportElement checkBox(const QRectF &rect, ReportCondition checked);
    static ReportElement picture(const QRectF &rect, const QImage &image);
    static ReportElement line(const QRectF &rect);
};

// Rows of another table printed under a band, one sub band per row (the
// inmates linked to an entry).
struct ReportSubDetail
{
    const ReportTable *table = nullptr;
    std::function<QList<int>(const ReportScope &)> rows;
};

struct ReportSubBand;

struct ReportBand
{
    QString name;
    qreal height = 0;
    QList<ReportElement> elements;
    ReportCondition visible; // empty: always
    // Printed after this band, once per sub row.
    std::shared_ptr<ReportSubBand> sub;

    bool isEmpty() const { return height <= 0 && elements.isEmpty(); }
};

struct ReportSubBand
{
    ReportSubDetail detail;
    ReportBand band;
};

// One level of grouping: a new instance starts where the break text changes.
struct ReportGroup
{
    QString name;
    ReportText breakKey;
    QList<ReportBand> headers;
    QList<ReportBand> footers;
    // Starts on a page of its own when it would not fit in what is left of
    // the current page but fits on an empty one.
    bool keepTogether = true;
    bool newPage = false;
    // The headers print again at the top of each page the group continues on.
    bool reprintHeaders = true;
};

struct ReportPageGeometry
{
    QSizeF size{612, 792};             // Letter, points
    QMarginsF margins{18, 18, 18, 54}; // 6.35 mm; 19.05 mm at the bottom

    QRectF body() const
    {
        return QRectF(0, 0, size.width() - margins.left() - margins.right(),
                      size.height() - margins.top() - margins.bottom());
    }
};

// A banded report: title (first page), page header (following pages), groups
// from outer to inner around the detail band, page footer (every page).
struct ReportDefinition
{
    QString name;
    ReportPageGeometry page;
    const ReportTable *table = nullptr; // the master rows
    ReportBand title;
    ReportBand pageHeader;
    bool pageHeaderOnFirstPage = false;
    QList<ReportGroup> groups;
    ReportBand detail;
    ReportBand pageFooter;
    // Whatever the element functions capture (derived tables, lookups).
    std::shared_ptr<const void> keepAlive;
};
