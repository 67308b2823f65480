#include "adminconnection.h"

#include "db/errors.h"
#include "db/privatefiles.h"
#include "db/uniqueid.h"

#include <QDateTime>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <sqlite3.h>

namespace jl::admin {

AdminConnection::AdminConnection(const QString &databaseFile, Mode mode)
    : m_connectionName(QStringLiteral("jl_admin_") + NewUniqueKey())
    , m_clock([] { return QDateTime::currentDateTime(); })
{
    if (mode == Mode::OpenExisting && !QFileInfo(databaseFile).isFile())
        throw EDatabaseError(QStringLiteral("The database file '%1' does not exist.")
                                 .arg(databaseFile));
    if (mode == Mode::OpenExisting)
        jl::privatefiles::checkDatabaseFileIsPrivate(databaseFile);

    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    m_db.setDatabaseName(databaseFile);
    m_db.setConnectOptions(mode == Mode::Create
                               ? QStringLiteral("QSQLITE_BUSY_TIMEOUT=30000")
                               : QStringLiteral("QSQLITE_OPEN_READWRITE_NO_CREATE;"
                                                "QSQLITE_BUSY_TIMEOUT=30000"));
    auto fail = [this](const QString &message) {
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connectionName);
        throw EDatabaseError(message);
    };
    if (!m_db.open())
        fail(QStringLiteral("The database file '%1' cannot be opened: %2")
                 .arg(databaseFile, m_db.lastError().text()));

    const QVariant native = m_db.driver()->handle();
    if (native.isValid() && qstrcmp(native.typeName(), "sqlite3*") == 0)
        m_handle = *static_cast<sqlite3 *const *>(native.constData());
    if (!m_handle)
        fail(QStringLiteral("The SQLite driver gives no native handle."));

    QSqlQuery probe(m_db);
    if (!probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")))
        fail(QStringLiteral("The file '%1' is not a database: %2")
                 .arg(databaseFile, probe.lastError().databaseText()));
    probe.finish();
    registerSqliteFunctions(m_handle, &m_clock);
}

AdminConnection::~AdminConnection()
{
    if (m_db.isValid()) {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connectionName);
    }
}

void AdminConnection::exec(const QString &sql)
{
    QSqlQuery query(m_db);
    if (!query.exec(sql))
        throw EDatabaseError(QStringLiteral("%1\nStatement: %2")
                                 .arg(query.lastError().text(), sql));
}

} // namespace jl::admin
