#include "demogenerator.h"

#include "bulkinsert.h"
#include "demoaudio.h"
#include "democonfiguration.h"
#include "demolog.h"
#include "demomodel.h"
#include "demopopulation.h"

#include "db/serialdate.h"

#include <QDate>

#include <algorithm>
#include <cmath>

namespace jl::admin::demo {

double toSeconds(double serial)
{
    return std::round(serial * 86400.0) / 86400.0;
}

int yearOf(double serial)
{
    return QDate(1900, 1, 1).addDays(qint64(std::floor(serial))).year();
}

namespace {

// The numbering continues after the highest number of each type and year.
void writeNumbering(DemoJail &jail)
{
    BulkInsert insert(jail.db, "qvNextNumber",
                      {"NumberType", "Agency", "ServerKey", "NumberYear", "LastNumber"});
    for (const auto &[typeYear, last] : jail.numbers.issued()) {
        insert.text(typeYear.first).text(kAgency).text(jail.serverKey).integer(typeYear.second)
            .integer(last).row();
    }
}

} // namespace

DemoGenerator::DemoGenerator(sqlite3 *db, quint32 seed, const QDateTime &now,
                             const DemoSize &size, const QString &serverKey)
    : m_size(size)
    , m_jail(std::make_unique<DemoJail>(db, seed, toSeconds(serialdate::fromDateTime(now)),
                                        std::clamp(size.entries / 300.0, 21.0, 3650.0),
                                        serverKey.toStdString()))
{
}

DemoGenerator::~DemoGenerator() = default;

void DemoGenerator::generate()
{
    writeConfiguration(*m_jail);
    writePopulation(*m_jail, m_size.inmates);
    writeLog(*m_jail, m_size);
    writeAudioNotes(*m_jail);
    writeNumbering(*m_jail);
}

} // namespace jl::admin::demo
