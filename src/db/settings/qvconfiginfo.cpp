#include "qvconfiginfo.h"

#include "db/connection/databasebackend.h"
#include "db/connection/qvsqldatabase.h"
#include "db/dataset/qvmsquery.h"
#include "db/dialect/sqltext.h"
#include "db/errors.h"

#include <QFile>
#include <QRegularExpression>

#include <sys/stat.h>

namespace {

// Which file a path names now; none when it names no file.
std::optional<TQvConfigInfo::FileIdentity> identityOf(const QString &path)
{
    struct stat info{};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return TQvConfigInfo::FileIdentity{quint64(info.st_dev), quint64(info.st_ino)};
}

// Opens the lookup; a database without ConnectLib is the installation's
// mistake (a wrong or empty file), not a failing statement.
void openLookup(TQvSQLDatabase &db, TQvMSQuery &query, const QString &settingsFile)
{
    try {
        query.open();
    } catch (const EDatabaseError &) {
        DatabaseBackend &backend = db.backend();
        if (backend.hasTable(QStringLiteral("ConnectLib")))
            throw;
        throw EConfigurationError(
            QStringLiteral("The database '%1' that the settings file '%2' names "
                           "(DataProvider.ConnStr) has no ConnectLib table: it is not the "
                           "configuration database of this program.")
                .arg(backend.location(), settingsFile));
    }
}

} // namespace

TQvConfigInfo::~TQvConfigInfo() = default;

TQvSQLDatabase &TQvConfigInfo::lookupConnection() const
{
    const QString connectionString = this->connectionString();
    // A database file moved away, replaced or deleted since is not read on:
    // the lookup opens what the path names now.
    if (m_lookup && m_lookupFile && identityOf(m_lookup->backend().location()) != m_lookupFile)
        m_lookup.reset();
    if (!m_lookup || m_lookupString != connectionString) {
        m_lookup.reset();
        auto db = std::make_unique<TQvSQLDatabase>();
        db->setConnectString(connectionString);
        db->setLoginPrompt(false);
        db->options().DefaultLockTimeout = -1;
        db->open();
        m_lookupFile = identityOf(db->backend().location());
        m_lookup = std::move(db);
        m_lookupString = connectionString;
    }
    return *m_lookup;
}

// Runs a lookup on the lookup connection; after any failure the next lookup
// opens the file afresh, so a replaced or repaired file is seen.
template <typename Read>
auto TQvConfigInfo::lookup(Read read) const
{
    try {
        TQvSQLDatabase &db = lookupConnection();
        auto query = db.CreateDataSet();
        query->setReadOnly(true);
        return read(db, *query);
    } catch (...) {
        m_lookup.reset();
        throw;
    }
}

std::unique_ptr<TQvConfigInfo> TQvConfigInfo::forSettingsFile(const QString &settingsFile)
{
    auto config = std::make_unique<TQvConfigInfo>(TTessarynIni::Initialization::Deferred);
    config->setOverrideIniFileName(true);
    config->setTessarynIni(settingsFile);
    return config;
}

QString TQvConfigInfo::LookupProgramValue(const QString &programId, const QString &field,
                                          const QString &defaultValue) const
{
    // The column name is written into the statement; only plain names pass.
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!plainName.match(field).hasMatch())
        throw EQvError(QStringLiteral("Invalid ConnectLib column name '%1'").arg(field));
    return lookup([&](TQvSQLDatabase &db, TQvMSQuery &query) {
        query.setSQLText(QStringLiteral("SELECT ") + field + QStringLiteral(", UseInitial ")
                         + QStringLiteral("FROM ConnectLib (readuncommitted) WHERE ProgramID = ")
                         + jl::sql::quotedString(programId));
        openLookup(db, query, tessarynIni());
        if (query.isEmpty())
            return QString();
        if (query.fieldByName(QStringLiteral("UseInitial")).asBoolean())
            return defaultValue;
        return query.fields(0).asString();
    });
}

void TQvConfigInfo::GetProgramList(QStringList &programs) const
{
    lookup([&](TQvSQLDatabase &db, TQvMSQuery &query) {
        query.setSQLText(QStringLiteral(
            "SELECT ProgramID FROM ConnectLib (readuncommitted) ORDER BY ProgramID"));
        openLookup(db, query, tessarynIni());
        programs.clear();
        for (query.first(); !query.eof(); query.next())
            programs << query.fields(0).asString();
        return 0;
    });
}
