#pragma once

// A demo jail opened through the program's connection layer, for the search
// tests that run their statements.

#include "db/connection/qvsqldatabase.h"
#include "db/dataset/qvmsquery.h"
#include "db/settings/qvconfiginfo.h"
#include "support/tempinstallation.h"

#include <gtest/gtest.h>

#include <memory>

class SearchDemo : public ::testing::Test
{
protected:
    void SetUp() override
    {
        jl::admin::DemoOptions options;
        options.now = QDateTime(QDate(2026, 12, 16), QTime(14, 5));
        options.entries = 400;
        options.inmates = 60;
        options.watches = 3;
        const auto paths = install.copyDemo(options);
        config = TQvConfigInfo::forSettingsFile(paths.settingsFile);
        db.setQvConfigInfo(config.get());
        db.setProgramName("JAIL");
        db.setServerClock([] { return QDateTime(QDate(2026, 12, 16), QTime(14, 5)); });
        db.open();
    }

    QVariant first(const QString &tsql)
    {
        auto q = db.CreateDataSet();
        q->setSQLText(tsql);
        q->open();
        return q->isEmpty() ? QVariant() : q->fields(0).value();
    }

    TempInstallation install;
    std::unique_ptr<TQvConfigInfo> config;
    TQvSQLDatabase db;
};
