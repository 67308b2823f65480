// Every statement the program runs translates and prepares on a database of
// the program's full schema. The statements live in corpus/statements.txt.

#include "admin/schemabuilder.h"
#include "db/backends/sqlite/sqliteconnection.h"
#include "db/dialect/sqlitedialect.h"
#include "db/errors.h"
#include "support/corpus.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include <sqlite3.h>

namespace {

class DialectCorpus : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_db = std::make_unique<jl::sqlite::SqliteConnection>(
            QStringLiteral(":memory:"), jl::sqlite::SqliteConnection::Mode::Create);
        handle = m_db->handle();
        registerSqliteFunctions(handle, &clock);
        jl::admin::createOrMigrateSchema(*m_db);
    }

    ServerClock clock = [] { return QDateTime(QDate(2026, 12, 16), QTime(14, 5)); };
    const SqliteDialect dialect;
    sqlite3 *handle = nullptr;

private:
    std::unique_ptr<jl::sqlite::SqliteConnection> m_db;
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
