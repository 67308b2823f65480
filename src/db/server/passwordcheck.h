#pragma once

#include <QString>

// The one password check of the login paths (qvsp_Login, fnqv_CheckPassword).
namespace jl::server {

// True when the stored string was made from the typed password. With no user
// (nullptr) or a stored value that is no hash, the dummy string is checked in
// its place, so every refusal costs one full verification.
bool checkLoginPassword(const QString *stored, const QString &typed);

// The checks run so far in this process and the cost part of the last string
// checked ("m=65536,t=2,p=1"); read by tests to compare the work of two paths.
struct PasswordCheckTally
{
    int checks = 0;
    QString lastCost;
};
PasswordCheckTally passwordCheckTally();

} // namespace jl::server
