#pragma once

#include <QString>

// The stored form of passwords: argon2id strings made and checked by libsodium.
// The plaintext is never kept; the stored string never leaves the server side
// in a message.
namespace jl::server {

// The form a password is compared in. The login dialog sends passwords in upper
// case, so every other path (change, administration, command line) does the same.
QString canonicalPassword(const QString &typed);

// A new argon2id string for the password (a fresh salt each time).
// Throws EDatabaseError when the hashing cannot run (out of memory).
QString hashPassword(const QString &typed);

// True when the stored string was made from this password. A stored value that
// is empty or not an argon2id string matches nothing.
bool verifyPassword(const QString &stored, const QString &typed);

// A stored string of the interactive cost made from a password nobody has;
// checked in place of a user's when there is no user.
QString dummyPasswordHash();

// Spends the time of one verification, so an unknown user name takes as long
// to refuse as a wrong password.
void verifyDummyPassword(const QString &typed);

} // namespace jl::server
