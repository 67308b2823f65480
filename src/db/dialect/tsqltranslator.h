#pragma once

#include "tsqlerrors.h"

#include <QString>
#include <QStringList>

namespace jl::schema { class Catalog; }

namespace jl::dialect {

// Rewrites the program's T-SQL for the embedded engine. A batch of several
// statements comes back as one text per statement, in order.
// Throws ETranslationError naming the first construct it cannot express.
QStringList translateForSqlite(const QString &tsql, const jl::schema::Catalog &catalog);

} // namespace jl::dialect
