// Every statement of the corpus, translated and run on the demo jail, reads the
// rows recorded in corpus/results.txt: a change to the translation may change
// the statement text, never what it finds.
//
// To record the digests again (only when the demo jail or the corpus changed):
//   JL_RECORD_CORPUS_RESULTS=1 jl_db_tests --gtest_filter='DialectResults.*'

#include "db/dialect/sqlitedialect.h"
#include "db/dialect/sqltext.h"
#include "db/errors.h"
#include "support/corpus.h"
#include "support/tempinstallation.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTextStream>

#include <sqlite3.h>

#include <algorithm>
#include <map>

namespace {

const QDateTime kNow(QDate(2026, 12, 16), QTime(14, 5));

QString resultsFile()
{
    return QFileInfo(corpusFile()).dir().filePath(QStringLiteral("results.txt"));
}

// What a statement found: row count (or rows changed) and a hash of the rows
// read as text, in order where the statement orders them, sorted otherwise.
struct Digest
{
    qint64 rows = 0;
    QString hash;
    QString error;

    QString line() const
    {
        return error.isEmpty() ? QStringLiteral("%1 %2").arg(rows).arg(hash)
                               : QStringLiteral("error");
    }
};

class Database
{
public:
    Database(const QString &file, const QString &folder)
        : m_folder(folder)
    {
        sqlite3_open_v2(file.toUtf8().constData(), &m_handle, SQLITE_OPEN_READWRITE, nullptr);
        registerSqliteFunctions(m_handle, &m_clock);
    }
    ~Database() { sqlite3_close_v2(m_handle); }
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    sqlite3 *handle() const { return m_handle; }

    void exec(const char *sql) { sqlite3_exec(m_handle, sql, nullptr, nullptr, nullptr); }

    // The first column of the first row of plain engine text.
    QString first(const QString &sql)
    {
        QStringList rows;
        run(sql, {}, &rows);
        return rows.isEmpty() ? QString() : rows.first().section(QLatin1Char('\x1f'), 0, 0);
    }

    // Runs engine text with the named values bound; every row as one line of text.
    QString run(const QString &sql, const QHash<QString, QString> &values, QStringList *rows)
    {
        const QByteArray utf8 = sql.toUtf8();
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(m_handle, utf8.constData(), int(utf8.size()), &stmt, nullptr)
            != SQLITE_OK)
            return QString::fromUtf8(sqlite3_errmsg(m_handle));
        for (int i = 1; i <= sqlite3_bind_parameter_count(stmt); ++i) {
            const QString name = QString::fromUtf8(sqlite3_bind_parameter_name(stmt, i)).mid(1);
            QString value;
            for (auto it = values.begin(); it != values.end(); ++it) {
                if (it.key().compare(name, Qt::CaseInsensitive) == 0)
                    value = it.value();
            }
            const QByteArray text = value.toUtf8();
            sqlite3_bind_text(stmt, i, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        }
        int step = SQLITE_ROW;
        while ((step = sqlite3_step(stmt)) == SQLITE_ROW) {
            QStringList columns;
            for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
                if (sqlite3_column_type(stmt, c) == SQLITE_NULL)
                    columns << QStringLiteral("<null>");
                else
                    columns << QString::fromUtf8(
                        reinterpret_cast<const char *>(sqlite3_column_text(stmt, c)));
            }
            // The installation's own folder stands in some values (ConnectLib).
            *rows << columns.join(QLatin1Char('\x1f')).replace(m_folder,
                                                               QStringLiteral("<folder>"));
        }
        const bool query = sqlite3_column_count(stmt) > 0;
        sqlite3_finalize(stmt);
        if (step != SQLITE_DONE)
            return QString::fromUtf8(sqlite3_errmsg(m_handle));
        if (!query)
            *rows << QStringLiteral("changed %1").arg(sqlite3_changes(m_handle));
        return {};
    }

private:
    QString m_folder;
    ServerClock m_clock = [] { return kNow; };
    sqlite3 *m_handle = nullptr;
};

