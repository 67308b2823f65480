/*
 * Lays out a ReportDefinition and paints it. layout() walks the master rows, opens and closes
 * group spans where break keys change, and measures each band instance into m_items in print
 * order; a memo band is measured as head, pitch times lines, and tail. The Paginator then turns
 * items into placements: it splits memo bands across pages, keeps starting groups together and
 * prints the headers of open groups again. m_pageStarts marks where each page's placements begin.
 * paint() and placedBands() replay those placements page by page, with the page footer pinned to
 * the bottom of the body, so layout() must run first.
 */
#include "reportengine.h"

#include "core/reports/reportpainting.h"
#include "db/errors.h"

#include <QPagedPaintDevice>
#include <QPainter>
#include <QPageSize>

#include <cmath>

// Registered bands are addressed by their index in m_bands; items, spans and placements store that
// index.
struct ReportEngine::BandInfo
{
    const ReportBand *band = nullptr;
    const ReportTable *subTable = nullptr; // set for the sub band of a sub-detail list
    // Only the first memo element counts, since the search stops at it.
    int memo = -1;                         // element index of the band's memo
    int sub = -1;                          // band index of its sub band
};

// One band instance in print order, measured.
struct ReportEngine::Item
{
    int band = -1;
    int row = -1;
    int subRow = -1;
    float height = 0;
    // A band with a memo: what is above the memo's first line, the memo's lines
    // and what is below them. A band without one has no lines.
    float head = 0;
    float pitch = 0;
    int lines = 0;
    float tail = 0;
    bool header = false; // a group header, or what it prints under it

    // The least a band needs to start on a page: its head plus one memo line, or its whole height
    // when it has no memo lines.
    float minHeight() const { return lines > 0 ? head + pitch : height; }
};

// The items of one group instance: its headers, its content, its footers.
struct ReportEngine::Span
{
    // Indexes into m_items: first up to headerEnd are the group's header items, and headerEnd up
    // to end are its content and footers. end is written when layout closes the group.
    int level = 0;
    int first = 0;
    int headerEnd = 0;
    int end = 0;
};

// Where an item (or part of a split memo band) goes on its page.
struct ReportEngine::Placement
{
    // lineFrom up to lineTo are the memo lines on this page. head and tail say whether the parts
    // above and below the lines print with this chunk. put() gives a band without a memo 0 to 0.
    int item = -1;
    float top = 0;
    int lineFrom = 0;
    int lineTo = 0;
    bool head = true;
    bool tail = true;
};

// Registers every band once, in this order: each level's headers and footers, then detail, title,
// page header and page footer. The stored pointers point into the engine's own m_def.
ReportEngine::ReportEngine(ReportDefinition definition)
    : m_def(std::move(definition))
{
    m_groupHeaders.resize(m_def.groups.size());
    m_groupFooters.resize(m_def.groups.size());
    for (int level = 0; level < m_def.groups.size(); ++level) {
        for (const ReportBand &band : m_def.groups.at(level).headers)
            m_groupHeaders[level].push_back(registerBand(&band, nullptr));
        for (const ReportBand &band : m_def.groups.at(level).footers)
            m_groupFooters[level].push_back(registerBand(&band, nullptr));
    }
    m_detailBand = registerBand(&m_def.detail, nullptr);
    m_titleBand = registerBand(&m_def.title, nullptr);
    m_pageHeaderBand = registerBand(&m_def.pageHeader, nullptr);
    m_pageFooterBand = registerBand(&m_def.pageFooter, nullptr);
}

ReportEngine::~ReportEngine() = default;

// A band with a sub band registers it recursively, right after itself.
int ReportEngine::registerBand(const ReportBand *band, const ReportTable *subTable)
{
    BandInfo info;
    info.band = band;
    info.subTable = subTable;
    for (int i = 0; i < band->elements.size(); ++i) {
        if (band->elements.at(i).kind == ReportElement::Memo) {
            info.memo = i;
            break;
        }
    }
    // index is taken before the recursion, and the parent is reached again through m_bands[index]
    // rather than through a held reference, because the recursive push_back may reallocate the
    // vector.
    const int index = int(m_bands.size());
    m_bands.push_back(info);
    if (band->sub) {
        const int sub = registerBand(&band->sub->band, band->sub->detail.table);
        m_bands[index].sub = sub;
    }
    return index;
}

