#pragma once

#include "embeddedprocedures.h"

// The login procedures of the embedded server. Every attempt, success or
// failure, leaves one LoginHistory row (time, user, workstation, module,
// outcome); session keys are issued to primary logins and ended by qvsp_Logout.
namespace jl::server {

// qvsp_Login: result 1 on success (PasswordExpired says whether the password
// must be changed first), 0 on refusal with ErrorMessage set.
void loginProcedure(ProcedureContext &context, StoredProcCall &call);
// qvsp_Logout: result 1 when an open session was ended, 0 otherwise.
void logoutProcedure(ProcedureContext &context, StoredProcCall &call);
// qvsp_WriteLoginHistory: records a login that needed no password; result 0.
void writeLoginHistoryProcedure(ProcedureContext &context, StoredProcCall &call);
// qvsp_CheckPasswordStrength: result true when acceptable, else ErrorMessage
// names the rule.
void checkPasswordStrengthProcedure(ProcedureContext &context, StoredProcCall &call);

} // namespace jl::server
