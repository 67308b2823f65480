#include "gridpresentation.h"

#include "core/ui/userinteraction.h"

#include <QApplication>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>

namespace {

QString codeColorTag(TCodeColorGrid grid)
{
    return grid == TCodeColorGrid::JailWatchRef
               ? QStringLiteral(" Procedure: TfrmJailLog.grdJailWatchRefCalcCellColors")
               : QStringLiteral(" Procedure: TfrmJailLog.grdJailLogCalcCellColors");
}

QList<GridColumn> entryColumns()
{
    return {
        {"DATE", 13, "Date", "Entry"},
        {"TIME", 10, "Time", "Entry"},
        {"OCCURRENCEDATETIME", 22, "Date/Time", "Occurrence"},
    };
}

// The fixed colours; the values are RGB.
const QHash<QString, QRgb> &namedColors()
{
    static const QHash<QString, QRgb> colors{
        {"BLACK", 0x000000},      {"MAROON", 0x800000}, {"GREEN", 0x008000},
        {"OLIVE", 0x808000},      {"NAVY", 0x000080},   {"PURPLE", 0x800080},
        {"TEAL", 0x008080},       {"GRAY", 0x808080},   {"SILVER", 0xC0C0C0},
        {"RED", 0xFF0000},        {"LIME", 0x00FF00},   {"YELLOW", 0xFFFF00},
        {"BLUE", 0x0000FF},       {"FUCHSIA", 0xFF00FF}, {"AQUA", 0x00FFFF},
        {"WHITE", 0xFFFFFF},      {"MONEYGREEN", 0xC0DCC0}, {"SKYBLUE", 0xA6CAF0},
        {"CREAM", 0xFFFBF0},      {"MEDGRAY", 0xA4A0A0}, {"LTGRAY", 0xC0C0C0},
        {"DKGRAY", 0x808080},
    };
    return colors;
}

// Windows system colours, taken from the palette in force.
std::optional<QColor> systemColor(const QString &upperName)
{
    static const QHash<QString, std::pair<QPalette::ColorGroup, QPalette::ColorRole>> roles{
        {"BTNFACE", {QPalette::Active, QPalette::Button}},
        {"3DFACE", {QPalette::Active, QPalette::Button}},
        {"BTNTEXT", {QPalette::Active, QPalette::ButtonText}},
        {"BTNSHADOW", {QPalette::Active, QPalette::Dark}},
        {"3DDKSHADOW", {QPalette::Active, QPalette::Shadow}},
        {"BTNHIGHLIGHT", {QPalette::Active, QPalette::Light}},
        {"3DLIGHT", {QPalette::Active, QPalette::Midlight}},
        {"WINDOW", {QPalette::Active, QPalette::Base}},
        {"WINDOWTEXT", {QPalette::Active, QPalette::Text}},
        {"WINDOWFRAME", {QPalette::Active, QPalette::Shadow}},
        {"HIGHLIGHT", {QPalette::Active, QPalette::Highlight}},
        {"HIGHLIGHTTEXT", {QPalette::Active, QPalette::HighlightedText}},
        {"GRAYTEXT", {QPalette::Disabled, QPalette::Text}},
        {"INFOBK", {QPalette::Active, QPalette::ToolTipBase}},
        {"INFOTEXT", {QPalette::Active, QPalette::ToolTipText}},
        {"MENU", {QPalette::Active, QPalette::Window}},
        {"MENUTEXT", {QPalette::Active, QPalette::WindowText}},
        {"SCROLLBAR", {QPalette::Active, QPalette::Mid}},
        {"BACKGROUND", {QPalette::Active, QPalette::Window}},
        {"APPWORKSPACE", {QPalette::Active, QPalette::Mid}},
        {"ACTIVECAPTION", {QPalette::Active, QPalette::Highlight}},
        {"INACTIVECAPTION", {QPalette::Inactive, QPalette::Mid}},
        {"CAPTIONTEXT", {QPalette::Active, QPalette::HighlightedText}},
        {"INACTIVECAPTIONTEXT", {QPalette::Inactive, QPalette::Text}},
    };
    const auto it = roles.find(upperName);
    if (it == roles.end())
        return std::nullopt;
    return QApplication::palette().color(it->first, it->second);
}

std::optional<QColor> numericColor(const QString &text)
{
    bool ok = false;
    const qint64 value = text.startsWith('$') ? text.mid(1).toLongLong(&ok, 16)
                                              : text.toLongLong(&ok, 10);
    // Only plain and palette-relative values; system colour indexes are named.
    if (!ok || value < 0 || value > 0xFFFFFFFFLL)
        return std::nullopt;
    const quint32 bgr = quint32(value);
    if ((bgr >> 24) != 0x00 && (bgr >> 24) != 0x02)
        return std::nullopt;
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

} // namespace

QList<GridColumn> JailLogGridColumns()
{
    QList<GridColumn> columns{
        {"hasInmates", 2, {}, {}},
        {"CodeColor", 2, {}, {}},
        {"priorityLight", 6, "Priority", {}},
    };
    columns << entryColumns();
    columns << QList<GridColumn>{
        {"RUNNINGCOUNT", 15, "Running Head Count", {}},
        {"LOGCODE", 15, "Log Code", {}},
        {"CODEDESC", 40, "Code Description", {}},
        {"OFFICER", 30, "Officer Name", {}},
        {"PERNO", 20, "Personnel No", {}},
        {"JAILLOGNO", 20, "Jail Log No", {}},
    };
    return columns;
}

QList<GridColumn> WatchLogGridColumns()
{
    return {
        {"hasLogs", 2, {}, {}},
        {"NextEntry", 10, "Next Entry", {}},
        {"LName", 20, "Last Name", {}},
        {"FName", 20, "First Name", {}},
        {"MName", 20, "Middle Name", {}},
        {"CellNo", 20, "Current Cell No", {}},
        {"Description", 30, "Watch Type", {}},
        {"BookNo", 20, "Book No", {}},
        {"TVRAID", 20, "MNI No", {}},
    };
}

QList<GridColumn> JailWatchRefGridColumns()
{
    QList<GridColumn> columns{
        {"CodeColor", 2, {}, {}},
        {"priorityLight", 6, "Priority", {}},
    };
    columns << entryColumns();
    columns << QList<GridColumn>{
        {"LOGCODE", 15, "Log Code", {}},
        {"CODEDESC", 40, "Code Description", {}},
        {"Description", 40, "Condition/Attitude", {}},
        {"CellNo", 20, "Cell No", {}},
        {"RUNNINGCOUNT", 15, "Running Head Count", {}},
        {"OFFICER", 30, "Officer Name", {}},
        {"PERNO", 20, "Personnel No", {}},
        {"JAILLOGNO", 20, "Jail Log No", {}},
    };
    return columns;
}

QList<GridColumn> LinkedInmateGridColumns()
{
    return {
        {"LNAME", 20, "Last Name", {}},
        {"FNAME", 20, "First Name", {}},
        {"MNAME", 20, "Middle Name", {}},
        {"Title", 5, "Title", {}},
        {"CELLNO", 24, "Cell Assigment", {}},
        {"DOB", 12, "DOB", {}},
        {"Race", 4, "Race", {}},
        {"Sex", 3, "Sex", {}},
        {"BOOKNO", 17, "Book No.", {}},
        {"MNINO", 17, "MNI No.", {}},
    };
}

std::optional<QColor> ColorFromName(const QString &name)
{
    const QString text = name.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    if (text.startsWith('$') || text.front().isDigit() || text.front() == '-')
        return numericColor(text);
    QString upper = text.toUpper();
    if (upper.startsWith("CL"))
        upper = upper.mid(2);
    if (upper == "NONE" || upper == "DEFAULT")
        return QColor();
    const auto it = namedColors().find(upper);
    if (it != namedColors().end())
        return QColor(*it);
    return systemColor(upper);
}

QColor CodeColorResolver::colorFor(const QString &logCode, TCodeColorGrid grid)
{
    const QString code = logCode.trimmed();
    if (code.isEmpty() || !m_lookup)
        return {};
    try {
        const QString name = m_lookup(code).trimmed();
        if (name.isEmpty())
            return {};
        if (const auto color = ColorFromName(name))
            return *color;
        // Once per name in each grid, so the error names every grid painting it.
        const QString reported = QString::number(int(grid)) + QLatin1Char(' ') + name;
        if (!m_reported.contains(reported)) {
            m_reported.insert(reported);
            userInteraction().error("'cl" + name + "' is not a valid colour name."
                                    + codeColorTag(grid));
        }
    } catch (const std::exception &e) {
        userInteraction().error(QString::fromUtf8(e.what()) + codeColorTag(grid));
    }
    return {};
}

bool ShowsPriorityMark(const QVariant &priorityLight)
{
    bool ok = false;
    const int index = priorityLight.toInt(&ok);
    return !priorityLight.isNull() && ok && index == 0;
}

QPixmap PriorityMarkImage()
{
    QPixmap image(16, 16);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor redOrange(0xFF, 0x45, 0x00);
    p.setPen(Qt::NoPen);
    p.setBrush(redOrange);
    p.drawRoundedRect(QRectF(6.5, 1, 3, 9.5), 1.2, 1.2);
    p.drawEllipse(QRectF(6.3, 12, 3.4, 3.4));
    return image;
}

bool WatchCheckDue(const QVariant &nextEntry)
{
    return nextEntry.toInt() <= 0;
}

bool CanExpand(const QVariant &marker)
{
    return !marker.isNull() && marker.toString().trimmed() != "0"
           && !marker.toString().trimmed().isEmpty();
}

std::optional<QString> JuvenileMaskText(bool mayViewJuveniles, bool juvenile,
                                        const QString &fieldName)
{
    if (mayViewJuveniles || !juvenile)
        return std::nullopt;
    if (fieldName.toUpper() == "AGE")
        return QString();
    return QStringLiteral("[JUVENILE]");
}

QPixmap SortArrowImage(bool descending)
{
    QPixmap image(16, 16);
    image.fill(Qt::transparent);
    QPainter p(&image);
    const QColor grey(128, 128, 128);
    // Seven pixels at the base, four rows high, centred on the eighth column.
    for (int row = 0; row < 4; ++row) {
        const int half = 3 - row;
        const int y = descending ? 6 + row : 9 - row;
        p.fillRect(QRect(7 - half, y, 2 * half + 1, 1), grey);
    }
    return image;
}