QPageLayout ReportEngine::pageLayout() const
{
    return QPageLayout(QPageSize(m_def.page.size, QPageSize::Point), QPageLayout::Portrait,
                       m_def.page.margins, QPageLayout::Point);
}

// page stays 0 here; paintChunk sets it while painting.
ReportScope ReportEngine::scopeOf(const Item &item) const
{
    ReportScope scope;
    scope.table = m_def.table;
    scope.row = item.row;
    scope.subTable = m_bands[item.band].subTable;
    scope.subRow = item.subRow;
    scope.pageCount = pageCount();
    return scope;
}

// Example: memo rect top 12 and bottom 24, band height 30, pitch 11, text wrapping to 3 lines.
// This gives head 12, tail 30-24 = 6 and height 12+33+6 = 51.
void ReportEngine::measure(int bandIndex, int row, int subRow)
{
    const BandInfo &info = m_bands[bandIndex];
    Item item;
    item.band = bandIndex;
    item.row = row;
    item.subRow = subRow;
    item.height = float(info.band->height);
    if (info.memo >= 0) {
        const ReportElement &memo = info.band->elements.at(info.memo);
        const MemoMeasure m = measureMemo(memo.value ? memo.value(scopeOf(item)) : QString(),
                                          memo.font, memo.rect.width());
        item.head = float(memo.rect.top());
        item.pitch = float(m.pitch);
        // Empty text still counts as one line, so a memo band never has zero lines.
        item.lines = std::max(1, m.lines);
        item.tail = float(std::max<qreal>(0, info.band->height - memo.rect.bottom()));
        item.height = item.head + item.pitch * item.lines + item.tail;
    }
    m_items.push_back(item);
}

// A hidden band also hides its sub rows. A band with no height and no elements is not measured but
// still emits its sub rows.
void ReportEngine::emitBand(int bandIndex, const ReportScope &scope)
{
    const BandInfo &info = m_bands[bandIndex];
    if (info.band->visible && !info.band->visible(scope))
        return;
    if (!info.band->isEmpty())
        measure(bandIndex, scope.row, -1);
    if (info.sub < 0)
        return;
    const ReportSubDetail &detail = info.band->sub->detail;
    if (!detail.rows || !detail.table)
        return;
    const BandInfo &sub = m_bands[info.sub];
    ReportScope subScope = scope;
    subScope.subTable = detail.table;
    // Each sub row gets its own item, carrying the master row and that sub row; the sub band's
    // visible condition is called with the sub scope.
    for (const int subRow : detail.rows(scope)) {
        subScope.subRow = subRow;
        if (sub.band->visible && !sub.band->visible(subScope))
            continue;
        measure(info.sub, scope.row, subRow);
    }
}

// Breaks the measured items into pages.
class ReportEngine::Paginator
{
public:
    // m_prefix[k] is the sum of the heights of items 0 to k-1, so sum() costs two lookups. m_limit
    // leaves room for the page footer, which paints at the bottom of every page. Example: body
    // 792-18-54 = 720 with a footer of 20 gives a limit of 700.
    explicit Paginator(ReportEngine &engine)
        : e(engine)
        , m_open(engine.m_def.groups.size(), -1)
    {
        m_prefix.reserve(e.m_items.size() + 1);
        m_prefix.push_back(0);
        for (const Item &item : e.m_items)
            m_prefix.push_back(m_prefix.back() + item.height);
        const qreal body = e.m_def.page.body().height();
        m_limit = body - (e.m_pageFooterItem >= 0 ? e.m_items[e.m_pageFooterItem].height : 0);
        m_headerHeight = e.m_pageHeaderItem >= 0 ? e.m_items[e.m_pageHeaderItem].height : 0;
    }

    // For each content item, groups whose span has ended are closed first. Then the spans starting
    // at this item are checked for keep-together before they are marked open, so a break here
    // prints again only the outer groups' headers.
    void run(int contentEnd)
    {
        startPage();
        std::size_t span = 0;
        for (int i = 0; i < contentEnd; ++i) {
            for (int level = 0; level < int(m_open.size()); ++level) {
                if (m_open[level] >= 0 && e.m_spans[m_open[level]].end <= i)
                    m_open[level] = -1;
            }
            // Several levels can start at the same item; layout pushes them outer first.
            if (span < e.m_spans.size() && e.m_spans[span].first == i) {
                keepStartingGroups(int(span));
                for (; span < e.m_spans.size() && e.m_spans[span].first == i; ++span)
                    m_open[e.m_spans[span].level] = int(span);
            }
            place(i);
        }
    }

private:
    double sum(int from, int to) const { return m_prefix[to] - m_prefix[from]; }

