/*
 * Turns a program connection string into libpq keywords, opens one PgConnection with them, and
 * refuses to run unless the server database holds jaillog.schemaversion at a version this program
 * knows. Once the connection is open, statements, transactions, lock and time limits and stored
 * procedure calls all go through that one connection; each PgStatement is handed the same
 * shared_ptr. Engine errors (EEngineError) become EConfigurationError while connecting and
 * EDatabaseError afterwards. For lost connections, busy locks and exhausted servers,
 * environmentFailureMessage supplies the user's wording. close drops the locker and then the
 * connection, and the destructor calls it.
 */
#include "pgbackend.h"

#include "pgrecordlocker.h"
#include "pgsqlstate.h"
#include "pgstatement.h"

#include "db/connection/qvsqldatabase.h"
#include "db/dialect/postgresdialect.h"
#include "db/errors.h"
#include "db/platform.h"
#include "db/schema/schemadef.h"
#include "db/server/storedproccall.h"
#include "db/settings/connectionstring.h"

#include <QDateTime>
#include <QFile>
#include <QSet>

#include <sys/stat.h>

#include <libpq-fe.h>

using jl::pg::PgConnection;

namespace {

// Long enough for another workstation's save to finish, short enough for a
// person to wait.
constexpr int kDefaultLockTimeoutMs = 5000;
// A server that does not answer is reported rather than waited for.
constexpr const char *kDefaultConnectTimeoutSeconds = "10";
// The server keeps at most 63 bytes of a session's name.
constexpr qsizetype kMaxApplicationName = 63;

// Thrown by commitTransaction when the server answers COMMIT with ROLLBACK.
const QString kTransactionLost = QStringLiteral(
    "The database ended the transaction after an error. The changes were not saved.");

// Wraps the name in double quotes and doubles any quote inside it, so a name can be put into SQL
// as an identifier: my"x becomes "my""x". The name is taken by value because replace changes it.
QString quotedIdentifier(QString name)
{
    return QLatin1Char('"') + name.replace(QLatin1Char('"'), QStringLiteral("\"\""))
           + QLatin1Char('"');
}

// Strips one leading @ so that a call's parameter name can be compared with the server's argument
// and column names: "@Id" gives "Id", and "Id" stays as it is.
QString withoutPrefix(const QString &parameterName)
{
    return parameterName.startsWith(QLatin1Char('@')) ? parameterName.mid(1) : parameterName;
}

// Case-insensitive substring test on libpq's message text; text that matches none of the phrases
// below falls to the general cause.
bool mentions(const QString &text, const char *words)
{
    return text.contains(QLatin1String(words), Qt::CaseInsensitive);
}

// Why the server did not accept the session, in the words of the site that
// must put it right; libpq's own text follows it.
QString connectFailureMessage(const QString &location, const QString &user,
                              const QString &text)
{
    // The tests run in order and the first match wins. The role test comes before the database
    // test because both texts end in "does not exist", and only the quoted word before that phrase
    // tells them apart.
    QString cause;
    if (mentions(text, "password authentication failed") || mentions(text, "no password")
        || mentions(text, "authentication failed")
        || (mentions(text, "role \"") && mentions(text, "does not exist"))) {
        cause = QStringLiteral("the server refused the user name or the password of '%1'.")
                    .arg(user);
    } else if (mentions(text, "database \"") && mentions(text, "does not exist")) {
        cause = QStringLiteral("the database does not exist on the server.");
    } else if (mentions(text, "permission denied for database")) {
        cause = QStringLiteral("the user '%1' has no right to connect to the database.")
                    .arg(user);
    } else if (mentions(text, "Connection refused") || mentions(text, "timeout expired")
               || mentions(text, "could not translate host name")
               || mentions(text, "No route to host") || mentions(text, "No such file")
               || mentions(text, "could not connect")) {
        cause = QStringLiteral("the server is not running or cannot be reached.");
    } else {
        cause = QStringLiteral("the server did not accept the connection.");
    }
    // libpq indents its hints with tabs for a terminal.
    return QStringLiteral("Cannot connect to the database server %1: %2\n%3")
        .arg(location, cause, text.simplified());
}

// Returns the value of the first entry with the given keyword, or an empty string when there is
// none. It names host, port, dbname and user in messages before any session exists.
QString parameterValue(const jl::pg::ConnectionParameters &parameters, const char *keyword)
{
    for (const auto &[name, value] : parameters) {
        if (name == keyword)
            return QString::fromUtf8(value);
    }
    return {};
}

// The program's own key PasswordFile=PATH: the first line of a file that
// others may not read. Unlike libpq's passfile it may be shared with a group,
// so that the officers' accounts can use one installation.
QByteArray passwordFromFile(const QString &path)
{
    // stat is used rather than QFile so that the file's type and permission bits can be checked
    // before any byte of it is read.
    const QByteArray name = QFile::encodeName(path);
    struct stat status {};
    // An empty path, a missing file and a directory all give the same "does not exist" error.
    if (path.isEmpty() || ::stat(name.constData(), &status) != 0 || !S_ISREG(status.st_mode)) {
        throw EConfigurationError(QStringLiteral("The password file '%1' named by the "
                                                 "connection string does not exist.")
                                      .arg(path));
    }
    // Only the bits for others are tested, and owner and group bits are accepted as they are: mode
    // 0640 passes, while 0644 and 0602 are refused.
    if ((status.st_mode & (S_IROTH | S_IWOTH)) != 0) {
        throw EConfigurationError(
            QStringLiteral("The password file '%1' may be read by every account on this "
                           "computer; it is not used. Make it readable by its owner (and the "
                           "group of the officers' accounts) only: chmod o-rw.").arg(path));
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw EConfigurationError(QStringLiteral("The password file '%1' cannot be read: %2")
                                      .arg(path, file.errorString()));
    }
    // Only the first line counts, read with a 4096-byte limit. Every trailing CR and LF is
    // removed, so a file with Windows line ends gives the same password; spaces stay part of it.
    QByteArray line = file.readLine(4096);
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    // A file whose first line is empty is refused rather than sending an empty password.
    if (line.isEmpty()) {
        throw EConfigurationError(
            QStringLiteral("The password file '%1' holds no password.").arg(path));
    }
    return line;
}

} // namespace

