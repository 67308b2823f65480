#pragma once

#include "admin/installation.h"
#include "support/engine.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace jl::admin { class AdminConnection; }
namespace pgtest { class ScopedDatabase; }

// A temporary folder for one installation, removed with everything in it.
class TempInstallation
{
public:
    TempInstallation();
    ~TempInstallation();

    // Where the installation goes; not created until create(), createDemo() or copyDemo().
    QString folder() const;

    jl::admin::InstallationPaths create();
    jl::admin::InstallationPaths createDemo(const jl::admin::DemoOptions &options);

    // This test's own copy of the demo jail for the options, which need a fixed
    // clock. Each kind is generated once per build of the test program and kept
    // beside it; fixtures use this, the tests of the generator createDemo().
    jl::admin::InstallationPaths copyDemo(const jl::admin::DemoOptions &options);
    // The same demo on that engine. On the server the installation names a
    // database of its own, made from a template of the demo (tests/support/pgdemo.h),
    // and connects as `account`; it has no embedded database file then.
    jl::admin::InstallationPaths copyDemo(const jl::admin::DemoOptions &options, Engine engine,
                                          ServerAccount account = ServerAccount::Administrator);

    // The administrator's libpq connection string of the server database of a
    // demo copied to PostgreSQL; empty on the embedded engine.
    QString serverConninfo() const;

    // A connection to the installation's database (after create()).
    jl::admin::AdminConnection &connection();

    // The first column of the first row of a query on that connection.
    QVariant scalar(const QString &sql);
    // The first column of every row of a query on that connection, as text.
    QStringList firstColumn(const QString &sql);

private:
    QTemporaryDir m_dir;
    jl::admin::InstallationPaths m_paths;
    std::unique_ptr<jl::admin::AdminConnection> m_connection;
    std::unique_ptr<pgtest::ScopedDatabase> m_serverDatabase;
};