    // What must fit below the current position for a group starting here:
    // all of it when it fits on a page, else its headers and the start of
    // what follows them, so a header never ends a page.
    double keepHeight(int spanIndex, double room) const
    {
        // Example: with room 700, a keepTogether group of 300 returns 300. A group of 900 returns
        // its headers (say 40) plus the keep height of a nested group starting right after them,
        // or else the minHeight of its first content item.
        const Span &s = e.m_spans[spanIndex];
        const ReportGroup &group = e.m_def.groups.at(s.level);
        const double total = sum(s.first, s.end);
        if (group.keepTogether && total <= room)
            return total;
        double need = sum(s.first, s.headerEnd);
        const int next = spanIndex + 1;
        // Recursion only follows a group one level deeper that starts exactly where these headers
        // end, with the room left after them.
        if (next < int(e.m_spans.size()) && e.m_spans[next].first == s.headerEnd
            && e.m_spans[next].level == s.level + 1) {
            need += keepHeight(next, room - need);
        } else if (s.headerEnd < s.end) {
            need += e.m_items[s.headerEnd].minHeight();
        }
        return need;
    }

    void keepStartingGroups(int spanIndex)
    {
        // newPage on any of the groups starting at this item forces the break.
        const int level = e.m_spans[spanIndex].level;
        bool newPage = false;
        for (int s = spanIndex;
             s < int(e.m_spans.size()) && e.m_spans[s].first == e.m_spans[spanIndex].first; ++s)
            newPage = newPage || e.m_def.groups.at(e.m_spans[s].level).newPage;
        // Headers alone on the page: the group already starts a page.
        if (m_onlyHeaders)
            return;
        // A forced new page skips the fit test.
        if (newPage) {
            breakPage(level);
            return;
        }
        // Room on a page that starts with the page header and the outer
        // groups' headers printed again.
        double room = m_limit - m_headerHeight;
        for (int l = 0; l < level; ++l) {
            if (m_open[l] >= 0 && e.m_def.groups.at(l).reprintHeaders)
                room -= sum(e.m_spans[m_open[l]].first, e.m_spans[m_open[l]].headerEnd);
        }
        // The group is measured against what is left on this page. room describes a fresh page, so
        // a group too large even for a fresh page is judged by its partial keep height.
        if (keepHeight(spanIndex, room) > m_limit - m_y)
            breakPage(level);
    }

    void startPage()
    {
        // Records the first placement index of the new page; pageCount and the page ranges come
        // from this list.
        e.m_pageStarts.push_back(int(e.m_placements.size()));
        m_y = 0;
        const bool first = e.m_pageStarts.size() == 1;
        // The title prints on the first page only. The page header prints on later pages, and on
        // the first as well when pageHeaderOnFirstPage is set.
        if (first && e.m_titleItem >= 0)
            put(e.m_titleItem);
        if (e.m_pageHeaderItem >= 0 && (!first || e.m_def.pageHeaderOnFirstPage))
            put(e.m_pageHeaderItem);
        m_fresh = true;
        m_onlyHeaders = true;
    }

    // A new page, with the headers of the groups still open above `level`
    // printed again.
    void breakPage(int level)
    {
        // The headers printed again are the same items placed once more with put(), so they are
        // never split and they add to m_y.
        startPage();
        for (int l = 0; l < level && l < int(m_open.size()); ++l) {
            if (m_open[l] < 0 || !e.m_def.groups.at(l).reprintHeaders)
                continue;
            const Span &s = e.m_spans[m_open[l]];
            for (int h = s.first; h < s.headerEnd; ++h)
                put(h);
        }
        m_fresh = true;
        m_onlyHeaders = true;
    }

