#pragma once

#include "tsqlerrors.h"
#include "tsqltree.h"

#include <QStringView>

#include <vector>

namespace jl::dialect {

// The statements of a T-SQL text as a tree. Its nodes point into the text,
// which must outlive them. Throws ETranslationError for text that does not
// nest (an unclosed literal, comment or parenthesis, a stray one, a name of
// more than four parts, nesting deeper than any statement the program writes).
std::vector<Node> parseTsql(QStringView text, const TranslationContext &context);

} // namespace jl::dialect
