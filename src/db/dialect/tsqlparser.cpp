#include "tsqlparser.h"

#include <algorithm>

namespace jl::dialect {

namespace {

using jl::sql::Token;
using jl::sql::TokenKind;

class Parser
{
public:
    Parser(QStringView source, const TranslationContext &context)
        : m_source(source)
        , m_context(context)
    {}

    std::vector<Node> run()
    {
        m_tokens = jl::sql::tokenize(m_source);
        checkNesting();
        size_t i = 0;
        std::vector<Node> top;
        top.reserve(m_tokens.size());
        build(i, top, false);
        return top;
    }

private:
    [[noreturn]] void fail(const QString &construct) const { m_context.fail(construct); }

    // Parentheses (subqueries, arguments) and CASE ... END each open a level;
    // a run of prefix operators counts as deep as it is long.
    void checkNesting() const
    {
        constexpr int kMaxNesting = TranslationContext::kMaxNesting;
        int depth = 0;
        int prefixRun = 0;
        bool operandBefore = false;
        for (const Token &t : m_tokens) {
            if (t.isTrivia())
                continue;
            const QStringView text = t.text(m_source);
            const bool word = t.kind == TokenKind::Word;
            const bool prefix
                = (t.kind == TokenKind::Operator && !operandBefore
                   && (text == QLatin1String("-") || text == QLatin1String("+")
                       || text == QLatin1String("~")))
                  || (word && sameWord(text, QLatin1String("NOT")));
            prefixRun = prefix ? prefixRun + 1 : 0;
            if (t.kind == TokenKind::OpenParen || (word && sameWord(text, QLatin1String("CASE"))))
                ++depth;
            else if (t.kind == TokenKind::CloseParen
                     || (word && sameWord(text, QLatin1String("END"))))
                depth = std::max(depth - 1, 0);
            if (depth > kMaxNesting || prefixRun > kMaxNesting)
                m_context.failNesting();
            operandBefore = t.kind == TokenKind::CloseParen || t.kind == TokenKind::Number
                            || t.kind == TokenKind::String || t.kind == TokenKind::Parameter
                            || t.kind == TokenKind::Variable || t.kind == TokenKind::BracketName
                            || t.kind == TokenKind::QuotedName || (word && !prefix);
        }
    }

    static bool isNameToken(const Token &t)
    {
        return t.kind == TokenKind::Word || t.kind == TokenKind::BracketName
               || t.kind == TokenKind::QuotedName;
    }

    void build(size_t &i, std::vector<Node> &out, bool inGroup)
    {
        const TranslationContext::DepthGuard guard(m_context);
        const size_t n = m_tokens.size();
        while (i < n) {
            const Token &t = m_tokens[i];
            if (t.unterminated) {
                switch (t.kind) {
                case TokenKind::String: fail(QStringLiteral("unterminated string literal"));
                case TokenKind::BlockComment: fail(QStringLiteral("unterminated comment"));
                default: fail(QStringLiteral("unterminated quoted name"));
                }
            }
            if (t.kind == TokenKind::OpenParen) {
                Node g;
                g.kind = Node::Group;
                ++i;
                build(i, g.kids, true);
                out.push_back(std::move(g));
                continue;
            }
            if (t.kind == TokenKind::CloseParen) {
                if (!inGroup)
                    fail(QStringLiteral(")"));
                ++i;
                return;
            }
            if (isNameToken(t)) {
                out.push_back(buildName(i));
                continue;
            }
            Node tok;
            tok.kind = Node::Tok;
            tok.tok = t.kind;
            tok.view = t.text(m_source);
            out.push_back(std::move(tok));
            ++i;
        }
        if (inGroup)
            fail(QStringLiteral("("));
    }

    Node buildName(size_t &i)
    {
        Node name;
        name.kind = Node::Name;
        auto add = [&](const Token *t) {
            if (name.partCount == name.parts.size())
                fail(QStringLiteral("name with more than four parts"));
            NamePart &p = name.parts[name.partCount++];
            if (t) {
                p.raw = t->text(m_source);
                p.kind = t->kind;
            } else {
                p.raw = QStringView();
                p.kind = TokenKind::Word;
            }
        };
        add(&m_tokens[i]);
        size_t j = i + 1;
        const size_t n = m_tokens.size();
        while (j < n && m_tokens[j].kind == TokenKind::Dot) {
            const size_t k = j + 1;
            if (k < n && isNameToken(m_tokens[k]) && !m_tokens[k].unterminated) {
                add(&m_tokens[k]);
                j = k + 1;
            } else if (k < n && m_tokens[k].kind == TokenKind::Dot) {
                add(nullptr);
                j = k;
            } else {
                break;
            }
        }
        i = j;
        setKeyword(name);
        return name;
    }
    QStringView m_source;
    const TranslationContext &m_context;
    std::vector<Token> m_tokens;
};

} // namespace

std::vector<Node> parseTsql(QStringView text, const TranslationContext &context)
{
    return Parser(text, context).run();
}

} // namespace jl::dialect
