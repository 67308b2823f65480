#pragma once

#include "db/dialect/tsqlplanner.h"
#include "db/dialect/tsqltypes.h"

#include <vector>

namespace jl::schema {
class Catalog;
}

namespace jl::pg {

// Rewrites that change no result but steer the server's planner where its
// estimates fail on the program's membership searches (an inmate's name
// among the links of the log). Follows the emitter's walk over the tree.
class PostgresPlanner : public jl::dialect::TsqlPlannerBase
{
public:
    using Node = jl::dialect::Node;

    PostgresPlanner(const jl::dialect::TypeInference &types, const jl::schema::Catalog &catalog);

    // Before the group's content is rewritten.
    void enterGroup(std::vector<Node> &seq, size_t group, bool afterWhere);
    // Before the text comparisons are written: the sequence's membership
    // tests and order. afterWhere tells whether its conditions follow a
    // WHERE; topLevel whether it is the statement itself.
    void tune(std::vector<Node> &seq, bool afterWhere, bool topLevel);
    // The statement, complete with its LIMIT: its rows found first by their
    // key alone where a membership test was hashed.
    void finishStatement(std::vector<Node> &seq);

private:
    void testMembershipPerRow(std::vector<Node> &seq) const;
    void sortWindowRows(std::vector<Node> &seq) const;
    void probeKeyJoinsPerRow(std::vector<Node> &seq) const;
    void hashOneLetterMembership(std::vector<Node> &seq);
    bool findKeysFirst(std::vector<Node> &seq) const;

    const jl::dialect::TypeInference &m_types;
    const jl::schema::Catalog &m_catalog;
    bool m_hashed = false; // a membership test of the statement was hashed
};

} // namespace jl::pg
