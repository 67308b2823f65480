#pragma once

#include <QString>

namespace jl::sql {

// The table a statement's edits go to: the first table after the top-level
// FROM (or of UPDATE, INSERT INTO, DELETE FROM), without database, owner,
// brackets or alias; empty when there is none.
QString updateTableOf(const QString &statement);

} // namespace jl::sql
