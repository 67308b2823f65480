#pragma once

#include <QString>

#include <functional>
#include <memory>

class LogGridView;
class TQvCustomMSQuery;

// Which rows expand and how the detail query finds its rows: the row's
// marker field allows it, the key field's value goes into the parameter.
struct DetailLink
{
    QString markerField = QStringLiteral("hasInmates");
    QString keyField = QStringLiteral("JAILLOGNO");
    QString paramName = QStringLiteral("JAILLOGNO");
};

// Expands a row of a log grid into its detail rows (the inmates linked to an
// entry, the entries of a watch): the detail query opens for the row's key
// and closes on collapse. Rows whose marker is null or "0" do not expand.
// Failures are shown with the handler's tag.
class LinkedInmatesExpander
{
public:
    using Hook = std::function<void()>;

    LinkedInmatesExpander(LogGridView &grid, LogGridView &detailGrid,
                          TQvCustomMSQuery &detailQuery, QString expandTag,
                          QString collapseTag, DetailLink link = {});

    bool BeforeExpand(int row);
    void AfterCollapse();

    // Run after the detail query opened, and after it closed.
    void setAfterExpand(Hook hook) { m_afterExpand = std::move(hook); }
    void setAfterCollapse(Hook hook) { m_afterCollapse = std::move(hook); }

private:
    LogGridView &m_grid;
    TQvCustomMSQuery &m_detailQuery;
    QString m_expandTag;
    QString m_collapseTag;
    DetailLink m_link;
    Hook m_afterExpand;
    Hook m_afterCollapse;
};

// The expanders of the activity and supervisor grids; failures carry their
// own handler names.
std::unique_ptr<LinkedInmatesExpander> ExpandActivityLinks(LogGridView &grid,
                                                           LogGridView &detail,
                                                           TQvCustomMSQuery &qryJailLogRef);
std::unique_ptr<LinkedInmatesExpander> ExpandSupervisorLinks(
    LogGridView &grid, LogGridView &detail, TQvCustomMSQuery &qrySupervisorLinkedInmates);
// A watch of the watch list into its entries (hasLogs, UniqueKey -> WatchLogFKey).
std::unique_ptr<LinkedInmatesExpander> ExpandWatchEntries(LogGridView &grid,
                                                          LogGridView &detail,
                                                          TQvCustomMSQuery &qryJailWatchRef);
