#pragma once

#include "tsqltree.h"

#include <QString>
#include <QStringView>

#include <vector>

// What the engines' own planners misjudge in the program's statements, and
// where in a statement a condition stands. Each engine's planner rewrites
// those shapes in its own way; no rewrite changes a result.
namespace jl::dialect {

// Follows the emitter's walk: whether the conditions being rewritten keep a
// recent window of rows ("x >= GETDATE() - n") or are those of an ordered
// TOP without one.
class TsqlPlannerBase
{
public:
    void enterSequence(const std::vector<Node> &seq, bool query);
    void enterGroup(std::vector<Node> &seq, size_t group, bool afterWhere);
    void leaveGroup();

protected:
    struct Frame
    {
        bool outer = false;    // the window of the sequence around
        bool windowed = false; // the sequence keeps a recent window
        bool outerTop = false; // the ordered TOP of the sequence around
        bool top = false;      // an ordered TOP without a recent window
    };
    // The frame of the sequence being finished.
    Frame leaveSequence();
    // The sequence being walked holds the conditions of an ordered TOP
    // without a recent window.
    bool orderedTop() const { return !m_frames.empty() && m_frames.back().top; }

private:
    std::vector<Frame> m_frames;
    bool m_windowed = false;
    bool m_top = false;
};

// "x IN (...)", "x NOT IN (...)", "EXISTS (...)": only whether a row is
// there counts, never how often.
bool isMembershipSubquery(const std::vector<Node> &seq, long group);
bool isConditionStart(const Node &n);
// The last node of "x >= GETDATE() - n" whose operator is at i, or -1.
long recentWindowEnd(const std::vector<Node> &seq, long i);
// The lower-cased prefix of a pattern that is ASCII letters and digits
// followed by one "%"; empty for any other pattern.
QString likePrefix(QStringView literal);
// In a subquery whose rows only count by being there, its derived tables'
// UNIONs may keep duplicates.
void keepDuplicatesOfUnions(std::vector<Node> &kids);

// "col IN (SELECT ...)" as a condition of its own at seq[in]: a plain
// column (not NOT-ed) before it, a subquery after it.
struct MembershipTest
{
    long column = -1;
    long in = -1;
    long group = -1;
};
bool membershipTestAt(const std::vector<Node> &seq, long in, MembershipTest &test);
// The subquery's only literals are one pattern naming one letter ('S%'): it
// keeps a large share of the names.
bool narrowsByOneLetter(const std::vector<Node> &subquery);

} // namespace jl::dialect