    // The innermost group level whose headers are done before item i.
    int reprintLevel(int i) const
    {
        // Example: inside the content of open level 0 and level 1 groups this gives 2, so both
        // groups' headers print again. On a level 1 header item it gives 1, so only the level 0
        // headers repeat.
        int level = 0;
        while (level < int(m_open.size()) && m_open[level] >= 0
               && e.m_spans[m_open[level]].headerEnd <= i)
            ++level;
        return level;
    }

    void put(int i)
    {
        // Places a whole item with no fit test. lineTo = lines means a memo band placed this way
        // shows all its lines.
        Placement p;
        p.item = i;
        p.top = float(m_y);
        p.lineTo = e.m_items[i].lines;
        e.m_placements.push_back(p);
        m_y += e.m_items[i].height;
    }

    void placed(const Item &item)
    {
        m_fresh = false;
        // Stays true only while every placed item is marked as a header.
        m_onlyHeaders = m_onlyHeaders && item.header;
    }

    void place(int i)
    {
        const Item &item = e.m_items[i];
        // A band without a memo that does not fit moves to a new page, unless the page is fresh.
        // On a fresh page it is placed anyway and whatever passes the body is clipped when
        // painting.
        if (item.lines == 0) {
            if (item.height > m_limit - m_y && !m_fresh)
                breakPage(reprintLevel(i));
            put(i);
            placed(item);
            return;
        }
        int from = 0;
        for (;;) {
            // The head prints only with the first chunk; continuation chunks start directly with
            // lines.
            const double head = from == 0 ? item.head : 0;
            const double room = m_limit - m_y - head;
            const int left = item.lines - from;
            // The 1e-6 keeps an exact fit from rounding down. Example: limit 700, y 650, head 12,
            // pitch 11 gives room 38, so 3 lines fit.
            int fit = room > 0 ? int(std::floor(room / item.pitch + 1e-6)) : 0;
            if (fit < 1) {
                if (!m_fresh) {
                    breakPage(reprintLevel(i));
                    continue;
                }
                fit = 1; // a page too small for one line: print it anyway
            }
            Placement p;
            p.item = i;
            p.top = float(m_y);
            p.lineFrom = from;
            p.head = from == 0;
            p.lineTo = from + std::min(fit, left);
            // The tail goes with the last lines only if it fits under them. With 2 lines left,
            // room 30, pitch 11 and tail 6, 30-22 = 8 is at least 6, so the tail prints.
            p.tail = p.lineTo == item.lines && room - left * item.pitch >= item.tail;
            e.m_placements.push_back(p);
            m_y += e.chunkHeight(p);
            placed(item);
            from = p.lineTo;
            if (from == item.lines && p.tail)
                return;
            // When lines remain, or all lines are placed but the tail did not fit, the band
            // continues on a new page.
            breakPage(reprintLevel(i));
            // The tail alone goes to the new page as a chunk with no lines and no head.
            if (from == item.lines) {
                Placement t;
                t.item = i;
                t.top = float(m_y);
                t.lineFrom = t.lineTo = from;
                t.head = false;
                e.m_placements.push_back(t);
                m_y += e.chunkHeight(t);
                placed(item);
                return;
            }
        }
    }

    ReportEngine &e;
    std::vector<int> m_open; // span open at each level
    // Index k holds the height of everything before item k.
    std::vector<double> m_prefix;
    double m_limit = 0;
    double m_headerHeight = 0;
    double m_y = 0;
    // Set by startPage, since only the title, the page header and repeated headers are placed with
    // put() before it is checked.
    bool m_fresh = true;       // nothing placed yet but page header and repeated headers
    bool m_onlyHeaders = true; // nothing placed yet but headers
};

