#pragma once

#include "sqldialect.h"

#include <QStringList>

#include <functional>

class QDateTime;

namespace jl::schema { class Catalog; }

// T-SQL on the embedded engine: hints dropped, names and TOP rewritten, server
// functions mapped to the functions registerSqliteFunctions() installs, ISO
// datetime literals turned into serial days.
class SqliteDialect : public SqlDialect
{
public:
    explicit SqliteDialect(const jl::schema::Catalog *catalog = nullptr);

    // Several statements of one batch come back separated by ";\n".
    QString translate(const QString &tsql) const override;
    QVariant toBackend(const QVariant &value) const override;

    // The statements of a batch, each translated on its own: the engine runs one
    // statement per call, so "UPDATE ... SELECT @@ROWCOUNT" becomes two.
    QStringList translateBatch(const QString &tsql) const override;

private:
    const jl::schema::Catalog *m_catalog;
};

// The server's current time, as GETDATE() and friends see it. Tests inject one.
using ServerClock = std::function<QDateTime()>;

// Until the emitter moves to the backend folder, users of the dialect find
// the function registration here.
#include "db/backends/sqlite/sqlitefunctions.h"
