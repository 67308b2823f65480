#pragma once

#include "db/dialect/tsqltypes.h"

#include <vector>

namespace jl::sqlite {

// Rewrites that change no result but steer the engine's planner where its
// estimates fail on the program's statements: recent time windows, prefix
// searches, membership tests. Follows the emitter's walk over the tree.
class SqlitePlanner
{
public:
    using Node = jl::dialect::Node;

    explicit SqlitePlanner(const jl::dialect::TypeInference &types);

    void enterSequence(const std::vector<Node> &seq, bool query);
    void enterGroup(std::vector<Node> &seq, size_t group, bool afterWhere);
    void leaveGroup();
    // The sequence is rewritten; afterWhere tells whether its conditions
    // follow a WHERE.
    void tune(std::vector<Node> &seq, bool afterWhere);

private:
    static void keepDuplicatesOfUnions(std::vector<Node> &kids);
    void addPrefixRanges(std::vector<Node> &seq) const;
    static void addRecentWindowHints(std::vector<Node> &seq);
    static void testMembershipPerRow(std::vector<Node> &seq);
    static void walkNewestFirst(std::vector<Node> &seq);

    struct Frame
    {
        bool outer = false;     // the window of the sequence around
        bool windowed = false;  // the sequence keeps a recent window
        bool outerTop = false;  // the ordered TOP of the sequence around
        bool top = false;       // an ordered TOP without a recent window
    };

    const jl::dialect::TypeInference &m_types;
    std::vector<Frame> m_frames;
    bool m_windowed = false;  // the conditions rewritten keep a recent window
    bool m_top = false;       // ... are those of an ordered TOP without one
};

} // namespace jl::sqlite
