#pragma once

#include <QStringView>

#include <optional>
#include <vector>

// Splits T-SQL text into tokens without losing a character: the tokens laid end
// to end give the text back. Everything that reads or rewrites statements goes
// through it, so literals, comments and quoted names are never mistaken for code.
namespace jl::sql {

enum class TokenKind : unsigned char {
    Whitespace,
    LineComment,  // -- up to the end of the line
    BlockComment, // /* */, nested as on the server
    String,       // '..' with '' inside, also N'..'
    BracketName,  // [..] with ]] inside
    QuotedName,   // ".." with "" inside
    Word,         // identifier or keyword, also #temp names
    Variable,     // @name and @@name
    Number,
    Parameter,    // :Name
    Macro,        // &Name
    Operator,
    OpenParen,
    CloseParen,
    Comma,
    Dot,
    Semicolon,
    Other,
};

struct Token
{
    TokenKind kind = TokenKind::Other;
    qsizetype pos = 0;
    qsizetype len = 0;
    bool unterminated = false; // a literal, comment or quoted name without its end

    bool isTrivia() const
    {
        return kind == TokenKind::Whitespace || kind == TokenKind::LineComment
               || kind == TokenKind::BlockComment;
    }
    QStringView text(QStringView source) const { return source.mid(pos, len); }
};

std::vector<Token> tokenize(QStringView text);

// The first token that is neither white space nor a comment, read without
// tokenizing the rest; nothing when the text holds none.
std::optional<Token> firstSignificantToken(QStringView text);

// Characters that may continue an identifier (letters, digits, _ @ # $).
bool isWordChar(QChar c);

// The content of a string literal, quoted or bracketed name with its quotes
// removed and doubled quotes made single.
QString unquotedText(const Token &token, QStringView source);

} // namespace jl::sql
