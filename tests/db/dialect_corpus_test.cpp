// Every statement the program runs translates and prepares on a database of
// the program's full schema. The statements live in corpus/statements.txt.

#include "admin/schemabuilder.h"
#include "db/backends/sqlite/sqliteconnection.h"
#include "db/dialect/sqlitedialect.h"
#include "db/errors.h"
#include "support/corpus.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>

#include <sqlite3.h>

namespace {

class DialectCorpus : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"),
                                         QStringLiteral("dialect_corpus"));
        m_db.setDatabaseName(QStringLiteral(":memory:"));
        ASSERT_TRUE(m_db.open()) << m_db.lastError().text().toStdString();
        handle = *static_cast<sqlite3 **>(m_db.driver()->handle().data());
        registerSqliteFunctions(handle, &clock);
        jl::sqlite::SqliteConnection schema(handle);
        jl::admin::createOrMigrateSchema(schema);
    }

    void TearDown() override
    {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("dialect_corpus"));
    }

    ServerClock clock = [] { return QDateTime(QDate(2026, 12, 16), QTime(14, 5)); };
    const SqliteDialect dialect;
    sqlite3 *handle = nullptr;

private:
    QSqlDatabase m_db;
};

TEST_F(DialectCorpus, EveryStatementTranslatesAndPrepares)
{
    const QList<CorpusStatement> corpus = loadCorpus(corpusFile());
    ASSERT_GT(corpus.size(), 60) << "corpus not found at " << corpusFile().toStdString();
    int prepared = 0;
    for (const CorpusStatement &entry : corpus) {
        SCOPED_TRACE(entry.name.toStdString());
        installPlaceholderFunctions(handle, entry);
        QStringList statements;
        try {
            statements = dialect.translateBatch(entry.tsql);
        } catch (const ETranslationError &e) {
            ADD_FAILURE() << e.message().toStdString();
            continue;
        }
        EXPECT_FALSE(statements.isEmpty());
        for (const QString &sql : statements) {
            const QByteArray utf8 = sql.toUtf8();
            sqlite3_stmt *stmt = nullptr;
            const int rc = sqlite3_prepare_v2(handle, utf8.constData(), int(utf8.size()), &stmt,
                                              nullptr);
            if (rc != SQLITE_OK) {
                ADD_FAILURE() << sqlite3_errmsg(handle) << "\n  in: " << sql.toStdString();
            } else {
                ++prepared;
                if (entry.execute) {
                    int step = SQLITE_ROW;
                    while (step == SQLITE_ROW)
                        step = sqlite3_step(stmt);
                    EXPECT_EQ(step, SQLITE_DONE) << sqlite3_errmsg(handle);
                }
            }
            sqlite3_finalize(stmt);
        }
    }
    EXPECT_GE(prepared, corpus.size());
}

} // namespace
