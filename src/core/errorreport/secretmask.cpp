#include "secretmask.h"

#include <QRegularExpression>

namespace jl::errorreport {

QString maskConnectionPasswords(const QString &text)
{
    // A quote inside a quoted value is doubled ('it''s', "a""b", {a}}b}); a
    // quoted value is masked whole, whatever follows its closing quote, unless
    // text runs on from it ('a'b'): then, as a value whose quotes do not close,
    // it is masked up to the next ";".
    static const QRegularExpression entry(
        QStringLiteral(R"((\b(?:password|pwd)\s*=\s*))"
                       R"(((?:"(?:[^"]|"")*"|'(?:[^']|'')*'|\{(?:[^}]|\}\})*\}))"
                       R"((?![\w'"{}]))"
                       R"(|[^;\r\n]*))"),
        QRegularExpression::CaseInsensitiveOption);
    QString result = text;
    result.replace(entry, QStringLiteral("\\1") + QLatin1String(Mask));
    return result;
}

bool isSecretKey(const QString &key)
{
    static const QRegularExpression secret(QStringLiteral("password|pwd|secret|passphrase"),
                                           QRegularExpression::CaseInsensitiveOption);
    return secret.match(key).hasMatch();
}

QString scrubSecrets(QString text, const QStringList &secrets)
{
    for (const QString &secret : secrets) {
        if (secret.size() >= 4)
            text.replace(secret, QLatin1String(Mask));
    }
    return text;
}

} // namespace jl::errorreport
