#include "suitemodule.h"

#include "core/ui/userinteraction.h"
#include "db/connection/qvsqldatabase.h"
#include "db/errors.h"
#include "db/settings/qvconfiginfo.h"

namespace jl::suite {

std::unique_ptr<TQvCustomConfigInfo> configInfoOrDefault(
    std::unique_ptr<TQvCustomConfigInfo> configInfo)
{
    if (configInfo)
        return configInfo;
    return std::make_unique<TQvConfigInfo>();
}

std::unique_ptr<TQvSQLDatabase> makeConnection(const QString &name, const QString &programId,
                                               TQvCustomConfigInfo &configInfo,
                                               const QString &provider)
{
    auto db = std::make_unique<TQvSQLDatabase>();
    db->setObjectName(name);
    db->options().Provider = provider;
    db->setQvConfigInfo(&configInfo);
    db->setProgramName(programId);
    return db;
}

void showError(const std::exception &error, const QString &tag)
{
    const auto *qvError = dynamic_cast<const EQvError *>(&error);
    const QString message = qvError ? qvError->message() : QString::fromLocal8Bit(error.what());
    userInteraction().error(message + tag);
}

} // namespace jl::suite
