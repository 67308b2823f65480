#include "linkedinmates.h"

#include "gridpresentation.h"
#include "loggridmodel.h"
#include "loggridview.h"

#include "core/ui/userinteraction.h"
#include "db/dataset/qvmsquery.h"
#include "db/routines/datasetroutines.h"

#include <QApplication>

LinkedInmatesExpander::LinkedInmatesExpander(LogGridView &grid, LogGridView &detailGrid,
                                             TQvCustomMSQuery &detailQuery, QString expandTag,
                                             QString collapseTag, DetailLink link)
    : m_grid(grid)
    , m_detailQuery(detailQuery)
    , m_expandTag(std::move(expandTag))
    , m_collapseTag(std::move(collapseTag))
    , m_link(std::move(link))
{
    grid.setDetailGrid(
        &detailGrid, [this](int row) { return BeforeExpand(row); },
        [this](int) { AfterCollapse(); });
}

bool LinkedInmatesExpander::BeforeExpand(int row)
{
    try {
        LogGridModel *model = m_grid.gridModel();
        if (!model || !CanExpand(model->rowValue(row, m_link.markerField)))
            return false;
        OpenWithParams({&m_detailQuery}, m_link.paramName,
                       model->rowValue(row, m_link.keyField));
        if (m_afterExpand)
            m_afterExpand();
        return true;
    } catch (const std::exception &e) {
        userInteraction().error(QString::fromUtf8(e.what()) + m_expandTag);
        return false;
    }
}

void LinkedInmatesExpander::AfterCollapse()
{
    try {
        m_detailQuery.close();
        if (m_afterCollapse)
            m_afterCollapse();
    } catch (const std::exception &e) {
        userInteraction().error(QString::fromUtf8(e.what()) + m_collapseTag);
    }
}

std::unique_ptr<LinkedInmatesExpander> ExpandActivityLinks(LogGridView &grid,
                                                           LogGridView &detail,
                                                           TQvCustomMSQuery &qryJailLogRef)
{
    return std::make_unique<LinkedInmatesExpander>(
        grid, detail, qryJailLogRef,
        " Procedure: TfrmJailLog.wwExpandLinkedInmatesBeforeExpand",
        " Procedure: TfrmJailLog.wwExpandLinkedInmatesAfterCollapse");
}

std::unique_ptr<LinkedInmatesExpander> ExpandSupervisorLinks(
    LogGridView &grid, LogGridView &detail, TQvCustomMSQuery &qrySupervisorLinkedInmates)
{
    return std::make_unique<LinkedInmatesExpander>(
        grid, detail, qrySupervisorLinkedInmates,
        " Procedure: TfrmJailLog.wwebSupervisorLogInmatesBeforeExpand",
        " Procedure: TfrmJailLog.wwebSupervisorLogInmatesAfterCollapse");
}

std::unique_ptr<LinkedInmatesExpander> ExpandWatchEntries(LogGridView &grid,
                                                          LogGridView &detail,
                                                          TQvCustomMSQuery &qryJailWatchRef)
{
    return std::make_unique<LinkedInmatesExpander>(
        grid, detail, qryJailWatchRef,
        " Procedure: TfrmJailLog.wwExpandWatchInmatesBeforeExpand",
        " Procedure: TfrmJailLog.wwExpandWatchInmatesAfterCollapse",
        DetailLink{"hasLogs", "UniqueKey", "WatchLogFKey"});
}
