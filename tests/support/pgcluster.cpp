/*
 * Starts one private PostgreSQL server for the test process and hands out databases on it.
 * Cluster::shared builds the Cluster on its first call, and the constructor runs start. start
 * finds the server programs, takes the initdb result that templateCluster keeps once per server
 * version, copies it into a fresh temporary folder and spawns postgres on a probed loopback port,
 * trying again when the server dies before it answers. When the process is root, ServerAccount and
 * giveTo make the server programs run as, and own the files of, the postgres account.
 * createDatabase, dropDatabase and exec each open a short Connection as jl_admin, and stop, run by
 * the destructor, quits the server and deletes its folder.
 */
#include "pgcluster.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>

#include <libpq-fe.h>

#include <arpa/inet.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <stdexcept>
#include <vector>

namespace pgtest {

namespace {

// Every failure in this file leaves as a std::runtime_error carrying this message.
[[noreturn]] void fail(const QString &what)
{
    throw std::runtime_error(what.toStdString());
}

// The server refuses to run as root; a root test process runs it as the
// account the postgresql package made.
struct ServerAccount
{
    bool switchUser = false;
    uid_t uid = 0;
    gid_t gid = 0;
};

// Returns switchUser false unless the effective user is root, so callers skip both the chown and
// the identity change. As root, a missing postgres account throws here instead of the server
// refusing to run later.
ServerAccount serverAccount()
{
    ServerAccount account;
    if (geteuid() != 0)
        return account;
    const passwd *pw = getpwnam("postgres");
    if (!pw)
        fail(QStringLiteral("The tests run as root and there is no 'postgres' account to run "
                            "the PostgreSQL server as; install the postgresql package "
                            "(scripts/install-deps.sh)."));
    account.switchUser = true;
    account.uid = pw->pw_uid;
    account.gid = pw->pw_gid;
    return account;
}

// Does nothing when no user switch is needed; otherwise runs a recursive chown to the numeric
// uid:gid and blocks until it ends, throwing on a nonzero exit.
void giveTo(const ServerAccount &account, const QString &path)
{
    if (!account.switchUser)
        return;
    QProcess chown;
    chown.start(
        QStringLiteral("chown"),
        {QStringLiteral("-R"), QStringLiteral("%1:%2").arg(account.uid).arg(account.gid), path});
    if (!chown.waitForFinished(-1) || chown.exitCode() != 0)
        fail(QStringLiteral("cannot give %1 to the server's account").arg(path));
}

// Tries $JL_PG_BINDIR first, then each /usr/lib/postgresql/<n>/bin with the highest number first
// (16 before 15 before 9). toInt gives 0 for a name that is not a number, so such folders sort
// last. The first folder holding both an executable initdb and an executable postgres wins.
QString findBinDir()
{
    const QByteArray fromEnv = qgetenv("JL_PG_BINDIR");
    QStringList candidates;
    if (!fromEnv.isEmpty())
        candidates << QString::fromLocal8Bit(fromEnv);
    QDir versions(QStringLiteral("/usr/lib/postgresql"));
    QStringList found = versions.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    std::sort(found.begin(), found.end(),
              [](const QString &a, const QString &b) { return a.toInt() > b.toInt(); });
    for (const QString &v : found)
        candidates << versions.filePath(v + QStringLiteral("/bin"));
    for (const QString &dir : candidates) {
        if (QFileInfo(dir + QStringLiteral("/initdb")).isExecutable()
            && QFileInfo(dir + QStringLiteral("/postgres")).isExecutable())
            return dir;
    }
    fail(QStringLiteral("The PostgreSQL server programs (initdb, postgres) were not found in "
                        "/usr/lib/postgresql/*/bin or $JL_PG_BINDIR; install the postgresql "
                        "package (scripts/install-deps.sh)."));
}

// Runs a server program as the server's account.
void prepareProcess(QProcess &process, const ServerAccount &account)
{
    // The modifier runs in the child between fork and exec, so only the child changes identity.
    // Groups go first, then the gid, then the uid, because after setuid a non-root process can no
    // longer change the other two. On any failure the child exits with 126 instead of running the
    // program as root.
    process.setChildProcessModifier([account] {
        if (account.switchUser) {
            if (setgroups(0, nullptr) != 0 || setgid(account.gid) != 0 || setuid(account.uid) != 0)
                _exit(126);
        }
    });
}

// Merging the channels puts both stdout and stderr into the failure message. Waits with no time
// limit and returns the output on success.
QString runToEnd(const QString &program, const QStringList &args, const ServerAccount &account)
{
    QProcess process;
    prepareProcess(process, account);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        fail(QStringLiteral("%1 failed: %2")
                 .arg(QFileInfo(program).fileName(),
                      QString::fromLocal8Bit(process.readAll()).trimmed()));
    }
    return QString::fromLocal8Bit(process.readAll());
}

// The server as a child of this process; the kernel stops it when the test
// process ends, however it ends.
qint64 spawnServer(const QString &program, const QStringList &args, const QString &logFile,
                   const ServerAccount &account)
{
    // All the strings and argv are built before fork, so the child only calls system functions
    // between fork and execv.
    const QByteArray path = QFile::encodeName(program);
    const QByteArray log = QFile::encodeName(logFile);
    std::vector<QByteArray> storage;
    for (const QString &a : args)
        storage.push_back(a.toLocal8Bit());
    // argv[0] is the program path and the list ends with the null pointer that execv needs. The
    // pointers point into storage, which must stay alive until execv.
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(path.constData()));
    for (QByteArray &a : storage)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // Taken before fork, so the child can tell whether the parent has already died before prctl
    // took effect.
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0)
        fail(QStringLiteral("cannot start ") + program);
    if (pid == 0) {
        // Sends the server's stdout and stderr, appended, to the log file. If open fails, the
        // child keeps the descriptors it inherited.
        const int fd = ::open(log.constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (fd >= 0) {
            ::dup2(fd, 1);
            ::dup2(fd, 2);
            ::close(fd);
        }
        if (account.switchUser) {
            if (setgroups(0, nullptr) != 0 || setgid(account.gid) != 0 || setuid(account.uid) != 0)
                _exit(126);
        }
        // After the user switch: changing credentials clears the signal.
        prctl(PR_SET_PDEATHSIG, SIGQUIT);
        // If the parent ended between fork and prctl, the death signal will never come, so the
        // child exits instead of leaving an orphaned server.
        if (::getppid() != parent)
            _exit(0);
        ::execv(path.constData(), argv.data());
        // Reached only when execv failed.
        _exit(127);
    }
    return pid;
}

int freeLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t size = sizeof address;
    int port = 0;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr *>(&address), size) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    if (fd >= 0)
        ::close(fd);
    if (port == 0)
        fail(QStringLiteral("no free port on 127.0.0.1"));
    return port;
}

// The password initdb gives jl_admin. The Cluster keeps it in m_password for conninfo.
const char kPassword[] = "jl-test-admin";

// initdb is the slow part; its result is kept beside the test program, per
// server version, and copied by every process. Made in a folder of its own and
// renamed into place, so processes started side by side never see half of it.
QString templateCluster(const QString &binDir, const ServerAccount &account)
{
    // The mutex keeps threads of this process apart. Other processes are kept apart by their own
    // uuid-named work folders and the final rename.
    static QMutex mutex;
    const QMutexLocker lock(&mutex);
    // The version is the name of binDir's parent: /usr/lib/postgresql/16/bin gives "16" and ready
    // <appdir>/pg-cache/cluster-16.
    const QString version = QFileInfo(binDir).dir().dirName();
    const QString root = QCoreApplication::applicationDirPath() + QStringLiteral("/pg-cache");
    const QString ready = root + QStringLiteral("/cluster-") + version;
    // Only a complete cluster is ever renamed to ready, so PG_VERSION there means a finished
    // cluster.
    if (QFileInfo::exists(ready + QStringLiteral("/PG_VERSION")))
        return ready;
    QDir().mkpath(root);
    const QString work
        = ready + QStringLiteral(".making-") + QUuid::createUuid().toString(QUuid::Id128);
    const QString pwfile = work + QStringLiteral(".pw");
    {
        // Written before giveTo so the postgres account owns it and initdb can read it.
        QFile file(pwfile);
        if (!file.open(QIODevice::WriteOnly) || file.write(kPassword) < 0)
            fail(QStringLiteral("cannot write ") + pwfile);
    }
    QDir().mkpath(work);
    QFile::setPermissions(work, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    giveTo(account, work);
    giveTo(account, pwfile);
    // The execute bit for others lets the postgres account pass through pg-cache, which root owns,
    // to reach its work folder.
    if (account.switchUser)
        QFile::setPermissions(root, QFile::permissions(root) | QFile::ExeOther);
    try {
        // Makes superuser jl_admin with a scram-sha-256 password read from pwfile, in UTF8 and the
        // C.UTF-8 locale. --no-sync skips flushing to disk.
        runToEnd(binDir + QStringLiteral("/initdb"),
                 {QStringLiteral("-D"), work, QStringLiteral("-U"), QStringLiteral("jl_admin"),
                  QStringLiteral("--pwfile=") + pwfile, QStringLiteral("-A"),
                  QStringLiteral("scram-sha-256"), QStringLiteral("-E"), QStringLiteral("UTF8"),
                  QStringLiteral("--locale=C.UTF-8"), QStringLiteral("--no-sync"),
                  QStringLiteral("--no-instructions")},
                 account);
    } catch (...) {
        // On failure the password file and the partial cluster are removed before the error goes
        // on.
        QFile::remove(pwfile);
        QDir(work).removeRecursively();
        throw;
    }
    QFile::remove(pwfile);
    // rename fails when another process has already put its own cluster at ready. This copy is
    // then thrown away and that one is used; the check below throws if ready is still missing.
    if (!QDir().rename(work, ready))
        QDir(work).removeRecursively();
    if (!QFileInfo::exists(ready + QStringLiteral("/PG_VERSION")))
        fail(QStringLiteral("initdb left no cluster in ") + ready);
    return ready;
}

// Copies the cluster with its modes; the server insists on an owner-only folder.
void copyCluster(const QString &from, const QString &to)
{
    // cp -a keeps modes and owners, so the copy stays owner-only and owned by the server's
    // account.
    QProcess cp;
    cp.start(QStringLiteral("cp"), {QStringLiteral("-a"), from, to});
    if (!cp.waitForFinished(-1) || cp.exitCode() != 0)
        fail(QStringLiteral("cannot copy the test cluster to ") + to);
}

// One libpq connection for the lifetime of the object. The constructor throws unless the status is
// CONNECTION_OK.
class Connection
{
public:
    explicit Connection(const QString &conninfo)
        : m_conn(PQconnectdb(conninfo.toUtf8().constData()))
    {
        if (PQstatus(m_conn) != CONNECTION_OK)
            fail(QStringLiteral("cannot connect to the test server: ")
                 + QString::fromUtf8(PQerrorMessage(m_conn)).trimmed());
    }
    ~Connection() { PQfinish(m_conn); }
    // The error text is copied out before PQclear frees the result. Both the command and the
    // row-returning statuses count as success.
    void exec(const QString &sql)
    {
        PGresult *result = PQexec(m_conn, sql.toUtf8().constData());
        const ExecStatusType status = PQresultStatus(result);
        const QString error = QString::fromUtf8(PQresultErrorMessage(result)).trimmed();
        PQclear(result);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
            fail(QStringLiteral("%1: %2").arg(sql, error));
    }

private:
    PGconn *m_conn;
};

} // namespace

