#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The server numbers parameters ($1, $2, ...); the program names them
// (:Name) or leaves them anonymous (?). A statement text comes back with each
// parameter numbered, the same name always taking the same number, and the
// names kept so values can still be bound by name.
namespace jl::pg {

struct NumberedStatement
{
    QByteArray text;        // UTF-8, parameters written $n
    QStringList names;      // names[n - 1]: the name without ':', a null string
                            // for '?', the digits for a $n already there
};

NumberedStatement numberParameters(const QString &sql);

} // namespace jl::pg
