#pragma once

#include <QString>

namespace jl::admin::pg {

class AdminConnection;

struct WorkstationRole
{
    QString name;
    QString password;  // never shown, never logged; goes to the pgpass file only
};

// Creates the role the workstations connect as, with a new random password
// (a role of that name gets the new password), and gives it its rights.
WorkstationRole createWorkstationRole(AdminConnection &conn, const QString &roleName);

// The workstation role's rights on the installation's objects as they are
// now; run again after a migration that adds objects.
void grantWorkstationRights(AdminConnection &conn, const QString &roleName);

// Writes the owner-only pgpass file that holds the role's password for this
// server and database.
void writePgpassFile(const QString &path, const QString &host, int port,
                     const QString &database, const WorkstationRole &role);

} // namespace jl::admin::pg
