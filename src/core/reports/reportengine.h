#pragma once

#include "core/reports/reportdefinition.h"

#include <QPageLayout>

#include <functional>
#include <vector>

class QPagedPaintDevice;
class QPainter;

// Called with what is done out of the total (rows while laying out, pages
// while painting); returning false cancels.
using ReportProgress = std::function<bool(int done, int total)>;

// Lays out a banded report in two passes. The first measures every band and
// breaks the pages, keeping only where each band goes, so the page count is
// known; the second paints one page at a time on any paged device, so a long
// report costs the memory of one page, not of all of them.
class ReportEngine
{
public:
    explicit ReportEngine(ReportDefinition definition);
    ~ReportEngine();
    ReportEngine(const ReportEngine &) = delete;
    ReportEngine &operator=(const ReportEngine &) = delete;

    const ReportDefinition &definition() const { return m_def; }
    QPageLayout pageLayout() const;

    // First pass; false when cancelled.
    bool layout(const ReportProgress &progress = {});
    bool isLaidOut() const { return m_laidOut; }
    int pageCount() const { return int(m_pageStarts.size()); }

    // Second pass on a device: sets its page layout, starts a new page for
    // each page after the first. False when cancelled. Throws when the device
    // cannot be painted on.
    bool paint(QPagedPaintDevice &device, const ReportProgress &progress = {}) const;
    // One page (0-based) on a painter whose origin is the page's printable
    // area and whose unit is the point.
    void paintPage(QPainter &painter, int page) const;

    // Where a band (or part of a split band) went; for checks of the layout.
    struct PlacedBand
    {
        QString band;
        int row = -1;
        int subRow = -1;
        qreal top = 0;
        qreal height = 0;
        int lineFrom = 0; // memo lines on this page
        int lineTo = 0;
        int lineCount = 0;
    };
    QList<PlacedBand> placedBands(int page) const;

private:
    struct BandInfo;
    struct Item;
    struct Span;
    struct Placement;
    class Paginator;

    void measure(int bandIndex, int row, int subRow);
    void emitBand(int bandIndex, const ReportScope &scope);
    int registerBand(const ReportBand *band, const ReportTable *subTable);
    qreal chunkHeight(const Placement &p) const;
    void paintChunk(QPainter &painter, const Placement &p, int page) const;
    ReportScope scopeOf(const Item &item) const;

    ReportDefinition m_def;
    std::vector<BandInfo> m_bands;
    std::vector<std::vector<int>> m_groupHeaders; // band indexes per level
    std::vector<std::vector<int>> m_groupFooters;
    int m_detailBand = -1;
    int m_titleBand = -1;
    int m_pageHeaderBand = -1;
    int m_pageFooterBand = -1;
    std::vector<Item> m_items;
    std::vector<Span> m_spans;
    std::vector<Placement> m_placements;
    std::vector<int> m_pageStarts; // first placement of each page
    int m_titleItem = -1;
    int m_pageHeaderItem = -1;
    int m_pageFooterItem = -1;
    bool m_laidOut = false;
};