Digest digestOf(const CorpusStatement &entry, Database &db,
                const QHash<QString, QString> &values)
{
    Digest digest;
    QStringList statements;
    try {
        statements = SqliteDialect().translateBatch(entry.tsql);
    } catch (const ETranslationError &e) {
        digest.error = e.message();
        return digest;
    }
    QStringList rows;
    for (const QString &sql : statements) {
        QStringList found;
        const QString error = db.run(sql, values, &found);
        if (!error.isEmpty()) {
            digest.error = error + QStringLiteral("\n  in: ") + sql;
            return digest;
        }
        rows += found;
    }
    if (jl::sql::orderByClause(entry.tsql).isEmpty())
        std::sort(rows.begin(), rows.end());
    digest.rows = rows.size();
    digest.hash = QString::fromLatin1(
        QCryptographicHash::hash(rows.join(QLatin1Char('\n')).toUtf8(),
                                 QCryptographicHash::Sha1)
            .toHex()
            .left(16));
    return digest;
}

// Parameter values the demo jail has rows for.
QHash<QString, QString> sampleValues(Database &db)
{
    const QString entry = db.first(
        "SELECT x.JAILOGNO FROM JL_JB_XREF x JOIN JBLOG l ON l.JAILLOGNO = x.JAILOGNO "
        "WHERE l.WatchLogFKey = '' ORDER BY x.JAILOGNO LIMIT 1");
    const QString facility = db.first("SELECT FACICODE FROM JBLOG WHERE JAILLOGNO = '" + entry
                                      + "'");
    const QString dorm = db.first("SELECT DOORMSCODE FROM JBLOG WHERE JAILLOGNO = '" + entry
                                  + "'");
    const QString user = db.first("SELECT UserName FROM Users ORDER BY UserName LIMIT 1");
    QHash<QString, QString> v = {
        {"FACICODE", facility}, {"FACILITYID", facility},
        {"DORMCODE", dorm}, {"DOORMSCODE", dorm},
        {"lowDormsCode", ""}, {"highDormsCode", "ZZZZ"},
        {"JAILOGNO", entry}, {"JAILLOGNO", entry},
        {"BOOKNO", db.first("SELECT BOOKNO FROM JL_JB_XREF WHERE JAILOGNO = '" + entry
                            + "' LIMIT 1")},
        {"MNINO", db.first("SELECT MNINO FROM JL_JB_XREF WHERE JAILOGNO = '" + entry
                           + "' LIMIT 1")},
        {"WatchLogFKey", db.first("SELECT WatchLogFKey FROM JBLOG WHERE WatchLogFKey <> ''"
                                  " ORDER BY EntryDateTime DESC LIMIT 1")},
        {"UserName", user}, {"WindowsUserName", user},
        {"PerNo", db.first("SELECT PerNo FROM Users WHERE UserName = '" + user + "'")},
        {"VariableGroup", "JailLog"}, {"VariableId", "CorpusProbe"},
        {"VariableValue", "1440"},
        {"Suite", "JAIL"}, {"Module", "JAILLOG"}, {"Section", "RUN"},
        {"Field", "UserName"}, {"ProgramName", "JAIL"}, {"Password", "secret"},
        {"UNIQUEKEY", "CorpusProbeKey00000001"},
    };
    const QString agency = db.first("SELECT ORG_ABBREV FROM CFGAGNCY WHERE [PRIMARY] = 1");
    for (const char *name : {"AgencyAbbrev", "OrgAbbrev", "AGCY_ABBREVIATION", "CurrentAgency"})
        v.insert(name, agency);
    return v;
}

// The name search in the shapes the search frame writes it: prefixes of one and
// three letters, with the view's time window or without one ("All"), in a dorm
// or the whole jail. Their plans differ from the corpus entry's.
QList<CorpusStatement> nameSearches(const QList<CorpusStatement> &corpus)
{
    const QString base = QStringLiteral("search frame: worked example, inmate last name SMI");
    const auto it = std::find_if(corpus.begin(), corpus.end(),
                                 [&](const CorpusStatement &s) { return s.name == base; });
    if (it == corpus.end())
        return {};
    const QString window = QStringLiteral(
        " AND (dbo.JustTheDate(DATE) + dbo.JustTheTime(TIME)) >= GETDATE() - 1");
    const QString dorm = QStringLiteral(" AND DOORMSCODE = 'A-POD' AND FACICODE = 'MAIN'");
    const struct
    {
        const char *prefix;
        const char *window;
        bool inDorm;
    } shapes[] = {
        {"S", "1", true},   {"S", "1", false},   {"S", "30", false}, {"S", nullptr, true},
        {"S", nullptr, false}, {"RIC", "1", false}, {"RIC", "30", false},
        {"RIC", nullptr, true}, {"RIC", nullptr, false}, {"SMI", nullptr, false},
    };
    QList<CorpusStatement> list;
    for (const auto &shape : shapes) {
        CorpusStatement s;
        s.name = QStringLiteral("name search: %1, %2, %3")
                     .arg(QLatin1String(shape.prefix),
                          shape.window ? QStringLiteral("%1 days").arg(shape.window)
                                       : QStringLiteral("all dates"),
                          shape.inDorm ? QStringLiteral("one dorm")
                                       : QStringLiteral("every dorm"));
        s.tsql = it->tsql;
        s.tsql.replace(QStringLiteral("'SMI%'"), QStringLiteral("'%1%'").arg(shape.prefix));
        s.tsql.replace(window, shape.window ? QString(window).replace(
                                                  QStringLiteral("- 1"),
                                                  QStringLiteral("- ") + shape.window)
                                            : QString());
        if (!shape.inDorm)
            s.tsql.replace(dorm, QString());
        list << s;
    }
    return list;
}

