#pragma once

#include "tsqlcalls.h"
#include "tsqlerrors.h"
#include "tsqltree.h"
#include "tsqltypes.h"

namespace jl::schema { class Catalog; }

namespace jl::dialect {

// The walk over a statement's tree that every engine's emitter shares. It
// refuses what no engine of ours runs (naming the construct), drops table
// hints and the database and schema prefixes of names, moves TOP onto its
// SELECT and decides which date-shaped literals are dates. What differs by
// engine (function calls, @@ROWCOUNT, text joins, planner hints, TOP's
// place) is left to the emitter through the hooks below.
class TsqlRewriter
{
public:
    virtual ~TsqlRewriter() = default;

protected:
    TsqlRewriter(const TranslationContext &context, const jl::schema::Catalog &catalog)
        : m_context(context)
        , m_types(catalog, context)
    {}

    // What the walk learnt of one sequence (a statement or a group's content).
    struct Sequence
    {
        bool topLevel = false;
        bool query = false;       // the batch, or a group that starts with SELECT
        bool afterWhere = false;  // the walk has passed a WHERE of the query
        bool hasTop = false;      // a SELECT of the sequence has a TOP
    };

    // Rewrites a sequence and, first, every group in it.
    void rewrite(std::vector<Node> &seq, bool topLevel);

    virtual void enterSequence(const std::vector<Node> &seq, const Sequence &s) = 0;
    virtual void enterGroup(std::vector<Node> &seq, size_t group, const Sequence &s) = 0;
    virtual void leaveGroup() = 0;
    // The sequence's groups and tokens are rewritten, its dates marked.
    virtual void finishSequence(std::vector<Node> &seq, const Sequence &s) = 0;
    virtual void rewriteRowCount(Node &variable) = 0;
    // A call of a function we know; the hook rewrites the group's content too.
    virtual void rewriteCall(Node &name, Node &group, const CallInfo &info) = 0;

    [[noreturn]] void fail(const QString &construct) const { m_context.fail(construct); }

    const TranslationContext &m_context;
    TypeInference m_types;

private:
    void rewriteToken(std::vector<Node> &seq, size_t i);
    void rewriteString(Node &n);
    void rewriteOperator(std::vector<Node> &seq, size_t i);
    void readTop(std::vector<Node> &seq, size_t select, Sequence &s);
    void rewriteName(std::vector<Node> &seq, size_t i);
    // Returns true when the word was fully handled.
    bool rewriteKeyword(std::vector<Node> &seq, size_t i);
    void normalizeName(Node &n);

    int m_dateCandidates = 0; // date-shaped literals seen, converted or not
};

} // namespace jl::dialect
