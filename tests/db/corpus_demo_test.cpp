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
#include "support/engine.h"
#include "support/pgsession.h"
#include "support/tempinstallation.h"


#include <gtest/gtest.h>

#include <QRegularExpression>

#include <sqlite3.h>

namespace {

const QDateTime kNow(QDate(2026, 12, 16), QTime(14, 5));

// What a statement found, as the program reads it: the number of rows (or of
// rows changed) and the rows' values, sorted.
struct Found
{
    int rows = 0;
    QStringList values;
};

QString readAs(const QVariant &v)
{
    if (v.isNull())
        return QStringLiteral("<null>");
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    case QMetaType::Double:
        return QString::number(v.toDouble(), 'g', 12);
    default:
        return v.toString();
    }
}

// What differs between the engines by design: where the installation's
// connections lead, and the password hashes (argon2id in the file; on the
// server bcrypt, kept where no workstation reads them).
QString comparable(const QString &field, const QVariant &v)
{
    static const QRegularExpression connection(QStringLiteral("^Driver=.*;Initial Catalog="));
    if (field.compare(QLatin1String("EncryptedPassword"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("<hash>");
    return readAs(v).replace(connection, QStringLiteral("<connection>;Initial Catalog="));
}

// The demo jail on one engine, and the corpus run through the program's
// connection layer on it.
class DemoRun
{
public:
    explicit DemoRun(Engine engine) : m_engine(engine)
    {
        jl::admin::DemoOptions options;
        options.now = kNow;
        const auto paths = install.copyDemo(options, engine);
        config = TQvConfigInfo::forSettingsFile(paths.settingsFile);
        db.setQvConfigInfo(config.get());
        db.setProgramName("JAIL");
        db.setServerClock([] { return kNow; });
        db.open();
        values = sampleValues();
    }

    QHash<QString, Found> runCorpus(const QList<CorpusStatement> &corpus)
    {
        QHash<QString, Found> found;
        for (const CorpusStatement &entry : corpus) {
            SCOPED_TRACE(entry.name.toStdString());
            installPlaceholders(entry);
            auto q = db.CreateDataSet();
            q->setSQLText(entry.tsql);
            for (TParam &p : q->params())
                p.setValue(values.value(p.name()));
            // Each statement sees the demo jail as generated, unless later ones need it.
            if (!entry.execute)
                db.startTransaction();
            try {
                q->open();
                Found f;
                f.rows = q->fieldCount() ? q->recordCount() : q->rowsAffected();
                for (q->first(); q->fieldCount() && !q->eof(); q->next()) {
                    QStringList row;
                    for (int i = 0; i < q->fieldCount(); ++i)
                        row << comparable(q->fields(i).fieldName(), q->fields(i).value());
                    f.values << row.join(QLatin1Char('|'));
                }
                f.values.sort();
                found.insert(entry.name, f);
            } catch (const EQvError &e) {
                ADD_FAILURE() << e.message().toStdString();
            }
            q->close();
            db.rollback();
        }
        return found;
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

    // Server functions of modules that install them later answer null.
    void installPlaceholders(const CorpusStatement &entry)
    {
        if (entry.functions.isEmpty())
            return;
        if (m_engine == Engine::Sqlite) {
            installPlaceholderFunctions(dynamic_cast<SqliteBackend &>(db.backend()).handle(),
                                        entry);
            return;
        }
        // The installation has the server's own code; only what it lacks stands in.
        PgSession session(install.serverConninfo());
        for (const auto &fn : entry.functions) {
            if (!session.query(QStringLiteral("SELECT 1 FROM pg_proc p JOIN pg_namespace n ON "
                                              "n.oid = p.pronamespace WHERE n.nspname = "
                                              "'jaillog' AND p.proname = $1"),
                               {fn.first.toLower()}).isEmpty())
                continue;
            session.exec(QStringLiteral("CREATE OR REPLACE FUNCTION %1(%2) RETURNS text "
                                        "LANGUAGE sql AS 'SELECT NULL::text'")
                             .arg(fn.first.toLower(),
                                  QStringList(fn.second, QStringLiteral("text")).join(", ")));
        }
    }

    TempInstallation install;
    Engine m_engine;
    std::unique_ptr<TQvConfigInfo> config;
    TQvSQLDatabase db;
    QHash<QString, QVariant> values;
};

class CorpusOnDemo : public ::testing::TestWithParam<Engine> {};

INSTANTIATE_TEST_SUITE_P(Engines, CorpusOnDemo, bothEngines(), EngineName());

TEST_P(CorpusOnDemo, EveryStatementRunsAndTheLogViewsFindRows)
{
    const QList<CorpusStatement> corpus = loadCorpus();
    ASSERT_GT(corpus.size(), 60);
    DemoRun run(GetParam());
    const QHash<QString, Found> found = run.runCorpus(corpus);
    QHash<QString, int> rows;
    for (auto it = found.begin(); it != found.end(); ++it)
        rows.insert(it.key(), it->rows);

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

// The server finds what the embedded file finds: the same rows with the same
// values as the program reads them, statement by statement.
TEST(CorpusOnSqliteAndPostgres, TheServerFindsTheRowsTheEmbeddedFileFinds)
{
    const QList<CorpusStatement> corpus = loadCorpus();
    ASSERT_GT(corpus.size(), 60);
    const QHash<QString, Found> embedded = DemoRun(Engine::Sqlite).runCorpus(corpus);
    const QHash<QString, Found> server = DemoRun(Engine::Postgres).runCorpus(corpus);
    for (const CorpusStatement &entry : corpus) {
        SCOPED_TRACE(entry.name.toStdString());
        const Found &a = embedded[entry.name];
        const Found &b = server[entry.name];
        EXPECT_EQ(b.rows, a.rows);
        // In the file, a stand-in answers for the function of a later module.
        if (a.values == b.values || !entry.functions.isEmpty())
            continue;
        for (qsizetype i = 0; i < qMax(a.values.size(), b.values.size()); ++i) {
            if (a.values.value(i) != b.values.value(i)) {
                ADD_FAILURE() << "first differing row\n  embedded: "
                              << a.values.value(i).toStdString()
                              << "\n  server:   " << b.values.value(i).toStdString();
                break;
            }
        }
    }
}

} // namespace
