// Every statement the program runs executes through the program's own
// connection layer on a demo jail, and the log views find its rows.

#include "db/backends/sqlite/sqlitebackend.h"
#include "db/connection/databasebackend.h"
#include "db/connection/qvsqldatabase.h"
#include "db/dataset/qvmsquery.h"
#include "db/errors.h"
#include "db/settings/qvconfiginfo.h"
#include "db/uniqueid.h"
#include "support/corpus.h"
#include "support/tempinstallation.h"


#include <gtest/gtest.h>

#include <sqlite3.h>

namespace {

const QDateTime kNow(QDate(2026, 12, 16), QTime(14, 5));

class CorpusOnDemo : public ::testing::Test
{
protected:
    void SetUp() override
    {
        jl::admin::DemoOptions options;
        options.now = kNow;
        const auto paths = install.copyDemo(options);
        config = TQvConfigInfo::forSettingsFile(paths.settingsFile);
        db.setQvConfigInfo(config.get());
        db.setProgramName("JAIL");
        db.setServerClock([] { return kNow; });
        db.open();
        values = sampleValues();
    }

    QVariant first(const QString &tsql)
    {
        auto q = db.CreateDataSet();
        q->setSQLText(tsql);
        q->open();
        return q->isEmpty() ? QVariant() : q->fields(0).value();
    }

    // Parameter values the demo jail has rows for.
    QHash<QString, QVariant> sampleValues()
    {
        const QString entry = first("SELECT TOP 1 x.JAILOGNO FROM JL_JB_XREF x "
                                    "JOIN JBLOG l ON l.JAILLOGNO = x.JAILOGNO "
                                    "WHERE l.WatchLogFKey = '' ORDER BY x.JAILOGNO").toString();
        const QString facility = first("SELECT TOP 1 FACICODE FROM JBLOG WHERE JAILLOGNO = '"
                                       + entry + "'").toString();
        const QString dorm = first("SELECT TOP 1 DOORMSCODE FROM JBLOG WHERE JAILLOGNO = '"
                                   + entry + "'").toString();
        const QString user = first("SELECT TOP 1 UserName FROM Users ORDER BY UserName")
                                 .toString();
        QHash<QString, QVariant> v = {
            {"FACICODE", facility}, {"FACILITYID", facility},
            {"DORMCODE", dorm}, {"DOORMSCODE", dorm},
            {"lowDormsCode", ""}, {"highDormsCode", "ZZZZ"},
            {"JAILOGNO", entry}, {"JAILLOGNO", entry}, {"JailLogNo", entry},
            {"BOOKNO", first("SELECT TOP 1 BOOKNO FROM JL_JB_XREF WHERE JAILOGNO = '" + entry
                             + "'")},
            {"MNINO", first("SELECT TOP 1 MNINO FROM JL_JB_XREF WHERE JAILOGNO = '" + entry
                            + "'")},
            {"WatchLogFKey", first("SELECT TOP 1 WatchLogFKey FROM JBLOG WHERE WatchLogFKey <> ''"
                                   " ORDER BY EntryDateTime DESC")},
            {"UserName", user}, {"WindowsUserName", user},
            {"PerNo", first("SELECT PerNo FROM Users WHERE UserName = '" + user + "'")},
            {"VariableGroup", "JailLog"}, {"VariableId", "CorpusProbe"},
            {"VariableValue", "1440"},
            {"Suite", "JAIL"}, {"Module", "JAILLOG"}, {"Section", "RUN"},
            {"Field", "UserName"}, {"ProgramName", "JAIL"}, {"Password", "secret"},
            {"UNIQUEKEY", NewUniqueKey()},
        };
        const QVariant agency = first("SELECT TOP 1 ORG_ABBREV FROM CFGAGNCY WHERE [PRIMARY] = 1");
        for (const char *name : {"AgencyAbbrev", "OrgAbbrev", "AGCY_ABBREVIATION", "CurrentAgency"})
            v.insert(name, agency);
        return v;
    }

    TempInstallation install;
    std::unique_ptr<TQvConfigInfo> config;
    TQvSQLDatabase db;
    QHash<QString, QVariant> values;
};

TEST_F(CorpusOnDemo, EveryStatementRunsAndTheLogViewsFindRows)
{
    const QList<CorpusStatement> corpus = loadCorpus();
    ASSERT_GT(corpus.size(), 60);
    sqlite3 *handle = dynamic_cast<SqliteBackend &>(db.backend()).handle();

    QHash<QString, int> rows;
    for (const CorpusStatement &entry : corpus) {
        SCOPED_TRACE(entry.name.toStdString());
        installPlaceholderFunctions(handle, entry);
        auto q = db.CreateDataSet();
        q->setSQLText(entry.tsql);
        for (TParam &p : q->params())
            p.setValue(values.value(p.name()));
        // Each statement sees the demo jail as generated, unless later ones need it.
        if (!entry.execute)
            db.startTransaction();
        try {
            q->open();
            rows.insert(entry.name, q->fieldCount() ? q->recordCount() : q->rowsAffected());
        } catch (const EQvError &e) {
            ADD_FAILURE() << e.message().toStdString();
        }
        q->close();
        db.rollback();
    }

    // Statements the demo jail must answer with rows.
    for (const char *name : {
             "jail log: activity view, 24 hours, through the search frame without search fields",
             "jail log: supervisor view, 48 hours, opened directly",
             "jail log: open watches of the dorm",
             "jail log: inmates linked to an entry",
             "jail log: the entry being created or edited",
             "jail log: every booked inmate with facility and dorm",
             "jail configuration: facilities",
             "jail configuration: log codes",
             "reports: entries by date of one dorm, entry basis",
             "access lookups: access level",
         }) {
        EXPECT_GT(rows.value(name), 0) << name;
    }
}

} // namespace