// Clears every earlier result so layout can run again. Progress is asked every 64 rows and once at
// the end; a false answer returns false and leaves m_laidOut false.
bool ReportEngine::layout(const ReportProgress &progress)
{
    m_items.clear();
    m_spans.clear();
    m_placements.clear();
    m_pageStarts.clear();
    m_laidOut = false;

    const int levels = int(m_def.groups.size());
    const int rows = m_def.table ? m_def.table->rowCount() : 0;
    // The break key each level had on the previous row.
    QStringList keys(levels);
    std::vector<int> open(levels, -1);
    ReportScope scope;
    scope.table = m_def.table;
    // Footers are emitted innermost first, using the scope of the group's last row. end is set
    // after them so that each span includes its footers.
    auto closeFrom = [&](int level, int lastRow) {
        ReportScope last = scope;
        last.row = lastRow;
        for (int l = levels - 1; l >= level; --l) {
            for (const int band : m_groupFooters[l])
                emitBand(band, last);
            m_spans[open[l]].end = int(m_items.size());
            open[l] = -1;
        }
    };
    for (int row = 0; row < rows; ++row) {
        if (progress && row % 64 == 0 && !progress(row, rows))
            return false;
        scope.row = row;
        // changed is the outermost level whose key differs from the previous row; row 0 opens
        // every level. Example: keys (A,X) then (A,Y) give 1, so the level 1 group closes and a
        // new one opens. Once an outer level changes, every inner level restarts even when its key
        // is unchanged.
        int changed = row == 0 ? 0 : levels;
        for (int l = 0; l < levels; ++l) {
            const ReportGroup &group = m_def.groups.at(l);
            const QString key = group.breakKey ? group.breakKey(scope) : QString();
            if (changed == levels && key != keys.at(l))
                changed = l;
            keys[l] = key;
        }
        if (row > 0 && changed < levels)
            closeFrom(changed, row - 1);
        for (int l = changed; l < levels; ++l) {
            Span span;
            span.level = l;
            span.first = int(m_items.size());
            for (const int band : m_groupHeaders[l])
                emitBand(band, scope);
            span.headerEnd = int(m_items.size());
            // Sub rows emitted under a header band are marked as header items as well.
            for (int i = span.first; i < span.headerEnd; ++i)
                m_items[i].header = true;
            open[l] = int(m_spans.size());
            m_spans.push_back(span);
        }
        emitBand(m_detailBand, scope);
    }
    // With no rows, no span is ever opened, so none is closed.
    if (rows > 0)
        closeFrom(0, rows - 1);
    if (progress && !progress(rows, rows))
        return false;

    // The page bands come after the content; they are measured on the first row.
    const int contentEnd = int(m_items.size());
    ReportScope first;
    first.table = m_def.table;
    first.row = rows > 0 ? 0 : -1;
    // An empty page band gets no item, and -1 makes the Paginator and the painters skip it.
    auto pageBand = [&](int band) {
        if (m_bands[band].band->isEmpty())
            return -1;
        Item item;
        item.band = band;
        item.row = first.row;
        item.height = float(m_bands[band].band->height);
        m_items.push_back(item);
        return int(m_items.size()) - 1;
    };
    m_titleItem = pageBand(m_titleBand);
    m_pageHeaderItem = pageBand(m_pageHeaderBand);
    m_pageFooterItem = pageBand(m_pageFooterBand);

    // The Paginator must come after the page band items, because its constructor reads the header
    // and footer heights.
    Paginator(*this).run(contentEnd);
    m_laidOut = true;
    return true;
}

// Example from measure: a first chunk of 3 lines without its tail is 12 + 3*11 = 45.
qreal ReportEngine::chunkHeight(const Placement &p) const
{
    const Item &item = m_items[p.item];
    if (item.lines == 0)
        return item.height;
    return (p.head ? item.head : 0) + (p.lineTo - p.lineFrom) * qreal(item.pitch)
           + (p.tail ? item.tail : 0);
}

// The memo text is evaluated again at paint time, and only lines lineFrom up to lineTo are drawn.
void ReportEngine::paintChunk(QPainter &painter, const Placement &p, int page) const
{
    const Item &item = m_items[p.item];
    const BandInfo &info = m_bands[item.band];
    ReportScope scope = scopeOf(item);
    scope.page = page + 1;
    const qreal top = p.top;
    if (info.memo < 0) {
        for (const ReportElement &element : info.band->elements)
            paintElement(painter, element, scope, QPointF(0, top));
        return;
    }
    const ReportElement &memo = info.band->elements.at(info.memo);
    const qreal linesTop = top + (p.head ? item.head : 0);
    const qreal linesBottom = linesTop + (p.lineTo - p.lineFrom) * qreal(item.pitch);
    for (int i = 0; i < info.band->elements.size(); ++i) {
        if (i == info.memo)
            continue;
        const ReportElement &element = info.band->elements.at(i);
        // An element starting at or below the memo's bottom moves down by as much as the lines
        // grew. Example: memo bottom 24, chunk top 0, head 12 and 4 lines of 11 give linesBottom
        // 56, so an element at 26 lands at 26+32 = 58. An element that overlaps the memo prints
        // with the head.
        const bool below = element.rect.top() >= memo.rect.bottom();
        if (!below && p.head)
            paintElement(painter, element, scope, QPointF(0, top));
        else if (below && p.tail)
            paintElement(painter, element, scope, QPointF(0, linesBottom - memo.rect.bottom()));
    }
    // A tail-only chunk draws no memo lines.
    if (p.lineTo > p.lineFrom) {
        paintMemoLines(painter, memo.value ? memo.value(scope) : QString(), memo.font,
                       QPointF(memo.rect.left(), linesTop), memo.rect.width(), item.pitch,
                       p.lineFrom, p.lineTo);
    }
}

