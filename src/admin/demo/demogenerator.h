#pragma once

#include <QDateTime>
#include <QString>

#include <memory>

struct sqlite3;

namespace jl::admin::demo {

struct DemoJail;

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

    // Writes every table; the caller holds the transaction. Throws EQvError.
    void generate();

private:
    DemoSize m_size;
    std::unique_ptr<DemoJail> m_jail;
};

} // namespace jl::admin::demo