// The set of valid keywords comes from PQconndefaults, which lists each keyword this libpq
// accepts, so a misspelt entry fails here with the entry's name. If PQconndefaults returns null,
// known stays empty and every libpq entry is then refused.
jl::pg::ConnectionParameters PostgresBackend::connectionParameters(
    const jl::settings::ConnectionString &connectionString)
{
    QSet<QByteArray> known;
    if (PQconninfoOption *defaults = PQconndefaults()) {
        for (PQconninfoOption *option = defaults; option->keyword; ++option)
            known.insert(QByteArray(option->keyword));
        PQconninfoFree(defaults);
    }
    jl::pg::ConnectionParameters parameters;
    // A linear search is enough, since the list holds about one entry per setting.
    auto has = [&parameters](const char *keyword) {
        for (const auto &entry : std::as_const(parameters)) {
            if (entry.first == keyword)
                return true;
        }
        return false;
    };
    QByteArray filePassword;
    bool passwordGiven = false;
    for (const auto &entry : connectionString.entries()) {
        const QString name = entry.name();
        // PasswordFile never reaches libpq. The file is read at once, so an unusable file fails
        // the connection before the server is asked.
        if (name.compare(QLatin1String("PasswordFile"), Qt::CaseInsensitive) == 0) {
            filePassword = passwordFromFile(entry.value());
            continue;
        }
        // Driver selects this backend and Initial Catalog becomes m_catalog, so neither is sent;
        // an entry without a name is skipped.
        if (name.compare(QLatin1String("Driver"), Qt::CaseInsensitive) == 0
            || name.compare(QLatin1String("Initial Catalog"), Qt::CaseInsensitive) == 0
            || name.isEmpty()) {
            continue;
        }
        // Names are lower-cased, so Host=... and host=... both become libpq's host.
        const QByteArray keyword = name.toLower().toUtf8();
        if (!known.contains(keyword)) {
            throw EConfigurationError(
                QStringLiteral("The connection string names '%1', which is not a "
                               "PostgreSQL connection setting.").arg(name));
        }
        const QString value = entry.value();
        // PgConnection connects with expand_dbname 0, under which libpq would take such a value as
        // a literal database name; refusing it here gives a clearer message.
        if (keyword == "dbname"
            && (value.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive)
                || value.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive)
                || value.contains(QLatin1Char('=')))) {
            throw EConfigurationError(QStringLiteral(
                "The connection string gives a URI or a second connection string as the "
                "database name; write each setting as its own entry (host=...;dbname=...)."));
        }
        // Dropped here and set to UTF8 once below, whatever the string gave.
        if (keyword == "client_encoding")
            continue; // the program reads and writes UTF-8
        // Remembers a password entry so that a second password from PasswordFile can be refused
        // below.
        passwordGiven = passwordGiven || keyword == "password";
        parameters.append({keyword, value.toUtf8()});
    }
    // The check sits after the loop, so it catches both keys whichever order Password and
    // PasswordFile were written in.
    if (!filePassword.isEmpty()) {
        if (passwordGiven) {
            throw EConfigurationError(QStringLiteral(
                "The connection string gives both a password and a PasswordFile; give one."));
        }
        parameters.append({QByteArrayLiteral("password"), filePassword});
    }
    parameters.append({QByteArrayLiteral("client_encoding"), QByteArrayLiteral("UTF8")});
    // The 10-second default applies only when the string gives no connect_timeout of its own.
    if (!has("connect_timeout"))
        parameters.append({QByteArrayLiteral("connect_timeout"),
                           QByteArray(kDefaultConnectTimeoutSeconds)});
    // As a fallback, this gives way to an application_name given in the string. The program file
    // name is cut to 63 bytes.
    parameters.append({QByteArrayLiteral("fallback_application_name"),
                       jl::platform::programFileName().toUtf8().left(kMaxApplicationName)});
    return parameters;
}

