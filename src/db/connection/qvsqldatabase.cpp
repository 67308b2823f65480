/*
 * Manages one lazily opened backend per connection. At each open, the connection string is looked
 * up by program name through the config info, the backend comes from openBackend, and settings
 * kept while closed (lock timeout, server clock, time limit) are replayed onto it. Transactions
 * have two steps: startTransaction only marks intent, and the engine's transaction begins in
 * claimWriteLock at the first writing statement, as tracked by m_inTransaction and
 * m_transactionBegun. Statements pass through translate, which caches dialect translations, and
 * run, which prepares, binds by name and runs each one; fail turns engine errors into user
 * messages.
 */
#include "qvsqldatabase.h"

#include "db/connection/databasebackend.h"
#include "db/dataset/qvmsquery.h"
#include "db/dialect/sqldialect.h"
#include "db/dialect/sqltext.h"
#include "db/errors.h"
#include "db/server/storedproccall.h"
#include "db/settings/qvcustomconfiginfo.h"


namespace {

const QString kTransactionLost = QStringLiteral(
    "The database ended the transaction after an error. The changes were not saved.");

// The statement text, shortened for messages.
QString excerpt(const QString &sql)
{
    const QString simplified = sql.simplified();
    // Whitespace is collapsed first, so a 1000-character statement becomes its first 300
    // characters plus '...'.
    return simplified.size() > 300 ? simplified.left(300) + QStringLiteral("...") : simplified;
}

} // namespace

TQvSQLDatabase::TQvSQLDatabase(QObject *owner)
    : QObject(owner)
{
}

TQvSQLDatabase::~TQvSQLDatabase()
{
    close();
}

void TQvSQLDatabase::setProgramName(const QString &programName)
{
    const QString old = m_programName;
    m_programName = programName;
    // A non-empty name looks the string up again at once. Clearing a name that was set drops the
    // stored string, while clearing an already empty name leaves a string given by
    // setConnectString alone.
    if (!programName.isEmpty())
        RefreshConnectString();
    else if (!old.isEmpty())
        ClearConnectString();
}

void TQvSQLDatabase::setQvConfigInfo(TQvCustomConfigInfo *configInfo)
{
    m_configInfo = configInfo;
    // Removing the config info clears the string only when a program name would otherwise have
    // supplied it.
    if (configInfo && !m_programName.isEmpty())
        RefreshConnectString();
    else if (!configInfo && !m_programName.isEmpty())
        ClearConnectString();
}

QString TQvSQLDatabase::helpFilePath() const
{
    return m_configInfo ? m_configInfo->GetHelpPath(m_programName) : QString();
}

QString TQvSQLDatabase::logFilePath() const
{
    return m_configInfo ? m_configInfo->GetLogPath(m_programName) : QString();
}

void TQvSQLDatabase::RefreshConnectString()
{
    if (!m_configInfo)
        return;
    m_connectString = m_configInfo->GetConnectString(m_programName);
    // Any login prompt set earlier is reset along with the new string.
    m_loginPrompt = false;
}

void TQvSQLDatabase::ClearConnectString()
{
    m_connectString.clear();
    m_loginPrompt = false;
}

void TQvSQLDatabase::open()
{
    // Opening an open connection does nothing; the lookup below happens only when a backend is
    // actually created.
    if (m_backend)
        return;
    // The string is looked up again even if setConnectString set one; without config info the
    // stored string is kept.
    RefreshConnectString();
    if (m_connectString.isEmpty()) {
        throw EConfigurationError(
            m_programName.isEmpty()
                ? QStringLiteral("The connection has no connection string.")
                : QStringLiteral("No connection string is configured for program ID '%1'.")
                      .arg(m_programName));
    }
    m_backend = openBackend(m_connectString);
    // Settings kept while closed are replayed onto each new backend; a zero time limit is not
    // sent.
    m_backend->setLockTimeout(m_options.DefaultLockTimeout);
    if (m_clock)
        setServerClock(m_clock);
    if (m_timeLimit.count() > 0)
        m_backend->setStatementTimeLimit(m_timeLimit);
    // A new backend has no transaction, so the flags are reset even if one was left marked open.
    m_inTransaction = false;
    m_transactionBegun = false;
    emit afterConnect();
}