// Pages outside the laid-out range paint nothing.
void ReportEngine::paintPage(QPainter &painter, int page) const
{
    if (page < 0 || page >= pageCount())
        return;
    painter.save();
    // Nothing a band holds reaches the margins.
    painter.setClipRect(m_def.page.body());
    const int from = m_pageStarts[page];
    const int to = page + 1 < pageCount() ? m_pageStarts[page + 1] : int(m_placements.size());
    for (int i = from; i < to; ++i)
        paintChunk(painter, m_placements[i], page);
    if (m_pageFooterItem >= 0) {
        Placement footer;
        footer.item = m_pageFooterItem;
        // The footer sits at the body bottom. With body 720 and footer 20 its top is 700, which is
        // the Paginator's m_limit, so content never reaches it.
        footer.top = float(m_def.page.body().height() - m_items[m_pageFooterItem].height);
        paintChunk(painter, footer, page);
    }
    painter.restore();
}

// Lays each page's placements onto a paged device. Progress is asked before each page; a false
// answer ends the painter and returns false.
bool ReportEngine::paint(QPagedPaintDevice &device, const ReportProgress &progress) const
{
    device.setPageLayout(pageLayout());
    QPainter painter;
    if (!painter.begin(&device))
        throw EQvError(QStringLiteral("The report could not be started on its output."));
    // Band coordinates are points, so the painter is scaled from 72 per inch to the device's
    // logical resolution. At 1200 dpi one point is about 16.67 device units.
    const qreal sx = device.logicalDpiX() / 72.0;
    const qreal sy = device.logicalDpiY() / 72.0;
    for (int page = 0; page < pageCount(); ++page) {
        if (progress && !progress(page, pageCount())) {
            painter.end();
            return false;
        }
        // The device already has its first page, so newPage is called only before the later ones.
        if (page > 0 && !device.newPage())
            throw EQvError(QStringLiteral("The report could not start a new page on its output."));
        painter.save();
        painter.scale(sx, sy);
        paintPage(painter, page);
        painter.restore();
    }
    painter.end();
    // A last progress call reports completion, and its answer is the result.
    return !progress || progress(pageCount(), pageCount());
}

// Lists the same placements paintPage draws, as band names and geometry, without painting.
QList<ReportEngine::PlacedBand> ReportEngine::placedBands(int page) const
{
    QList<PlacedBand> bands;
    if (page < 0 || page >= pageCount())
        return bands;
    const int from = m_pageStarts[page];
    const int to = page + 1 < pageCount() ? m_pageStarts[page + 1] : int(m_placements.size());
    for (int i = from; i < to; ++i) {
        const Placement &p = m_placements[i];
        const Item &item = m_items[p.item];
        PlacedBand band;
        band.band = m_bands[item.band].band->name;
        band.row = item.row;
        band.subRow = item.subRow;
        band.top = p.top;
        band.height = chunkHeight(p);
        band.lineFrom = p.lineFrom;
        band.lineTo = p.lineTo;
        band.lineCount = item.lines;
        bands.append(band);
    }
    // The footer entry sets only its name, height and top at the body bottom.
    if (m_pageFooterItem >= 0) {
        PlacedBand footer;
        footer.band = m_def.pageFooter.name;
        footer.height = m_items[m_pageFooterItem].height;
        footer.top = m_def.page.body().height() - footer.height;
        bands.append(footer);
    }
    return bands;
}
