#pragma once

#include "tsqltree.h"

#include <vector>

// The server functions a statement may call: how the translation treats each,
// what it yields, which arguments take dates.
namespace jl::dialect {

enum class CallKind : unsigned char {
    Plain,          // arguments translated, the engine has the function by name
    IsNull,
    DatePart,       // DATEADD, DATEDIFF, DATEPART: a datepart word first
    Convert,
    Cast,
    ColumnProperty,
    Left,
    Concat,
    Unsupported,    // no engine of ours has it: the statement is refused
};

struct CallInfo
{
    QLatin1String name;  // upper case, as T-SQL spells it
    CallKind kind;
    ValueType type;      // Unknown where it depends on the arguments
};

// The function a name calls, by the name as written (the keyword it had
// before any rewriting); nullptr for a name we do not know.
const CallInfo *callOf(const Node &name);

// Which arguments of the call are dates; {-1} when the arguments meet each
// other (ISNULL, COALESCE), so one date makes all dates.
std::vector<int> dateArguments(const Node &name);

} // namespace jl::dialect
