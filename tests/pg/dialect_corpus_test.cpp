// Every statement the program runs translates for PostgreSQL, or is refused
// naming the same construct the embedded engine's translation names; what
// translates is accepted by the server on the program's tables (typed, its
// functions resolved), and the statements marked to run do run.

#include "admin/postgres/postgresschema.h"
#include "support/corpus.h"
#include "support/pgcluster.h"
#include "support/pgsession.h"

#include "db/backends/postgresql/postgresemitter.h"
#include "db/dialect/postgresdialect.h"
#include "db/dialect/sqlitedialect.h"
#include "db/dialect/tsqlerrors.h"
#include "db/errors.h"
#include "db/schema/schemadef.h"

#include <gtest/gtest.h>

#include <libpq-fe.h>

namespace {

// The program's tables and views in the types the server keeps them in; the
// installer's own DDL (with keys, defaults and indexes) does more.
void createSchema(PgSession &session, const PostgresDialect &dialect)
{
    // Each column gets the server type that sqlType chooses, under its postgresName. Nothing else
    // of the table is made.
    const jl::schema::Schema &schema = jl::schema::currentSchema();
    for (const jl::schema::Table &table : schema.tables) {
        QStringList columns;
        for (const jl::schema::Column &c : table.columns)
            columns << jl::pg::postgresName(c.name) + QLatin1Char(' ') + jl::admin::pg::sqlType(c);
        session.exec(QStringLiteral("CREATE TABLE %1 (%2)")
                         .arg(jl::pg::postgresName(table.name), columns.join(", ")));
    }
    for (const jl::schema::View &view : schema.views) {
        SCOPED_TRACE(view.name.toStdString());
        try {
            // Each view's T-SQL is translated and created in turn. A view that fails is reported
            // and the loop goes on, so one bad view does not hide the rest.
            session.exec(
                QStringLiteral("CREATE VIEW %1 AS %2")
                    .arg(jl::pg::postgresName(view.name), dialect.translate(view.selectTsql)));
        } catch (const ETranslationError &e) {
            ADD_FAILURE() << e.message().toStdString();
        } catch (const std::exception &e) {
            ADD_FAILURE() << e.what();
        }
    }
}

// Statements the embedded translation refuses are refused here with the
// same words.
TEST(DialectPostgresCorpus, RefusesWhatTheEmbeddedTranslationRefuses)
{
    const char *const refused[] = {
        "EXEC qvsp_Login 'a'",
        "SELECT TOP 10 PERCENT * FROM JBLOG",
        "SELECT TOP 5 WITH TIES * FROM JBLOG ORDER BY BOOKNO",
        "SELECT * FROM sys.tables",
        "SELECT * FROM other.schema2.JBLOG",
        "SELECT * INTO x FROM JBLOG",
        "SELECT * FROM #tmp",
        "SELECT STUFF(BOOKNO, 1, 1, 'x') FROM JBLOG",
        "SELECT DATEADD(fortnight, 1, GETDATE())",
        "SELECT DATEDIFF(day, GETDATE())",
        "SELECT CONVERT(xml, BOOKNO) FROM JBLOG",
        "SELECT ISNULL(BOOKNO) FROM JBLOG",
        "SELECT @x",
        "SELECT * FROM JBLOG CROSS APPLY f(x)",
        "UPDATE TOP (1) JBLOG SET BOOKNO = 'x'",
        "SELECT TOP (BOOKNO + 1) * FROM JBLOG",
        "SELECT a ^ b FROM JBLOG",
        "SELECT * FROM JBLOG WHERE BOOKNO > ANY (SELECT BOOKNO FROM JAILBOOK)",
        "SELECT {fn NOW()}",
        "SELECT &Macro FROM JBLOG",
    };
    // Both dialects translate each statement. The embedded one must refuse it, and the PostgreSQL
    // one must refuse it with the very same message.
    const SqliteDialect embedded;
    const PostgresDialect server;
    for (const char *sql : refused) {
        SCOPED_TRACE(sql);
        QString embeddedMessage;
        QString serverMessage;
        try {
            embedded.translateBatch(QString::fromUtf8(sql));
        } catch (const ETranslationError &e) {
            embeddedMessage = e.message();
        }
        try {
            server.translateBatch(QString::fromUtf8(sql));
        } catch (const ETranslationError &e) {
            serverMessage = e.message();
        }
        // An empty message would mean the embedded dialect accepted the statement, and then the
        // equality below would prove nothing.
        EXPECT_FALSE(embeddedMessage.isEmpty());
        EXPECT_EQ(serverMessage.toStdString(), embeddedMessage.toStdString());
    }
}

TEST(DialectPostgresCorpus, EveryStatementTranslatesAndTheServerTakesIt)
{
    // A fresh database gets the support objects, then the program's tables and views.
    pgtest::ScopedDatabase database;
    PgSession session(database.conninfo());
    session.installSupport();
    const PostgresDialect dialect;
    const SqliteDialect embedded;
    createSchema(session, dialect);

    const QList<CorpusStatement> corpus = loadCorpus(corpusFile());
    // More than 60 entries shows that the corpus file was found and read.
    ASSERT_GT(corpus.size(), 60) << "corpus not found at " << corpusFile().toStdString();
    int accepted = 0;
    for (const CorpusStatement &entry : corpus) {
        SCOPED_TRACE(entry.name.toStdString());
        // Each function the entry names is made as a stub under its lower-cased name. The stub
        // takes that many text arguments and returns NULL text, so the server can resolve the call
        // when it prepares the statement.
        for (const auto &fn : entry.functions) {
            QStringList args;
            for (int i = 0; i < fn.second; ++i)
                args << QStringLiteral("text");
            session.exec(QStringLiteral("CREATE OR REPLACE FUNCTION %1(%2) RETURNS text "
                                        "LANGUAGE sql AS 'SELECT NULL::text'")
                             .arg(fn.first.toLower(), args.join(", ")));
        }
        // Any refusal from the embedded dialect is kept, to compare with the PostgreSQL dialect's.
        QString embeddedRefusal;
        try {
            embedded.translateBatch(entry.tsql);
        } catch (const ETranslationError &e) {
            embeddedRefusal = e.message();
        }
        std::vector<jl::pg::PostgresStatement> statements;
        try {
            statements = dialect.translateStatements(entry.tsql);
        } catch (const ETranslationError &e) {
            // The refusal must match word for word, and the entry is then done.
            EXPECT_EQ(e.message().toStdString(), embeddedRefusal.toStdString());
            continue;
        }
        // The PostgreSQL dialect accepted the entry, so the embedded one must have accepted it
        // too.
        EXPECT_TRUE(embeddedRefusal.isEmpty()) << embeddedRefusal.toStdString();
        EXPECT_FALSE(statements.empty());
        for (const jl::pg::PostgresStatement &s : statements) {
            const QByteArray utf8 = s.sql.toUtf8();
            // PQprepare with the unnamed statement parses and types the SQL on the server without
            // running it. Each call replaces the previous unnamed statement.
            PGresult *prepared = PQprepare(session.handle(), "", utf8.constData(), 0, nullptr);
            const bool ok = PQresultStatus(prepared) == PGRES_COMMAND_OK;
            if (!ok) {
                ADD_FAILURE() << PQresultErrorMessage(prepared) << "  in: "
                              << s.sql.toStdString();
            }
            PQclear(prepared);
            if (!ok)
                continue;
            ++accepted;
            if (entry.execute) {
                try {
                    // Entries marked to execute run with every parameter NULL, since
                    // QVariantList(n) holds n invalid values.
                    session.query(s.sql, QVariantList(s.parameters.size()));
                } catch (const std::exception &e) {
                    ADD_FAILURE() << e.what();
                }
            }
        }
    }
    // Refused entries add nothing and one entry may add several statements. So this asks for at
    // least as many accepted statements as there are entries.
    EXPECT_GE(accepted, corpus.size());
}

} // namespace
