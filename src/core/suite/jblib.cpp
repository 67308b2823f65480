#include "jblib.h"

#include "suitemodule.h"

#include "db/connection/qvsqldatabase.h"
#include "db/dataset/qvmsquery.h"
#include "db/settings/jailinifile.h"
#include "db/settings/qvconfiginfo.h"

namespace {

ConfigInfoFactory &configInfoFactory()
{
    static ConfigInfoFactory factory;
    return factory;
}

HelpViewer &helpViewer()
{
    static HelpViewer viewer;
    return viewer;
}

QString &helpFile()
{
    static QString file;
    return file;
}

template<typename T, typename Read>
T readOrDefault(const T &defaultValue, const char *routine, Read read)
{
    try {
        return read();
    } catch (const std::exception &e) {
        jl::suite::showError(e, QStringLiteral(" On: TfrmJBInmRecView.%1()")
                                    .arg(QLatin1String(routine)));
        return defaultValue;
    }
}

} // namespace

QString ReadJailIniFileStr(const QString &folder, const QString &fileName,
                           const QString &section, const QString &key,
                           const QString &defaultValue,
                           const jl::settings::FileSystemProbe &probe)
{
    return readOrDefault(defaultValue, "ReadJailIniFileStr", [&] {
        return jl::settings::ReadJailIniFileStr(folder, fileName, section, key, defaultValue,
                                                probe);
    });
}

bool ReadJailIniFileBol(const QString &folder, const QString &fileName,
                        const QString &section, const QString &key, bool defaultValue,
                        const jl::settings::FileSystemProbe &probe)
{
    return readOrDefault(defaultValue, "ReadJailIniFileBol", [&] {
        return jl::settings::ReadJailIniFileBol(folder, fileName, section, key, defaultValue,
                                                probe);
    });
}

int ReadJailIniFileInt(const QString &folder, const QString &fileName,
                       const QString &section, const QString &key, int defaultValue,
                       const jl::settings::FileSystemProbe &probe)
{
    return readOrDefault(defaultValue, "ReadJailIniFileInt", [&] {
        return jl::settings::ReadJailIniFileInt(folder, fileName, section, key, defaultValue,
                                                probe);
    });
}

void setJailLibConfigInfoFactory(ConfigInfoFactory factory)
{
    configInfoFactory() = std::move(factory);
}

int GetLastJailLogRunningCountForSpecificFacilityDorm(const QString &facilityCode,
                                                      const QString &dormCode)
{
    try {
        // Declared in this order so the query goes first, then the connection,
        // then the settings, also when a step throws.
        std::unique_ptr<TQvCustomConfigInfo> config =
            configInfoFactory() ? configInfoFactory()() : std::make_unique<TQvConfigInfo>();
        auto db = jl::suite::makeConnection(QStringLiteral("dbJail"), QStringLiteral("JAIL"),
                                            *config, QString());
        auto query = db->CreateDataSet();
        query->setReadOnly(true);
        query->setSQLText(QStringLiteral(
            "SELECT top 1 runningcount FROM JBLOG  (READUNCOMMITTED)  where FACICODE = :FACICODE "
            "AND DOORMSCODE = :DORMCODE  order by EntryDateTime desc "));
        query->paramByName(QStringLiteral("DORMCODE")).setAsString(dormCode);
        query->paramByName(QStringLiteral("FACICODE")).setAsString(facilityCode);
        query->open();
        const int count = query->isEmpty() ? 0 : query->fields(0).asInteger();
        query->close();
        return count;
    } catch (const std::exception &e) {
        jl::suite::showError(e, QStringLiteral(
            " On utJB_Lib - Funtion: GetLastJailLogRunningCountForSpecificFacilityDorm"));
        return 0;
    }
}

void setHelpViewer(HelpViewer viewer)
{
    helpViewer() = std::move(viewer);
}

QString applicationHelpFile()
{
    return helpFile();
}

void OpenHelpContents(const QString &folder, const QString &fileName)
{
    if (folder.isEmpty())
        return;
    QString path = folder;
    if (!path.endsWith(QLatin1Char('/')) && !path.endsWith(QLatin1Char('\\')))
        path += QLatin1Char('/');
    helpFile() = path + fileName;
    if (helpViewer())
        helpViewer()(helpFile());
}