// A function-local static, built on the first call and destroyed at exit, when its destructor
// stops the server. If start throws, the initialisation is not finished, so the next call tries
// again.
Cluster &Cluster::shared()
{
    static Cluster cluster;
    return cluster;
}

// m_password is set before start because start leaves the Cluster ready for conninfo.
Cluster::Cluster()
    : m_password(QString::fromLatin1(kPassword))
{
    start();
}

Cluster::~Cluster()
{
    stop();
}

QString Cluster::conninfo(const QString &database) const
{
    return QStringLiteral("host=%1 port=%2 user=%3 password=%4 dbname=%5 connect_timeout=10")
        .arg(host())
        .arg(m_port)
        .arg(adminUser(), m_password, database);
}

qint64 Cluster::serverPid() const
{
    return m_pid;
}

void Cluster::start()
{
    m_binDir = findBinDir();
    const ServerAccount account = serverAccount();
    const QString source = templateCluster(m_binDir, account);

    // Auto-remove is off because the folder must outlive this QTemporaryDir; stop deletes it.
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/jl-pg-XXXXXX"));
    root.setAutoRemove(false);
    if (!root.isValid())
        fail(QStringLiteral("cannot create a folder for the test server"));
    m_root = root.path();
    const QString data = m_root + QStringLiteral("/data");
    // The data folder is copied from the template and then the whole root is given to the server's
    // account, including the log file the server appends to.
    copyCluster(source, data);
    giveTo(account, m_root);

    // A port taken between the probe and the server's bind is tried again.
    for (int attempt = 0; attempt < 5; ++attempt) {
        // Each attempt probes a new port.
        m_port = freeLoopbackPort();
        // The Unix socket goes into m_root. Durability is turned off because the cluster is thrown
        // away.
        const QStringList args
            = {QStringLiteral("-D"), data,
               QStringLiteral("-p"), QString::number(m_port),
               QStringLiteral("-c"), QStringLiteral("listen_addresses=127.0.0.1"),
               QStringLiteral("-c"), QStringLiteral("unix_socket_directories=") + m_root,
               QStringLiteral("-c"), QStringLiteral("fsync=off"),
               QStringLiteral("-c"), QStringLiteral("synchronous_commit=off"),
               QStringLiteral("-c"), QStringLiteral("full_page_writes=off"),
               QStringLiteral("-c"), QStringLiteral("shared_buffers=32MB"),
               QStringLiteral("-c"), QStringLiteral("max_connections=60"),
               QStringLiteral("-c"), QStringLiteral("log_min_messages=warning")};
        // The log keeps growing across attempts, so the error at the end shows every attempt.
        m_pid = spawnServer(m_binDir + QStringLiteral("/postgres"), args,
                            m_root + QStringLiteral("/server.log"), account);
        // The probe carries no user or password: PQping only reports whether the server accepts
        // connections.
        const QByteArray probe = QStringLiteral("host=127.0.0.1 port=%1 dbname=postgres "
                                                "connect_timeout=2")
                                     .arg(m_port)
                                     .toUtf8();
        // Waits for the server, not for a time: it answers, or it has exited.
        while (PQping(probe.constData()) != PQPING_OK) {
            int status = 0;
            // With WNOHANG, waitpid returns the pid only once the server has exited, which also
            // reaps it. Setting m_pid to 0 marks this attempt as failed.
            if (::waitpid(pid_t(m_pid), &status, WNOHANG) == pid_t(m_pid)) {
                m_pid = 0;
                break;
            }
            QThread::msleep(10);
        }
        // A positive m_pid means the ping answered.
        if (m_pid > 0)
            return;
    }
    // Reached after five failed attempts; the log text goes into the exception.
    QFile log(m_root + QStringLiteral("/server.log"));
    const QString text
        = log.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(log.readAll()) : QString();
    fail(QStringLiteral("the test PostgreSQL server did not start: ") + text.trimmed());
}

