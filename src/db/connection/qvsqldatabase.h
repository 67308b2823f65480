#pragma once

#include "db/connection/serverclock.h"
#include "db/connection/statement.h"

#include <QHash>
#include <QObject>
#include <QVariant>

#include <chrono>
#include <functional>
#include <memory>

class DatabaseBackend;
class TQvCustomConfigInfo;
class TQvMSQuery;
struct StoredProcCall;

struct TQvSQLDatabaseOptions
{
    QString Provider;             // kept as given ("SQLOLEDB.1", "SQLNCLI.1")
    // Milliseconds a statement waits for another connection's lock, taken
    // when the connection opens; 0 does not wait, -1 is the server's default.
    int DefaultLockTimeout = -1;
    bool KeepDesignConnected = false;
};

// A connection whose connection string is looked up by program ID each time
// it opens, so no server or database stored with a module is ever used.
class TQvSQLDatabase : public QObject
{
    Q_OBJECT

public:
    explicit TQvSQLDatabase(QObject *owner = nullptr);
    ~TQvSQLDatabase() override;

    QString QvVersion() const { return QStringLiteral("2.1"); }

    QString programName() const { return m_programName; }
    void setProgramName(const QString &programName);

    TQvCustomConfigInfo *qvConfigInfo() const { return m_configInfo; }
    void setQvConfigInfo(TQvCustomConfigInfo *configInfo);

    TQvSQLDatabaseOptions &options() { return m_options; }
    void setOptions(const TQvSQLDatabaseOptions &options) { m_options = options; }

    QString connectString() const { return m_connectString; }
    void setConnectString(const QString &connectString) { m_connectString = connectString; }
    bool loginPrompt() const { return m_loginPrompt; }
    void setLoginPrompt(bool prompt) { m_loginPrompt = prompt; }

    QString helpFilePath() const;
    QString logFilePath() const;

    void RefreshConnectString();
    void ClearConnectString();

    // Looks the connection string up again, then connects.
    void open();
    void close();
    bool connected() const { return m_backend != nullptr; }
    void setConnected(bool connected) { connected ? open() : close(); }

    // The engine's transaction (and its write lock) begins with the first
    // statement after this that writes, so a transaction opened before a
    // dialog waits for the officer holds nothing until the dialog's writes.
    // Queries before that read what is committed, outside the transaction.
    void startTransaction();
    // Begins the engine's transaction now, so what is read next stays true
    // until the commit; nothing outside a transaction.
    void claimWriteLock();
    void commit();
    void rollback();
    bool inTransaction() const { return m_inTransaction; }

    // The logical database of the connection (JAIL, CFG, ...).
    QString databaseName() const;

    // A new plain query on this connection, owned by the caller.
    std::unique_ptr<TQvMSQuery> CreateDataSet(QObject *owner = nullptr);

    // Runs a statement that returns no rows; answers the rows affected.
    int execSql(const QString &tsql, const QVariantHash &params = {});

    // The time the server's GETDATE() answers; tests fix it.
    void setServerClock(ServerClock clock);

    // Each statement may run this long, rows read included (0: no limit); one
    // that runs longer is stopped and fails with EStatementTimeout.
    void setStatementTimeLimit(std::chrono::milliseconds limit);
    std::chrono::milliseconds statementTimeLimit() const { return m_timeLimit; }
    // Whether the last statement was stopped by the time limit.
    bool statementTimedOut() const;

    // For the dataset layer: the open backend (opens the connection first).
    DatabaseBackend &backend();
    // The statements of a batch as the backend runs them; cached per text.
    QStringList translate(const QString &tsql);
    // Prepares, binds (by name, values converted for the backend) and runs
    // each statement; answers the last one, before its first row. Throws
    // EDatabaseError with the user's message, EStatementTimeout past the limit.
    jl::db::StatementHandle run(const QStringList &backendBatch,
                                const std::function<QVariant(const QString &)> &valueOf);
    void callProcedure(StoredProcCall &call);

signals:
    void afterConnect();
    void beforeDisconnect();
    // The transaction ended: committed, or rolled back (by the program or,
    // after an error, by the database itself).
    void transactionEnded(bool committed);

private:
    void checkTransactionAlive();
    [[noreturn]] void fail(const jl::db::EEngineError &error, const QString &sql);
    QString m_programName;
    TQvCustomConfigInfo *m_configInfo = nullptr;
    TQvSQLDatabaseOptions m_options;
    QString m_connectString;
    bool m_loginPrompt = false;
    bool m_inTransaction = false;
    bool m_transactionBegun = false; // the engine's transaction has begun
    ServerClock m_clock;
    std::chrono::milliseconds m_timeLimit{0};
    std::unique_ptr<DatabaseBackend> m_backend;
    QHash<QString, QStringList> m_translations;
};
