#pragma once

#include "tsqltree.h"

#include <QStringList>

#include <vector>

namespace jl::dialect {

// Turns the tree of a T-SQL batch into the text one engine runs.
class TsqlEmitter
{
public:
    virtual ~TsqlEmitter() = default;

    // The statements of the batch as the engine runs them, one text each, in
    // order. Rewrites the tree on the way; throws ETranslationError naming
    // the first construct the engine cannot express.
    virtual QStringList emitStatements(std::vector<Node> &batch) = 0;
};

} // namespace jl::dialect
