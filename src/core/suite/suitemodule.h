#pragma once

#include <QString>

#include <memory>

class TQvCustomConfigInfo;
class TQvSQLDatabase;

// What the suite's data modules share when they set themselves up.
namespace jl::suite {

// The given settings instance, or a new one that searches for the settings file.
std::unique_ptr<TQvCustomConfigInfo> configInfoOrDefault(
    std::unique_ptr<TQvCustomConfigInfo> configInfo);

// A connection that looks its connection string up by program ID on the settings.
std::unique_ptr<TQvSQLDatabase> makeConnection(const QString &name, const QString &programId,
                                               TQvCustomConfigInfo &configInfo,
                                               const QString &provider);

// Shows the failure's message followed by the tag in an error box.
void showError(const std::exception &error, const QString &tag);

} // namespace jl::suite
