#pragma once

#include "qvdataset.h"

// A server procedure with input, output and result parameters.
class TQvMSStoredProc : public TQvDataSet
{
    Q_OBJECT

public:
    explicit TQvMSStoredProc(QObject *owner = nullptr);

    QString storedProcName() const { return m_name; }
    void setStoredProcName(const QString &name) { m_name = name; }
    TParams &params() { return m_params; }
    TParam &paramByName(const QString &name) { return m_params.paramByName(name); }

    // Runs the procedure; output parameters and the result are set after it.
    void ExecProc();

protected:
    jl::db::StatementHandle openCursor() override;

private:
    QString m_name;
    TParams m_params;
};
