#pragma once

#include "db/dataset/param.h"

// One call of a server procedure: its name as the program writes it
// ("qvsp_GetNextNumber;1") and its parameters, outputs set by the call.
struct StoredProcCall
{
    QString procedureName;
    TParams &params;

    // The procedure's name without database, owner and ";1" number, upper case.
    QString baseName() const;
    // The parameter that receives the return value (created when missing).
    TParam &result();
};