TEST(DialectResults, EveryStatementFindsTheRecordedRows)
{
    jl::admin::DemoOptions options;
    options.now = kNow;
    TempInstallation install;
    const auto paths = install.copyDemo(options);
    Database db(paths.databaseFile, paths.folder);
    // What differs between two demos of the same seed and clock: keys and
    // salts drawn at random, the folder it was made in, the time it was made.
    db.exec("UPDATE ConnectLib SET UNIQUEKEY = 'ConnectLib' || rowid;"
            "UPDATE CFGAGNCY SET ServerKey = 'ServerKey';"
            "UPDATE qvNextNumber SET ServerKey = 'ServerKey';"
            "UPDATE Users SET EncryptedPassword = 'Password' || rowid;"
            "UPDATE SchemaVersion SET AppliedAt = 0;"
            "UPDATE SharedINI SET VariableValue = 'path' WHERE VariableValue LIKE '/%';");
    const QHash<QString, QString> values = sampleValues(db);
    QList<CorpusStatement> corpus = loadCorpus();
    ASSERT_GT(corpus.size(), 60);
    const QList<CorpusStatement> searches = nameSearches(corpus);
    ASSERT_EQ(searches.size(), 10);
    corpus += searches;

    std::map<QString, QString> found;
    for (const CorpusStatement &entry : corpus) {
        installPlaceholderFunctions(db.handle(), entry);
        // Each statement sees the demo jail as generated, unless later ones need it.
        if (!entry.execute)
            db.exec("BEGIN");
        const Digest digest = digestOf(entry, db, values);
        if (!entry.execute)
            db.exec("ROLLBACK");
        EXPECT_TRUE(digest.error.isEmpty()) << entry.name.toStdString() << ": "
                                            << digest.error.toStdString();
        found[entry.name] = digest.line();
    }

    if (qEnvironmentVariableIsSet("JL_RECORD_CORPUS_RESULTS")) {
        QFile out(resultsFile());
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text));
        QTextStream stream(&out);
        stream << "# What every corpus statement finds on the demo jail (seed "
               << options.seed << ", clock " << kNow.toString(Qt::ISODate)
               << "): rows, hash of the rows as text.\n"
                  "# Written by DialectResults with JL_RECORD_CORPUS_RESULTS=1.\n";
        for (const auto &[name, line] : found)
            stream << name << '\t' << line << '\n';
        GTEST_SKIP() << "recorded " << found.size() << " digests in "
                     << resultsFile().toStdString();
    }

    QFile in(resultsFile());
    ASSERT_TRUE(in.open(QIODevice::ReadOnly | QIODevice::Text)) << resultsFile().toStdString();
    std::map<QString, QString> recorded;
    for (const QString &line : QString::fromUtf8(in.readAll()).split(QLatin1Char('\n'))) {
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        recorded[line.section(QLatin1Char('\t'), 0, 0)] = line.section(QLatin1Char('\t'), 1);
    }
    EXPECT_EQ(recorded.size(), found.size()) << "statements added or removed: record again";
    for (const auto &[name, line] : found) {
        const auto it = recorded.find(name);
        if (it == recorded.end())
            ADD_FAILURE() << "no recorded digest for: " << name.toStdString();
        else
            EXPECT_EQ(line.toStdString(), it->second.toStdString()) << name.toStdString();
    }
}

} // namespace