// m_catalog is the Initial Catalog entry, trimmed and upper-cased, and it is never sent to the
// server. m_parameters is built in the initializer list, before the body uses it for the location
// and the session.
PostgresBackend::PostgresBackend(const jl::settings::ConnectionString &connectionString)
    : m_catalog(connectionString.value(QStringLiteral("Initial Catalog")).trimmed().toUpper())
    , m_dialect(std::make_unique<PostgresDialect>())
    , m_parameters(connectionParameters(connectionString))
{
    // A provisional location taken from the string, used only for a connect failure; below it is
    // replaced by the one the live session reports.
    m_location = QStringLiteral("%1:%2/%3").arg(parameterValue(m_parameters, "host"),
                                                parameterValue(m_parameters, "port"),
                                                parameterValue(m_parameters, "dbname"));
    try {
        // The session starts with the default lock timeout and statement timeout 0, which the
        // server treats as no limit.
        m_connection = std::make_shared<PgConnection>(
            m_parameters, jl::pg::SessionSettings{kDefaultLockTimeoutMs, 0});
    } catch (const jl::db::EEngineError &error) {
        const QString user = parameterValue(m_parameters, "user");
        throw EConfigurationError(connectFailureMessage(m_location, user, error.engineText()));
    }
    m_location = m_connection->location();
    try {
        // Any failure, not only EConfigurationError, drops the session before the error
        // propagates.
        checkSchemaVersion();
    } catch (...) {
        m_connection.reset();
        throw;
    }
}

PostgresBackend::~PostgresBackend()
{
    close();
}