void TQvSQLDatabase::close()
{
    if (!m_backend)
        return;
    // Listeners run while the backend still exists.
    emit beforeDisconnect();
    m_backend->close();
    m_backend.reset();
    // Closing drops any pending transaction without emitting transactionEnded.
    m_inTransaction = false;
    m_transactionBegun = false;
}

void TQvSQLDatabase::startTransaction()
{
    if (m_inTransaction)
        throw EDatabaseError(QStringLiteral("A transaction is already active."));
    backend(); // a connection that cannot open fails here, not at the first statement
    // m_transactionBegun stays false until claimWriteLock, so no engine lock is held yet.
    m_inTransaction = true;
    m_transactionBegun = false;
}

void TQvSQLDatabase::claimWriteLock()
{
    if (!m_inTransaction)
        return;
    // Once the transaction has begun, each later write only checks that the engine still has it,
    // instead of beginning a second one.
    if (m_transactionBegun) {
        checkTransactionAlive();
        return;
    }
    backend().beginTransaction();
    m_transactionBegun = true;
}

void TQvSQLDatabase::checkTransactionAlive()
{
    // A statement after the database ended the transaction would be saved on
    // its own, apart from the rest of the transaction.
    if (!backend().transactionActive())
        throw EDatabaseError(kTransactionLost);
}

void TQvSQLDatabase::commit()
{
    if (!m_inTransaction)
        return;
    // No writing statement ran, so the engine has nothing to commit; the transaction counts as
    // committed.
    if (!m_transactionBegun) {
        m_inTransaction = false;
        m_transactionBegun = false;
        emit transactionEnded(true);
        return;
    }
    DatabaseBackend &db = backend();
    // When the engine ended the transaction after an error, the flags are cleared and listeners
    // hear of a rollback before the caller gets the error.
    if (!db.transactionActive()) {
        m_inTransaction = false;
        m_transactionBegun = false;
        emit transactionEnded(false);
        throw EDatabaseError(kTransactionLost);
    }
    db.commitTransaction();
    m_inTransaction = false;
    m_transactionBegun = false;
    emit transactionEnded(true);
}

void TQvSQLDatabase::rollback()
{
    if (!m_inTransaction || !m_backend)
        return;
    // A transaction that never reached the engine is only forgotten, and listeners still get
    // transactionEnded(false).
    if (m_transactionBegun)
        m_backend->rollbackTransaction();
    m_inTransaction = false;
    m_transactionBegun = false;
    emit transactionEnded(false);
}

QString TQvSQLDatabase::databaseName() const
{
    return m_backend ? m_backend->currentDatabaseName() : QString();
}

std::unique_ptr<TQvMSQuery> TQvSQLDatabase::CreateDataSet(QObject *owner)
{
    auto query = std::make_unique<TQvMSQuery>(owner);
    query->setConnection(this);
    return query;
}

int TQvSQLDatabase::execSql(const QString &tsql, const QVariantHash &params)
{
    // Names are matched to the hash keys without regard to case by a linear search, so a hash
    // holding both 'Id' and 'ID' answers whichever it iterates first; a name with no key fails the
    // statement.
    const auto statement = run(translate(tsql), [&](const QString &name) {
        for (auto it = params.begin(); it != params.end(); ++it) {
            if (it.key().compare(name, Qt::CaseInsensitive) == 0)
                return it.value();
        }
        throw EDatabaseError(QStringLiteral("Parameter '%1' not found").arg(name));
    });
    // Only the last statement of the batch reports its rows affected.
    return int(statement->rowsAffected());
}

