#pragma once

#include <QString>

#include <memory>

// A throwaway PostgreSQL server for the tests: its own cluster in a temporary
// folder, listening on 127.0.0.1 only, on a free port, stopped (and removed)
// when the test process ends, and stopped by the kernel if the process dies.
// The cluster's files are made once per build by initdb and copied per process.
namespace pgtest {

class Cluster
{
public:
    // The process's server, started on first use. Throws std::runtime_error
    // with a clear message when the PostgreSQL server programs are missing or
    // the server cannot start.
    static Cluster &shared();

    ~Cluster();
    Cluster(const Cluster &) = delete;
    Cluster &operator=(const Cluster &) = delete;

    QString host() const { return QStringLiteral("127.0.0.1"); }
    int port() const { return m_port; }
    // A superuser with a password; what an administrator would give jaillog-db.
    QString adminUser() const { return QStringLiteral("jl_admin"); }
    QString adminPassword() const { return m_password; }
    // libpq keyword/value connection string of the administrator on a database.
    QString conninfo(const QString &database = QStringLiteral("postgres")) const;
    // The folder of initdb, pg_ctl and postgres.
    QString binDir() const { return m_binDir; }
    qint64 serverPid() const;

    // A new empty database (UTF-8), unique in this process; returns its name.
    QString createDatabase(const QString &templateDatabase = QString());
    void dropDatabase(const QString &name);
    // Runs one statement as the administrator; throws std::runtime_error.
    void exec(const QString &database, const QString &sql);

private:
    Cluster();
    void start();
    void stop();

    QString m_binDir;
    QString m_root; // temporary folder holding data/ and the log
    QString m_password;
    int m_port = 0;
    qint64 m_pid = 0;
    int m_databases = 0;
};

// A fresh database on the shared server for one test, dropped afterwards.
class ScopedDatabase
{
public:
    explicit ScopedDatabase(const QString &templateDatabase = QString());
    ~ScopedDatabase();
    ScopedDatabase(const ScopedDatabase &) = delete;
    ScopedDatabase &operator=(const ScopedDatabase &) = delete;

    QString name() const { return m_name; }
    QString conninfo() const { return Cluster::shared().conninfo(m_name); }

private:
    QString m_name;
};

} // namespace pgtest
