#include "tempdatabase.h"

#include "admin/schemabuilder.h"
#include "db/connection/qvsqldatabase.h"
#include "db/dialect/sqlitedialect.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <sqlite3.h>

#include <stdexcept>

TempDatabase::TempDatabase(const QStringList &sqliteStatements)
{
    m_file = m_dir.filePath(QStringLiteral("test.db"));
    const QString name = QStringLiteral("tempdb-setup-") + m_file;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(m_file);
        if (!db.open())
            throw std::runtime_error("cannot create the test database");
        sqlite3 *handle = *static_cast<sqlite3 *const *>(db.driver()->handle().constData());
        static const ServerClock noClock;
        registerSqliteFunctions(handle, &noClock);
        if (sqliteStatements.isEmpty()) {
            jl::admin::createOrMigrateSchema(db);
        } else {
            QSqlQuery q(db);
            for (const QString &statement : sqliteStatements) {
                if (!q.exec(statement))
                    throw std::runtime_error(q.lastError().text().toStdString());
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

QString TempDatabase::connectionString(const QString &catalog) const
{
    return QStringLiteral("Driver=SQLITE;Database=%1;Initial Catalog=%2").arg(m_file, catalog);
}

std::unique_ptr<TQvSQLDatabase> TempDatabase::connect(const QString &catalog) const
{
    auto db = std::make_unique<TQvSQLDatabase>();
    db->setConnectString(connectionString(catalog));
    db->open();
    return db;
}
