#include "errorreportidentity.h"

ErrorReportIdentity &errorReportIdentity()
{
    static ErrorReportIdentity identity;
    return identity;
}
