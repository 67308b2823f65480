#pragma once

#include "engine.h"

#include <QDateTime>
#include <QString>

namespace pgtest {

// The demo jail of an embedded installation as a template database of the
// shared test server: schema, server code, rows, the demo users' passwords
// (hashed at bcrypt's lowest cost), the workstation role and its rights. Made
// on the first call of a process for a kind; its getdate() answers `clock`,
// so statements see a clock standing still (the login procedures keep the
// server's real clock).
struct DemoTemplate
{
    QString database;
    QString workstationRole;
    QString workstationPassword;
};
const DemoTemplate &demoTemplate(const QString &kind, const QString &embeddedFile,
                                 const QDateTime &clock);

// Points the installation in `folder` at `database` (made from the template):
// its settings file and every ConnectLib row, as `account`. A workstation's
// password goes to a pgpass file in the folder. Returns the connection string
// without Initial Catalog.
QString pointInstallationAt(const QString &folder, const QString &settingsFile,
                            const QString &database, const DemoTemplate &demo,
                            ServerAccount account);

// Replaces the server's getdate() in that database with one answering `clock`.
void fixServerClock(const QString &conninfo, const QDateTime &clock);

} // namespace pgtest
