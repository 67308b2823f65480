#include "tempinstallation.h"

#include "installationcache.h"
#include "pgcluster.h"
#include "pgdemo.h"

#include "admin/adminconnection.h"

#include <QFile>

#include <stdexcept>

TempInstallation::TempInstallation() = default;
TempInstallation::~TempInstallation() = default;

QString TempInstallation::folder() const
{
    return m_dir.filePath(QStringLiteral("jail"));
}

jl::admin::InstallationPaths TempInstallation::create()
{
    m_paths = jl::admin::createInstallation(folder());
    return m_paths;
}

jl::admin::InstallationPaths TempInstallation::createDemo(const jl::admin::DemoOptions &options)
{
    m_paths = jl::admin::createDemoInstallation(folder(), options);
    return m_paths;
}

namespace {

QString demoKind(const jl::admin::DemoOptions &options)
{
    return QStringLiteral("demo-%1-%2-%3-%4-%5")
        .arg(options.seed)
        .arg(options.entries)
        .arg(options.inmates)
        .arg(options.watches)
        .arg(options.now.toString(QStringLiteral("yyyyMMddTHHmmss")));
}

} // namespace

jl::admin::InstallationPaths TempInstallation::copyDemo(const jl::admin::DemoOptions &options)
{
    // A demo made on the current time would go stale in the cache.
    if (!options.now.isValid())
        throw std::invalid_argument("a copied demo needs a fixed clock (DemoOptions::now)");
    installationcache::copyInto(
        demoKind(options),
        [&options](const QString &folder) {
            jl::admin::createDemoInstallation(folder, options);
        },
        folder());
    m_paths = jl::admin::findInstallation(folder());
    return m_paths;
}

jl::admin::InstallationPaths TempInstallation::copyDemo(const jl::admin::DemoOptions &options,
                                                        Engine engine, ServerAccount account)
{
    copyDemo(options);
    if (engine == Engine::Sqlite)
        return m_paths;
    const auto &demo = pgtest::demoTemplate(demoKind(options), m_paths.databaseFile,
                                            options.now);
    m_serverDatabase = std::make_unique<pgtest::ScopedDatabase>(demo.database);
    pgtest::pointInstallationAt(m_paths.folder, m_paths.settingsFile, m_serverDatabase->name(),
                                demo, account);
    QFile::remove(m_paths.databaseFile);
    m_paths.databaseFile.clear();
    return m_paths;
}

QString TempInstallation::serverConninfo() const
{
    return m_serverDatabase ? m_serverDatabase->conninfo() : QString();
}

jl::admin::AdminConnection &TempInstallation::connection()
{
    if (!m_connection)
        m_connection = std::make_unique<jl::admin::AdminConnection>(m_paths.databaseFile);
    return *m_connection;
}

QVariant TempInstallation::scalar(const QString &sql)
{
    jl::db::StatementHandle query;
    try {
        query = connection().query(sql);
    } catch (const EDatabaseError &error) {
        throw std::runtime_error(error.what());
    }
    return query->next() ? query->value(0) : QVariant();
}

QStringList TempInstallation::firstColumn(const QString &sql)
{
    jl::db::StatementHandle query;
    try {
        query = connection().query(sql);
    } catch (const EDatabaseError &error) {
        throw std::runtime_error(error.what());
    }
    QStringList rows;
    while (query->next())
        rows << query->text(0);
    return rows;
}