// Leaves version 0 when the table has no row. Only a version newer than currentSchema's is
// refused, so an older installation opens.
void PostgresBackend::checkSchemaVersion()
{
    int version = 0;
    try {
        const auto result = m_connection->run(
            QByteArrayLiteral("SELECT max(version) FROM jaillog.schemaversion"));
        // max over an empty table yields one NULL row, hence the null test.
        if (PQntuples(result.get()) > 0 && !PQgetisnull(result.get(), 0, 0))
            version = QByteArray(PQgetvalue(result.get(), 0, 0)).toInt();
    } catch (const jl::db::EEngineError &error) {
        // A missing table and a missing schema both mean that nothing of this program is installed
        // in that database.
        if (error.code() == jl::pg::kUndefinedTable || error.code() == jl::pg::kInvalidSchemaName) {
            throw EConfigurationError(
                QStringLiteral("The database %1 holds no installation of this program: the "
                               "table jaillog.schemaversion is missing.").arg(m_location));
        }
        if (error.code() == jl::pg::kInsufficientPrivilege) {
            throw EConfigurationError(
                QStringLiteral("The user '%1' has no rights on the installation in the "
                               "database %2: %3")
                    .arg(m_connection->userName(), m_location, error.engineText()));
        }
        throw EConfigurationError(QStringLiteral("The database %1 cannot be read: %2")
                                      .arg(m_location, error.engineText()));
    }
    // Worked example: with known = 6, a database at version 7 is refused, while one at 5 or 6
    // opens.
    const int known = jl::schema::currentSchema().version;
    if (version > known) {
        throw EConfigurationError(
            QStringLiteral("The database %1 has schema version %2, newer than version %3 "
                           "that this program knows. Use a newer program.")
                .arg(m_location).arg(version).arg(known));
    }
}

PGconn *PostgresBackend::handle() const
{
    return m_connection ? m_connection->handle() : nullptr;
}

// Every statement path goes through here, so use after close raises EDatabaseError.
PgConnection &PostgresBackend::connection()
{
    if (!m_connection)
        throw EDatabaseError(QStringLiteral("The database connection is closed."));
    return *m_connection;
}

void PostgresBackend::close()
{
    m_locker.reset();
    m_connection.reset();
}

jl::db::StatementHandle PostgresBackend::prepare(const QString &sql)
{
    PgConnection &conn = connection();
    // numbered caches the parsed parameter form per SQL text on the connection, so preparing the
    // same text again does not parse it again.
    return std::make_unique<jl::pg::PgStatement>(m_connection, sql, conn.numbered(sql));
}

bool PostgresBackend::hasTable(const QString &name)
{
    // relkind r and p are ordinary and partitioned tables, so views do not count. The name is
    // lower-cased on the server, because unquoted names are stored in lower case.
    auto query = prepare(QStringLiteral(
        "SELECT 1 FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n "
        "ON n.oid = c.relnamespace WHERE n.nspname = 'jaillog' AND c.relkind IN ('r', 'p') "
        "AND c.relname = lower($1)"));
    query->bindText(1, name);
    query->run();
    return query->next();
}

RecordLocker &PostgresBackend::recordLocker()
{
    // Built on first use from the same connection parameters rather than from m_connection; close
    // drops it.
    if (!m_locker)
        m_locker = std::make_unique<PgRecordLocker>(m_parameters);
    return *m_locker;
}

// The mapping works like this: -1 gives 5000 ms, 0 gives 1 ms, and 250 stays 250.
void PostgresBackend::setLockTimeout(int milliseconds)
{
    // The server's 0 waits for ever; the program's 0 does not wait.
    const int timeout = milliseconds < 0 ? kDefaultLockTimeoutMs : std::max(milliseconds, 1);
    try {
        connection().setLockTimeout(timeout);
    } catch (const jl::db::EEngineError &error) {
        throw EDatabaseError(error.engineText());
    }
}

void PostgresBackend::setStatementTimeLimit(std::chrono::milliseconds limit)
{
    try {
        // A negative limit becomes 0, the server's "no limit".
        connection().setStatementTimeout(int(std::max<qint64>(limit.count(), 0)));
    } catch (const jl::db::EEngineError &error) {
        throw EDatabaseError(error.engineText());
    }
}

bool PostgresBackend::statementTimeLimitHit() const
{
    // True only while the last failed statement was cancelled; checked resets the code to 0 after
    // any success.
    return m_connection && m_connection->lastErrorCode() == jl::pg::kQueryCanceled;
}

jl::pg::ResultPtr PostgresBackend::transactionStatement(const QByteArray &sql)
{
    try {
        // A known environment failure gets environmentFailureMessage's text; any other failure
        // passes the server's text through.
        return connection().run(sql);
    } catch (const jl::db::EEngineError &error) {
        const QString message = environmentFailureMessage(error.code(), error.engineText());
        throw EDatabaseError(message.isEmpty() ? error.engineText() : message);
    }
}

void PostgresBackend::beginTransaction()
{
    transactionStatement(QByteArrayLiteral("BEGIN"));
}

