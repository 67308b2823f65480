#pragma once

#include "core/errorreport/errorreporter.h"

#include <QList>

// Answers the report dialog as told and remembers what it was shown.
class FakePresenter : public jl::errorreport::ReportPresenter
{
public:
    Choice present(const jl::errorreport::ErrorReport &report, int errorCount) override
    {
        shown << report;
        counts << errorCount;
        return answer;
    }
    QByteArray screenshot() override { return picture; }

    Choice answer;
    QByteArray picture;
    QList<jl::errorreport::ErrorReport> shown;
    QList<int> counts;
};

// Keeps what would have been sent.
class RecordingTransport : public jl::errorreport::ReportTransport
{
public:
    jl::errorreport::SendResult send(const jl::errorreport::ReportDestination &destination,
                                     const jl::errorreport::OutgoingReport &report) override
    {
        destinations << destination;
        reports << report;
        return {true, {}};
    }

    QList<jl::errorreport::ReportDestination> destinations;
    QList<jl::errorreport::OutgoingReport> reports;
};
