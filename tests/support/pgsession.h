#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <stdexcept>

namespace pgtest {
class ScopedDatabase;
}

struct pg_conn;
class PostgresDialect;
struct CorpusStatement;

// A libpq connection for tests: statements as text, rows typed as the
// program reads them (integers, doubles, QDateTime in local time, text).
class PgSession
{
public:
    // Connects and puts schema jaillog first on the path, as the program does.
    explicit PgSession(const QString &conninfo);
    ~PgSession();
    PgSession(const PgSession &) = delete;
    PgSession &operator=(const PgSession &) = delete;

    pg_conn *handle() const { return m_conn; }

    // Runs a script of plain statements; throws std::runtime_error.
    void exec(const QString &sql);
    // Runs one statement with its parameters as text; throws std::runtime_error
    // carrying the server's message and SQLSTATE ("42601: ...").
    QList<QVariantList> query(const QString &sql, const QVariantList &params = {});
    // Installs support.sql from the program's resources.
    void installSupport();

private:
    pg_conn *m_conn = nullptr;
};

// A new database with support.sql installed, then the script run in it: the
// tables a suite of tests shares.
std::unique_ptr<pgtest::ScopedDatabase> databaseWithSupport(const QString &script = QString());

// Translates a T-SQL batch for PostgreSQL and runs each statement, binding
// the named values by the names the translation reports; the rows of the
// last statement come back. Throws ETranslationError or std::runtime_error.
QList<QVariantList> runTsqlOnPostgres(PgSession &session, const PostgresDialect &dialect,
                                      const QString &tsql, const QVariantHash &values = {});
