#pragma once

#include "db/settings/qvcustomconfiginfo.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class TQvMSQuery;
class TQvSQLDatabase;

// Settings that every workstation of an installation shares, kept in the
// SharedINI table of the CFG database and addressed like an INI file by group
// and name. Failures are shown to the user; readers then answer their default.
class TdtmSharedINI : public QObject
{
    Q_OBJECT

public:
    // Without a settings instance the module makes its own, which searches for
    // the settings file (TESSARYN_INI names it in tests and demonstrations).
    // Opens dbCFG; failures to do so reach the caller.
    explicit TdtmSharedINI(std::unique_ptr<TQvCustomConfigInfo> configInfo = nullptr,
                           QObject *owner = nullptr);
    ~TdtmSharedINI() override;

    QString GetStringValue(const QString &VariableGroup, const QString &VariableId,
                           const QString &DefaultValue);
    // "0"/"FALSE" false, "1"/"TRUE" true (any case); anything else the default.
    bool GetBooleanValue(const QString &VariableGroup, const QString &VariableId,
                         bool DefaultValue);
    int GetIntegerValue(const QString &VariableGroup, const QString &VariableId,
                        int DefaultValue);

    void WriteStringValue(const QString &VariableGroup, const QString &VariableId,
                          const QString &VariableValue);
    void WriteIntegerValue(const QString &VariableGroup, const QString &VariableId,
                           int VariableValue);
    // Writes "1" or "0".
    void WriteBooleanValue(const QString &VariableGroup, const QString &VariableId,
                           bool VariableValue);
    // Writes "TRUE" or "FALSE".
    void WriteBooleanValueAsText(const QString &VariableGroup, const QString &VariableId,
                                 bool VariableValue);
    // Updates the row of that group and name, or inserts it with a server-made key.
    void WriteVariableValue(const QString &VariableGroup, const QString &VariableId,
                            const QString &VariableValue);
    // True when a row exists; also true after a failure, so a write tries the update.
    bool CheckIfExist(const QString &VariableGroup, const QString &VariableId);

    TQvCustomConfigInfo &QVConfigInfo() const { return *m_configInfo; }
    TQvSQLDatabase &dbCFG() const { return *m_dbCFG; }

private:
    // False when the read failed (already shown); value stays empty when no row exists.
    bool readValue(const QString &VariableGroup, const QString &VariableId,
                   std::optional<QString> &value);

    std::unique_ptr<TQvCustomConfigInfo> m_configInfo;
    std::unique_ptr<TQvSQLDatabase> m_dbCFG;
    std::unique_ptr<TQvMSQuery> qryGetVariableValue;
    std::unique_ptr<TQvMSQuery> qryCountVariableId;
    std::unique_ptr<TQvMSQuery> qryInsertVariableValue;
    std::unique_ptr<TQvMSQuery> qryUpdateVariableValue;
};

// The process-wide instance; created and freed by the start-up sequence.
extern TdtmSharedINI *dtmSharedINI;
