#pragma once

#include "embeddedprocedures.h"

// The login procedures of the embedded server. Every attempt, success or
// failure, leaves one LoginHistory row (time, user, workstation, module,
// outcome); session keys are issued to primary logins and ended by qvsp_Logout.
namespace jl::server {

// qvsp_Login: result 1 on success (PasswordExpired says whether the password
// must be changed first), 0 on refusal with ErrorMessage set. With an open
// session's LoginSessionKey given, it checks the password of that session's
// user at a locked workstation (UNLOCK / UNLOCK FAILED); the key comes back
// unless the session can no longer be unlocked.
void loginProcedure(ProcedureContext &context, StoredProcCall &call);
// qvsp_Logout: result 1 when an open session was ended, 0 otherwise.
void logoutProcedure(ProcedureContext &context, StoredProcCall &call);
// qvsp_WriteLoginHistory: records a login that needed no password; result 0.
// With an open session's LoginSessionKey given, records that the session was
// locked instead (LOCK); result 1 when written.
void writeLoginHistoryProcedure(ProcedureContext &context, StoredProcCall &call);
// qvsp_CheckPasswordStrength: result true when acceptable, else ErrorMessage
// names the rule.
void checkPasswordStrengthProcedure(ProcedureContext &context, StoredProcCall &call);

} // namespace jl::server
