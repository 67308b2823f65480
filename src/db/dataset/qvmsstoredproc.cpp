#include "qvmsstoredproc.h"

#include "db/connection/qvsqldatabase.h"
#include "db/errors.h"
#include "db/server/storedproccall.h"

TQvMSStoredProc::TQvMSStoredProc(QObject *owner)
    : TQvDataSet(owner)
{
}

void TQvMSStoredProc::ExecProc()
{
    if (m_name.isEmpty())
        throw EDatabaseError(QStringLiteral("%1: no procedure name").arg(displayName()));
    StoredProcCall call{m_name, m_params};
    requireConnection().callProcedure(call);
}

jl::db::StatementHandle TQvMSStoredProc::openCursor()
{
    throw EDatabaseError(QStringLiteral("%1: procedure '%2' returns no rows")
                             .arg(displayName(), m_name));
}
