#pragma once

#include <QString>
#include <QStringList>

namespace jl::errorreport {

inline constexpr char Mask[] = "****";

// Connection-string text with the value of every password entry ("Password=",
// "Pwd=", any case, quoted or braced values included) replaced by the mask.
QString maskConnectionPasswords(const QString &text);

// Whether a settings key names a secret, so its whole value is masked.
bool isSecretKey(const QString &key);

// The text with each given secret replaced by the mask. Secrets shorter than
// four characters are left alone: masking them would garble ordinary words.
QString scrubSecrets(QString text, const QStringList &secrets);

} // namespace jl::errorreport
