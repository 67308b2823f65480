#include "sqltokenizer.h"

#include <QString>

namespace jl::sql {

namespace {

// Most statement text is ASCII; a table keeps the per-character tests cheap.
struct AsciiClasses
{
    bool word[128] = {};
    bool start[128] = {};
    constexpr AsciiClasses()
    {
        for (int c = 0; c < 128; ++c) {
            const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
            const bool digit = c >= '0' && c <= '9';
            word[c] = letter || digit || c == '_' || c == '@' || c == '#' || c == '$';
            start[c] = letter || c == '_' || c == '#';
        }
    }
};

constexpr AsciiClasses kAscii;

bool isWordStart(QChar c)
{
    if (c.unicode() < 128)
        return kAscii.start[c.unicode()];
    return c.isLetter();
}

inline bool wordChar(QChar c)
{
    if (c.unicode() < 128)
        return kAscii.word[c.unicode()];
    return c.isLetterOrNumber();
}

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool isHexDigit(QChar c)
{
    return isDigit(c) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
           || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

class Scanner
{
public:
    explicit Scanner(QStringView text)
        : m_text(text)
        , m_size(text.size())
    {}

    std::vector<Token> run()
    {
        std::vector<Token> tokens;
        tokens.reserve(size_t(m_size / 3) + 4);
        qsizetype i = 0;
        while (i < m_size)
            tokens.push_back(next(&i));
        return tokens;
    }

    std::optional<Token> firstSignificant()
    {
        qsizetype i = 0;
        while (i < m_size) {
            const Token token = next(&i);
            if (!token.isTrivia())
                return token;
        }
        return std::nullopt;
    }

private:
    // The token at *i; moves *i past it.
    Token next(qsizetype *i)
    {
        Token token;
        token.pos = *i;
        *i = scanOne(*i, &token);
        token.len = *i - token.pos;
        return token;
    }

    QChar at(qsizetype i) const { return i < m_size ? m_text[i] : QChar(); }

    // Scans the token starting at i; returns the position after it.
    qsizetype scanOne(qsizetype i, Token *token)
    {
        const QChar c = m_text[i];
        const QChar next = at(i + 1);

        if (c.isSpace()) {
            token->kind = TokenKind::Whitespace;
            while (i < m_size && m_text[i].isSpace())
                ++i;
            return i;
        }
        if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            token->kind = TokenKind::LineComment;
            while (i < m_size && m_text[i] != QLatin1Char('\n')
                   && m_text[i] != QLatin1Char('\r'))
                ++i;
            return i;
        }
        if (c == QLatin1Char('/') && next == QLatin1Char('*'))
            return scanBlockComment(i, token);
        if (c == QLatin1Char('\''))
            return scanQuoted(i, QLatin1Char('\''), TokenKind::String, token);
        if ((c == QLatin1Char('N') || c == QLatin1Char('n')) && next == QLatin1Char('\'')) {
            const qsizetype end = scanQuoted(i + 1, QLatin1Char('\''), TokenKind::String, token);
            return end;
        }
        if (c == QLatin1Char('['))
            return scanQuoted(i, QLatin1Char(']'), TokenKind::BracketName, token);
        if (c == QLatin1Char('"'))
            return scanQuoted(i, QLatin1Char('"'), TokenKind::QuotedName, token);
        if (isDigit(c) || (c == QLatin1Char('.') && isDigit(next)))
            return scanNumber(i, token);
        if (c == QLatin1Char('@')) {
            token->kind = TokenKind::Variable;
            ++i;
            while (i < m_size && wordChar(m_text[i]))
                ++i;
            return i;
        }
        if (isWordStart(c)) {
            token->kind = TokenKind::Word;
            ++i;
            while (i < m_size && wordChar(m_text[i]))
                ++i;
            return i;
        }
        if (c == QLatin1Char(':')) {
            if (next == QLatin1Char(':')) {
                token->kind = TokenKind::Operator;
                return i + 2;
            }
            if (next.isLetter() || next == QLatin1Char('_')) {
                token->kind = TokenKind::Parameter;
                i += 2;
                while (i < m_size
                       && (m_text[i].isLetterOrNumber() || m_text[i] == QLatin1Char('_')))
                    ++i;
                return i;
            }
            token->kind = TokenKind::Other;
            return i + 1;
        }
        if (c == QLatin1Char('&') && (next.isLetter() || next == QLatin1Char('_'))) {
            token->kind = TokenKind::Macro;
            i += 2;
            while (i < m_size && (m_text[i].isLetterOrNumber() || m_text[i] == QLatin1Char('_')))
                ++i;
            return i;
        }
        switch (c.unicode()) {
        case '(':
            token->kind = TokenKind::OpenParen;
            return i + 1;
        case ')':
            token->kind = TokenKind::CloseParen;
            return i + 1;
        case ',':
            token->kind = TokenKind::Comma;
            return i + 1;
        case '.':
            token->kind = TokenKind::Dot;
            return i + 1;
        case ';':
            token->kind = TokenKind::Semicolon;
            return i + 1;
        case '<':
            token->kind = TokenKind::Operator;
            return (next == QLatin1Char('>') || next == QLatin1Char('=')) ? i + 2 : i + 1;
        case '>':
        case '!':
            token->kind = TokenKind::Operator;
            if (next == QLatin1Char('=')
                || (c == QLatin1Char('!')
                    && (next == QLatin1Char('<') || next == QLatin1Char('>'))))
                return i + 2;
            return i + 1;
        case '|':
            token->kind = TokenKind::Operator;
            return next == QLatin1Char('|') ? i + 2 : i + 1;
        case '+':
        case '-':
        case '*':
        case '/':
        case '%':
        case '=':
        case '~':
        case '^':
        case '&':
            token->kind = TokenKind::Operator;
            return i + 1;
        default:
            token->kind = TokenKind::Other;
            return i + 1;
        }
    }

    qsizetype scanBlockComment(qsizetype i, Token *token)
    {
        token->kind = TokenKind::BlockComment;
        int depth = 0;
        while (i < m_size) {
            if (m_text[i] == QLatin1Char('/') && at(i + 1) == QLatin1Char('*')) {
                ++depth;
                i += 2;
            } else if (m_text[i] == QLatin1Char('*') && at(i + 1) == QLatin1Char('/')) {
                i += 2;
                if (--depth == 0)
                    return i;
            } else {
                ++i;
            }
        }
        token->unterminated = true;
        return i;
    }

    // A quoted run from the opening character at i; a doubled closing
    // character stands for itself.
    qsizetype scanQuoted(qsizetype i, QChar close, TokenKind kind, Token *token)
    {
        token->kind = kind;
        ++i;
        while (i < m_size) {
            if (m_text[i] == close) {
                if (at(i + 1) == close) {
                    i += 2;
                    continue;
                }
                return i + 1;
            }
            ++i;
        }
        token->unterminated = true;
        return i;
    }

    qsizetype scanNumber(qsizetype i, Token *token)
    {
        token->kind = TokenKind::Number;
        if (m_text[i] == QLatin1Char('0') && (at(i + 1) == QLatin1Char('x')
                                              || at(i + 1) == QLatin1Char('X'))) {
            i += 2;
            while (i < m_size && isHexDigit(m_text[i]))
                ++i;
            return i;
        }
        while (i < m_size && isDigit(m_text[i]))
            ++i;
        if (at(i) == QLatin1Char('.')) {
            ++i;
            while (i < m_size && isDigit(m_text[i]))
                ++i;
        }
        if ((at(i) == QLatin1Char('e') || at(i) == QLatin1Char('E'))
            && (isDigit(at(i + 1))
                || ((at(i + 1) == QLatin1Char('+') || at(i + 1) == QLatin1Char('-'))
                    && isDigit(at(i + 2))))) {
            i += 2;
            while (i < m_size && isDigit(m_text[i]))
                ++i;
        }
        return i;
    }

    QStringView m_text;
    qsizetype m_size;
};

} // namespace

bool isWordChar(QChar c)
{
    return wordChar(c);
}

std::vector<Token> tokenize(QStringView text)
{
    return Scanner(text).run();
}

std::optional<Token> firstSignificantToken(QStringView text)
{
    return Scanner(text).firstSignificant();
}

QString unquotedText(const Token &token, QStringView source)
{
    QStringView text = token.text(source);
    QChar close;
    switch (token.kind) {
    case TokenKind::String:
        if (text.startsWith(QLatin1Char('N')) || text.startsWith(QLatin1Char('n')))
            text = text.mid(1);
        close = QLatin1Char('\'');
        break;
    case TokenKind::BracketName:
        close = QLatin1Char(']');
        break;
    case TokenKind::QuotedName:
        close = QLatin1Char('"');
        break;
    default:
        return text.toString();
    }
    text = text.mid(1);
    if (!token.unterminated && !text.isEmpty())
        text.chop(1);
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        result += text[i];
        if (text[i] == close && i + 1 < text.size() && text[i + 1] == close)
            ++i;
    }
    return result;
}

} // namespace jl::sql
