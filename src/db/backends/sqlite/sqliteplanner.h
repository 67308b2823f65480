#pragma once

#include "db/dialect/tsqlplanner.h"
#include "db/dialect/tsqltypes.h"

#include <vector>

namespace jl::sqlite {

// Rewrites that change no result but steer the engine's planner where its
// estimates fail on the program's statements: recent time windows, prefix
// searches, membership tests. Follows the emitter's walk over the tree.
class SqlitePlanner : public jl::dialect::TsqlPlannerBase
{
public:
    using Node = jl::dialect::Node;

    explicit SqlitePlanner(const jl::dialect::TypeInference &types);

    // The sequence is rewritten; afterWhere tells whether its conditions
    // follow a WHERE.
    void tune(std::vector<Node> &seq, bool afterWhere);

private:
    void addPrefixRanges(std::vector<Node> &seq) const;
    static void addRecentWindowHints(std::vector<Node> &seq);
    static void testMembershipPerRow(std::vector<Node> &seq);
    static void walkNewestFirst(std::vector<Node> &seq);

    const jl::dialect::TypeInference &m_types;
};

} // namespace jl::sqlite
