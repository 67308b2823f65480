#pragma once

#include "core/reports/reportdefinition.h"

// The banded layout a run names: one of the twenty jail log layouts or the
// watch log. The definition keeps its own copy of the run's rows. Throws
// "Report not defined." for a name it does not know.
ReportDefinition logReportDefinition(const LogReportRun &run);

// Every layout name logReportDefinition knows.
QStringList logReportLayoutNames();

// The title a layout prints when the run gives none.
QString logReportOwnTitle(const QString &layout);
