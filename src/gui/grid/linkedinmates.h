#pragma once

#include <QString>

#include <memory>

class LogGridView;
class TQvCustomMSQuery;

// Expands an entry of a log grid into the inmates linked to it: the detail
// query opens for the row's entry number and closes on collapse. Rows whose
// hasInmates is null or "0" do not expand. Failures are shown with the
// handler's tag.
class LinkedInmatesExpander
{
public:
    LinkedInmatesExpander(LogGridView &grid, LogGridView &detailGrid,
                          TQvCustomMSQuery &detailQuery, QString expandTag,
                          QString collapseTag);

    bool BeforeExpand(int row);
    void AfterCollapse();

private:
    LogGridView &m_grid;
    TQvCustomMSQuery &m_detailQuery;
    QString m_expandTag;
    QString m_collapseTag;
};

// The expanders of the activity and supervisor grids; failures carry their
// own handler names.
std::unique_ptr<LinkedInmatesExpander> ExpandActivityLinks(LogGridView &grid,
                                                           LogGridView &detail,
                                                           TQvCustomMSQuery &qryJailLogRef);
std::unique_ptr<LinkedInmatesExpander> ExpandSupervisorLinks(
    LogGridView &grid, LogGridView &detail, TQvCustomMSQuery &qrySupervisorLinkedInmates);