void TQvSQLDatabase::setServerClock(ServerClock clock)
{
    m_clock = std::move(clock);
    if (m_backend)
        m_backend->setServerClock(m_clock);
}

void TQvSQLDatabase::setStatementTimeLimit(std::chrono::milliseconds limit)
{
    m_timeLimit = limit;
    if (m_backend)
        m_backend->setStatementTimeLimit(limit);
}

bool TQvSQLDatabase::statementTimedOut() const
{
    return m_backend && m_backend->statementTimeLimitHit();
}

DatabaseBackend &TQvSQLDatabase::backend()
{
    if (!m_backend)
        open();
    return *m_backend;
}

QStringList TQvSQLDatabase::translate(const QString &tsql)
{
    // Translations are cached by exact text, so the dialect translates each distinct batch once.
    const auto it = m_translations.constFind(tsql);
    if (it != m_translations.constEnd())
        return *it;
    QStringList translated = backend().dialect().translateBatch(tsql);
    // Once more than 512 texts are cached, the whole cache is emptied before the new one is added.
    if (m_translations.size() > 512)
        m_translations.clear();
    m_translations.insert(tsql, translated);
    return translated;
}

void TQvSQLDatabase::fail(const jl::db::EEngineError &error, const QString &sql)
{
    // Order matters: a database-situation message wins over a timeout, and both win over the
    // engine's own text.
    const QString environment = backend().environmentFailureMessage(error.code(),
                                                                    error.engineText());
    if (!environment.isEmpty())
        throw EDatabaseError(environment);
    if (backend().statementTimeLimitHit()) {
        // The limit is shown in seconds, for example 2500 ms as 2.5 s.
        throw EStatementTimeout(
            QStringLiteral("The statement ran longer than its time limit of %1 s and "
                           "was stopped.\nStatement: %2")
                .arg(double(m_timeLimit.count()) / 1000.0)
                .arg(excerpt(sql)));
    }
    throw EDatabaseError(QStringLiteral("%1\nStatement: %2").arg(error.engineText(), excerpt(sql)));
}

jl::db::StatementHandle TQvSQLDatabase::run(
    const QStringList &backendBatch, const std::function<QVariant(const QString &)> &valueOf)
{
    if (backendBatch.isEmpty())
        throw EDatabaseError(QStringLiteral("The statement is empty."));
    // A batch of several statements, or any single statement that is not a query, counts as
    // writing and begins the engine's transaction. A lone query only checks a begun transaction is
    // still alive; before that, it reads committed data outside the transaction.
    if (backendBatch.size() > 1 || !jl::sql::isQuery(backendBatch.first()))
        claimWriteLock();
    else if (m_inTransaction && m_transactionBegun)
        checkTransactionAlive();
    DatabaseBackend &db = backend();
    const SqlDialect &dialect = db.dialect();
    // The clock starts once per batch, so all of its statements share one deadline.
    db.startStatementClock();
    jl::db::StatementHandle statement;
    for (const QString &sql : backendBatch) {
        try {
            statement.reset();  // the previous step is done with
            statement = db.prepare(sql);
            const int parameters = statement->parameterCount();
            // Parameters are numbered from 1; each gets the value valueOf gives for its name,
            // converted by the dialect.
            for (int i = 1; i <= parameters; ++i)
                statement->bind(i, dialect.toBackend(valueOf(statement->parameterName(i))));
            statement->run();
        } catch (const jl::db::EEngineError &error) {
            // fail never returns, so a failing statement ends the batch and later statements do
            // not run.
            fail(error, sql);
        }
    }
    // The handle is the last statement, run but with its rows not yet read; an empty batch was
    // refused above.
    return statement;
}

void TQvSQLDatabase::callProcedure(StoredProcCall &call)
{
    // A procedure call always counts as writing, so it begins the engine's transaction when one
    // was started.
    claimWriteLock();
    backend().startStatementClock();
    backend().callProcedure(*this, call);
}
