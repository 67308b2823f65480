#pragma once

#include <QDateTime>
#include <QString>

#include <memory>

struct sqlite3;

namespace jl::admin::demo {

struct DemoSize
{
    int entries = 2500;    // log entries of all three logs
    int inmates = 150;     // current bookings
    int watches = 12;      // open watches
};

// Fills a database that has the current schema and nothing else with a
// generated jail: the same seed and clock give the same rows.
class DemoGenerator
{
public:
    DemoGenerator(sqlite3 *db, quint32 seed, const QDateTime &now, const DemoSize &size,
                  const QString &serverKey);
    ~DemoGenerator();

    // Loads every table in one transaction; throws EQvError on failure.
    void generate();

private:
    class Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace jl::admin::demo