void PostgresBackend::commitTransaction()
{
    // The server answers COMMIT of a transaction an error ended with a rollback.
    const auto result = transactionStatement(QByteArrayLiteral("COMMIT"));
    // PQcmdStatus reads ROLLBACK when the transaction had already failed. Without this test the
    // lost changes would look committed.
    if (qstrcmp(PQcmdStatus(result.get()), "ROLLBACK") == 0)
        throw EDatabaseError(kTransactionLost);
}

void PostgresBackend::rollbackTransaction()
{
    // Returns quietly when the connection is closed or no transaction is open, so it can be called
    // freely after errors; any other status sends ROLLBACK.
    if (!m_connection || PQtransactionStatus(m_connection->handle()) == PQTRANS_IDLE)
        return;
    try {
        // applySettings reapplies the lock and statement timeouts kept in the session's settings.
        // setLockTimeout and setStatementTimeout update those settings even when their SET ran
        // inside the transaction being rolled back.
        m_connection->execute(QByteArrayLiteral("ROLLBACK"));
        // A SET inside the transaction went with it.
        m_connection->applySettings();
    } catch (const jl::db::EEngineError &) {
        // A session the server lost has no transaction left to roll back.
    }
}

bool PostgresBackend::transactionActive()
{
    if (!m_connection)
        return false;
    switch (PQtransactionStatus(m_connection->handle())) {
    case PQTRANS_INTRANS:
    case PQTRANS_ACTIVE:
        return true;
    case PQTRANS_INERROR:
        // The server ended the transaction's work at the error and refuses
        // every statement until it is rolled back: it has ended.
        rollbackTransaction();
        return false;
    default:
        return false;
    }
}

// An empty result means the code is not an environment failure, and the callers then fall back to
// the server's own text.
QString PostgresBackend::environmentFailureMessage(int engineCode,
                                                   const QString &engineText) const
{
    Q_UNUSED(engineText);
    using namespace jl::pg;
    if (isConnectionLoss(engineCode)) {
        // Also the message of a refresh, which had nothing to save.
        return QStringLiteral("The connection to the database server %1 was lost; "
                              "anything being saved was not saved. The program connects "
                              "again at the next try.")
            .arg(m_location);
    }
    // Lock timeout, serialization failure and deadlock all come from concurrent saves, so the
    // message asks the user to try again.
    if (engineCode == kLockNotAvailable || engineCode == kSerializationFailure
        || engineCode == kDeadlockDetected) {
        return QStringLiteral("The database is busy: another workstation is saving and did "
                              "not finish in time. The changes were not saved; please try "
                              "again.");
    }
    if (engineCode == kDiskFull)
        return QStringLiteral("The disk of the database server %1 is full. The changes were "
                              "not saved.").arg(m_location);
    if (engineCode == kOutOfMemory || engineCode == kTooManyConnections)
        return QStringLiteral("The database server %1 is out of resources (%2). The changes "
                              "were not saved.").arg(m_location, engineText);
    if (engineCode == kReadOnlyTransaction)
        return QStringLiteral("The database server %1 accepts no changes now (it is read-only "
                              "or a standby). The changes were not saved.").arg(m_location);
    return {};
}

const PostgresBackend::ProcedureArguments &PostgresBackend::procedureArguments(
    const QString &name)
{
    // The outcome is cached per name, including not found as an empty optional, so a missing
    // procedure throws on each call without another catalog query. ORDER BY p.oid LIMIT 1 takes
    // the oldest of several functions sharing the name.
    auto it = m_procedures.find(name);
    if (it == m_procedures.end()) {
        auto query = prepare(QStringLiteral(
            "SELECT array_to_string(p.proargnames, ','), "
            "array_to_string(p.proargmodes::text[], ',') "
            "FROM pg_catalog.pg_proc p JOIN pg_catalog.pg_namespace n "
            "ON n.oid = p.pronamespace WHERE n.nspname = 'jaillog' AND p.proname = $1 "
            "ORDER BY p.oid LIMIT 1"));
        query->bindText(1, name);
        query->run();
        std::optional<ProcedureArguments> found;
        if (query->next()) {
            // Both arrays come back as comma-joined text, and an unnamed argument shows as an
            // empty name, which is skipped. Modes i, b and v (in, inout, variadic) take a value,
            // while o and t are results only.
            const QStringList names = query->text(0).split(QLatin1Char(','));
            const QStringList modes = query->text(1).split(QLatin1Char(','));
            found.emplace();
            for (qsizetype i = 0; i < names.size(); ++i) {
                // Without modes every argument is an input.
                const QString mode = i < modes.size() ? modes[i] : QStringLiteral("i");
                if (!names[i].isEmpty()
                    && (mode == QLatin1String("i") || mode == QLatin1String("b")
                        || mode == QLatin1String("v") || mode.isEmpty())) {
                    found->inputs << names[i];
                }
            }
        }
        it = m_procedures.insert(name, found);
    }
    if (!*it) {
        throw EDatabaseError(QStringLiteral("Could not find stored procedure '%1' on the "
                                            "database server %2.").arg(name, m_location));
    }
    return **it;
}

