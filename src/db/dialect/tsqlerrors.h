#pragma once

#include <QString>

namespace jl::dialect {

// The user-facing message for a construct the engine cannot run.
QString untranslatableMessage(const QString &construct, const QString &statement);

// One translation under way: the statement its errors name, and how deep
// the recursions over it have gone.
class TranslationContext
{
public:
    explicit TranslationContext(const QString &statement)
        : m_statement(statement)
    {}

    const QString &statement() const { return m_statement; }

    // Throws ETranslationError naming the construct.
    [[noreturn]] void fail(const QString &construct) const;

    // Any statement the program writes nests a few levels; the limit keeps a
    // hostile or broken text from exhausting the stack of the recursions.
    static constexpr int kMaxNesting = 200;
    [[noreturn]] void failNesting() const;

    // One frame of a recursion over the statement. Levels of parentheses and
    // CASE are checked up front; this bounds any recursion the check misses.
    class DepthGuard
    {
    public:
        explicit DepthGuard(const TranslationContext &context)
            : m_context(context)
        {
            if (++m_context.m_depth > 4 * kMaxNesting) {
                --m_context.m_depth;
                m_context.failNesting();
            }
        }
        ~DepthGuard() { --m_context.m_depth; }
        DepthGuard(const DepthGuard &) = delete;
        DepthGuard &operator=(const DepthGuard &) = delete;

    private:
        const TranslationContext &m_context;
    };

private:
    QString m_statement;
    mutable int m_depth = 0;
};

} // namespace jl::dialect
