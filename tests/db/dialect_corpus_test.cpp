// Every statement the program runs translates and prepares on a database of
// the program's full schema. The statements live in corpus/statements.txt.

#include "admin/schemabuilder.h"
#include "db/dialect/sqlitedialect.h"
#include "db/errors.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>

#include <sqlite3.h>

namespace {

struct CorpusStatement
{
    QString name;
    QString tsql;
    bool execute = false;
    QList<QPair<QString, int>> functions; // installed by other modules
};

QString corpusFile()
{
    return QFileInfo(QStringLiteral(__FILE__))
        .dir()
        .filePath(QStringLiteral("corpus/statements.txt"));
}

QList<CorpusStatement> loadCorpus(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QList<CorpusStatement> statements;
    CorpusStatement current;
    QStringList lines;
    auto finish = [&] {
        current.tsql = lines.join(QLatin1Char('\n')).trimmed();
        if (!current.name.isEmpty() && !current.tsql.isEmpty())
            statements << current;
        current = CorpusStatement();
        lines.clear();
    };
    const QStringList all = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (const QString &line : all) {
        if (line.trimmed() == QLatin1String("---")) {
            finish();
        } else if (line.startsWith(QLatin1String("#!"))) {
            const QStringList words = line.mid(2).simplified().split(QLatin1Char(' '));
            if (words.value(0) == QLatin1String("execute"))
                current.execute = true;
            else if (words.value(0) == QLatin1String("function") && words.size() == 3)
                current.functions << qMakePair(words[1], words[2].toInt());
        } else if (line.startsWith(QLatin1Char('#'))) {
            if (current.name.isEmpty() && lines.isEmpty())
                current.name = line.mid(1).trimmed();
        } else {
            lines << line;
        }
    }
    finish();
    return statements;
}

void placeholderFunction(sqlite3_context *ctx, int, sqlite3_value **)
{
    sqlite3_result_null(ctx);
}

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
        jl::admin::createOrMigrateSchema(m_db);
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
        for (const auto &fn : entry.functions) {
            sqlite3_create_function_v2(handle, fn.first.toUtf8().constData(), fn.second,
                                       SQLITE_UTF8, nullptr, placeholderFunction, nullptr,
                                       nullptr, nullptr);
        }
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
