#include "tempinstallation.h"

#include "installationcache.h"

#include "admin/adminconnection.h"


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

jl::admin::InstallationPaths TempInstallation::copyDemo(const jl::admin::DemoOptions &options)
{
    // A demo made on the current time would go stale in the cache.
    if (!options.now.isValid())
        throw std::invalid_argument("a copied demo needs a fixed clock (DemoOptions::now)");
    const QString kind = QStringLiteral("demo-%1-%2-%3-%4-%5")
                             .arg(options.seed)
                             .arg(options.entries)
                             .arg(options.inmates)
                             .arg(options.watches)
                             .arg(options.now.toString(QStringLiteral("yyyyMMddTHHmmss")));
    installationcache::copyInto(
        kind,
        [&options](const QString &folder) {
            jl::admin::createDemoInstallation(folder, options);
        },
        folder());
    m_paths = jl::admin::findInstallation(folder());
    return m_paths;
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