void PostgresBackend::callProcedure(TQvSQLDatabase &connection, StoredProcCall &call)
{
    Q_UNUSED(connection);
    // Lower-cased because proname is compared exactly and quotedIdentifier keeps case.
    const QString name = call.baseName().toLower();
    try {
        const ProcedureArguments &arguments = procedureArguments(name);
        QStringList passed;
        QList<QVariant> values;
        // Uses named notation, in the function's declaration order, so an argument the call does
        // not supply is left to the server. Worked example: with inputs (id, name, since) and
        // parameters @Name and @Id, the SQL becomes SELECT * FROM jaillog."proc"("id" => $1,
        // "name" => $2).
        for (const QString &argument : arguments.inputs) {
            // Output-only parameters never become arguments. If two parameters share a name, the
            // first input wins.
            for (const TParam &param : std::as_const(call.params)) {
                if (param.direction() != ParamDirection::Input
                    && param.direction() != ParamDirection::InputOutput) {
                    continue;
                }
                if (withoutPrefix(param.name()).compare(argument, Qt::CaseInsensitive) == 0) {
                    passed << QStringLiteral("%1 => $%2").arg(quotedIdentifier(argument))
                                  .arg(passed.size() + 1);
                    // Values are converted by the dialect and collected in the same order as the $
                    // numbers.
                    values << m_dialect->toBackend(param.value());
                    break;
                }
            }
        }
        const QString sql = QStringLiteral("SELECT * FROM jaillog.%1(%2)")
                                .arg(quotedIdentifier(name), passed.join(QStringLiteral(", ")));
        PgConnection &conn = this->connection();
        // Built on the stack instead of through prepare, but with the same cached parameter
        // numbering.
        jl::pg::PgStatement statement(m_connection, sql, conn.numbered(sql));
        for (qsizetype i = 0; i < values.size(); ++i)
            statement.bind(int(i) + 1, values[i]);
        statement.run();
        // A function returning no row is an error, even when the call wanted only output
        // parameters.
        if (!statement.next()) {
            throw EDatabaseError(QStringLiteral("The stored procedure '%1' returned no row.")
                                     .arg(call.procedureName));
        }
        // Only the first row is read. A column named return_value fills the call's result, and any
        // other column sets each output or in-out parameter of that name, matched without case or
        // @.
        for (int c = 0; c < statement.columnCount(); ++c) {
            const QString column = statement.columnName(c);
            if (column.compare(QLatin1String("return_value"), Qt::CaseInsensitive) == 0) {
                call.result().setValue(statement.programValue(c));
                continue;
            }
            for (TParam &param : call.params) {
                if ((param.direction() == ParamDirection::Output
                     || param.direction() == ParamDirection::InputOutput)
                    && withoutPrefix(param.name()).compare(column, Qt::CaseInsensitive) == 0) {
                    param.setValue(statement.programValue(c));
                }
            }
        }
    } catch (const jl::db::EEngineError &error) {
        // Only engine errors are reworded here; an EDatabaseError from procedureArguments passes
        // through unchanged.
        const QString message = environmentFailureMessage(error.code(), error.engineText());
        throw EDatabaseError(message.isEmpty()
                                 ? QStringLiteral("%1\nProcedure: %2")
                                       .arg(error.engineText(), call.procedureName)
                                 : message);
    }
}
