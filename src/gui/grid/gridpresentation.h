#pragma once

#include <QColor>
#include <QList>
#include <QPixmap>
#include <QSet>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

// One column of a log grid: its field, width in characters, title and the
// group title shown above it (grids with two title lines).
struct GridColumn
{
    QString field;
    int width = 10;
    QString title;
    QString group;
};

// Column sets of the log grids.
QList<GridColumn> JailLogGridColumns();        // activity and supervisor grids
QList<GridColumn> WatchLogGridColumns();       // open watches
QList<GridColumn> JailWatchRefGridColumns();   // entries of an expanded watch
QList<GridColumn> LinkedInmateGridColumns();   // inmates linked to an entry

// A colour name of the log code table: a colour identifier with or without
// its "cl" prefix (any case), a system colour name, or a number ("$00BBGGRR"
// or decimal). nullopt when it names no colour; an invalid QColor for
// "clNone", which paints nothing.
std::optional<QColor> ColorFromName(const QString &name);

// The grid whose painting asks for a code colour: errors name its handler.
enum class TCodeColorGrid { JailLog, JailWatchRef };

// The background of a code colour cell, from the log code's colour name.
// A name that is no colour is reported once per name and grid through the
// interaction seam; painting goes on without a colour.
class CodeColorResolver
{
public:
    // Answers the COLOR of a log code, empty when the code is not found.
    using ColorNameLookup = std::function<QString(const QString &logCode)>;

    explicit CodeColorResolver(ColorNameLookup lookup = {}) : m_lookup(std::move(lookup)) {}
    void setLookup(ColorNameLookup lookup) { m_lookup = std::move(lookup); }

    // Invalid colour: paint normally.
    QColor colorFor(const QString &logCode, TCodeColorGrid grid = TCodeColorGrid::JailLog);

private:
    ColorNameLookup m_lookup;
    QSet<QString> m_reported;
};

// The priority column holds an image index: 0 is the priority mark.
bool ShowsPriorityMark(const QVariant &priorityLight);
// The grids' only image: a red-orange exclamation mark, 16 x 16.
QPixmap PriorityMarkImage();

// A watch whose NextEntry is 0 or less is due or overdue; a watch without
// entries shows 0.
bool WatchCheckDue(const QVariant &nextEntry);

// Whether the expand marker (hasInmates, hasLogs) allows expanding the row.
bool CanExpand(const QVariant &marker);

// The text a linked-inmate cell shows instead of its value, or nullopt when
// it is drawn normally. Only officers who may not view juveniles are masked.
std::optional<QString> JuvenileMaskText(bool mayViewJuveniles, bool juvenile,
                                        const QString &fieldName);

// The sort arrows of the column titles (grey triangles, 16 x 16).
QPixmap SortArrowImage(bool descending);