// Called only from the destructor. SIGQUIT asks for an immediate shutdown, waitpid reaps the
// server, and removing m_root deletes the data and the log with it.
void Cluster::stop()
{
    if (m_pid > 0) {
        // Immediate shutdown: the cluster is thrown away.
        ::kill(pid_t(m_pid), SIGQUIT);
        int status = 0;
        ::waitpid(pid_t(m_pid), &status, 0);
        m_pid = 0;
    }
    if (!m_root.isEmpty())
        QDir(m_root).removeRecursively();
}

// The pid keeps names apart between processes and the counter keeps them apart within one: pid
// 4242 making its third database gives t4242_3. An empty template means template0. Both names go
// into the SQL unquoted.
QString Cluster::createDatabase(const QString &templateDatabase)
{
    const QString name
        = QStringLiteral("t%1_%2").arg(QCoreApplication::applicationPid()).arg(++m_databases);
    const QString from
        = templateDatabase.isEmpty() ? QStringLiteral("template0") : templateDatabase;
    // A copied file costs less than its pages written through the WAL, with fsync off.
    Connection(conninfo())
        .exec(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2 ENCODING 'UTF8' STRATEGY FILE_COPY")
                  .arg(name, from));
    return name;
}

// FORCE ends other sessions on the database first, and IF EXISTS makes a second drop of the same
// name harmless.
void Cluster::dropDatabase(const QString &name)
{
    Connection(conninfo())
        .exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
}

// Opens a new connection for each call.
void Cluster::exec(const QString &database, const QString &sql)
{
    Connection(conninfo(database)).exec(sql);
}

// Constructing it may start the shared server and throw if that fails.
ScopedDatabase::ScopedDatabase(const QString &templateDatabase)
    : m_name(Cluster::shared().createDatabase(templateDatabase))
{}

ScopedDatabase::~ScopedDatabase()
{
    // A failure is swallowed because a destructor must not throw.
    try {
        Cluster::shared().dropDatabase(m_name);
    } catch (const std::exception &) {
        // A test that broke its database still leaves the server to the next.
    }
}

} // namespace pgtest
