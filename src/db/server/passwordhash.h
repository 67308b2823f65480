#pragma once

#include <QString>

#include <cstddef>

// The stored form of passwords: argon2id strings made and checked by libsodium.
// The plaintext is never kept; the stored string never leaves the server side
// in a message.
namespace jl::server {

// The form a password is compared in. The login dialog sends passwords in upper
// case, so every other path (change, administration, command line) does the same.
QString canonicalPassword(const QString &typed);

// A new argon2id string for the password (a fresh salt each time), at libsodium's
// interactive cost. The string carries its own cost, so checking it never
// depends on the cost new hashes are made with.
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

// For test programs only: while one lives, new hashes in this process are made
// at libsodium's minimum cost, so demo users and fixtures are cheap to make.
// The workstation and jaillog-db never make one, so they always hash at the
// interactive cost; there is no setting or variable that lowers it.
class MinimumHashCostForTests
{
public:
    MinimumHashCostForTests();
    ~MinimumHashCostForTests();
    MinimumHashCostForTests(const MinimumHashCostForTests &) = delete;
    MinimumHashCostForTests &operator=(const MinimumHashCostForTests &) = delete;

private:
    unsigned long long m_opsLimit;
    size_t m_memLimit;
};

} // namespace jl::server
