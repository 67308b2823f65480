#pragma once

#include <QHash>
#include <QString>

#include <functional>
#include <optional>

namespace jl::schema { struct Schema; }

namespace jl::admin::pg {

class AdminConnection;

struct CopyOptions
{
    // The embedded file's password hashes are argon2id, which the server
    // cannot check: a user whose password this answers gets a server hash of
    // it; the others keep theirs and cannot log in until it is set again.
    std::function<std::optional<QString>(const QString &userName)> passwordOf;
};

// Rows copied, by table (the server's name).
using CopyCounts = QHash<QString, qint64>;

// Replaces the rows of every table of the definition in the installation's
// schema with those of the embedded database file, in one transaction:
// serial days become timestamps, flags 0/1, blobs bytea. The watches' derived
// columns are set once at the end; then VACUUM (ANALYZE).
CopyCounts copyEmbeddedDatabase(const QString &databaseFile, AdminConnection &conn,
                                const CopyOptions &options = {});
CopyCounts copyEmbeddedDatabase(const QString &databaseFile, AdminConnection &conn,
                                const jl::schema::Schema &schema, const CopyOptions &options);

} // namespace jl::admin::pg
