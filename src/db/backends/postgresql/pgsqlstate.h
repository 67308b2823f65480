#pragma once

#include <QString>

// PostgreSQL reports failures as five-character SQLSTATE codes; EEngineError
// carries an int, so the code travels packed in base 36.
namespace jl::pg {

int sqlStateCode(const char *state);
QString sqlStateText(int code);

// The codes the backend tells apart.
inline const int kConnectionLost = sqlStateCode("08006");
inline const int kConnectionFailure = sqlStateCode("08001");
inline const int kQueryCanceled = sqlStateCode("57014");
inline const int kLockNotAvailable = sqlStateCode("55P03");
inline const int kSerializationFailure = sqlStateCode("40001");
inline const int kDeadlockDetected = sqlStateCode("40P01");
inline const int kDiskFull = sqlStateCode("53100");
inline const int kOutOfMemory = sqlStateCode("53200");
inline const int kTooManyConnections = sqlStateCode("53300");
inline const int kReadOnlyTransaction = sqlStateCode("25006");
inline const int kInsufficientPrivilege = sqlStateCode("42501");
inline const int kUndefinedTable = sqlStateCode("42P01");
inline const int kInvalidSchemaName = sqlStateCode("3F000");
inline const int kCharacterNotInRepertoire = sqlStateCode("22021");
inline const int kUndefinedFunction = sqlStateCode("42883");

// Class 08 (connection exception) and the shutdowns of class 57P: the
// session is gone.
bool isConnectionLoss(int code);

} // namespace jl::pg
