#include "passwordhash.h"

#include "db/errors.h"

#include <sodium.h>

#include <atomic>
#include <mutex>

namespace jl::server {

namespace {

void initialiseSodium()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (sodium_init() < 0)
            throw EDatabaseError(QStringLiteral("The password library cannot be started."));
    });
}

// Interactive limits: about a tenth of a second and 64 MiB per check, above
// the current minimum recommendations for argon2id.
constexpr unsigned long long kOpsLimit = crypto_pwhash_OPSLIMIT_INTERACTIVE;
constexpr size_t kMemLimit = crypto_pwhash_MEMLIMIT_INTERACTIVE;

// Only a MinimumHashCostForTests object lowers these; nothing in the programs makes one.
std::atomic<unsigned long long> g_opsLimit{kOpsLimit};
std::atomic<size_t> g_memLimit{kMemLimit};

} // namespace

MinimumHashCostForTests::MinimumHashCostForTests()
    : m_opsLimit(g_opsLimit.exchange(crypto_pwhash_OPSLIMIT_MIN))
    , m_memLimit(g_memLimit.exchange(crypto_pwhash_MEMLIMIT_MIN))
{}

MinimumHashCostForTests::~MinimumHashCostForTests()
{
    g_opsLimit = m_opsLimit;
    g_memLimit = m_memLimit;
}

QString canonicalPassword(const QString &typed)
{
    return typed.toUpper();
}

QString hashPassword(const QString &typed)
{
    initialiseSodium();
    QByteArray plain = canonicalPassword(typed).toUtf8();
    char out[crypto_pwhash_STRBYTES];
    const int rc = crypto_pwhash_str(out, plain.constData(),
                                     static_cast<unsigned long long>(plain.size()), g_opsLimit,
                                     g_memLimit);
    sodium_memzero(plain.data(), size_t(plain.size()));
    if (rc != 0)
        throw EDatabaseError(QStringLiteral("The password cannot be encrypted: the server is "
                                            "out of memory."));
    return QString::fromLatin1(out);
}

bool verifyPassword(const QString &stored, const QString &typed)
{
    initialiseSodium();
    const QByteArray hash = stored.trimmed().toLatin1();
    if (hash.isEmpty() || !hash.startsWith("$argon2id$"))
        return false;
    QByteArray plain = canonicalPassword(typed).toUtf8();
    const bool ok = crypto_pwhash_str_verify(hash.constData(), plain.constData(),
                                             static_cast<unsigned long long>(plain.size()))
                    == 0;
    sodium_memzero(plain.data(), size_t(plain.size()));
    return ok;
}

QString dummyPasswordHash()
{
    // Made once at the interactive cost above and kept as text: making it on
    // first use would make the first unknown name slower than a wrong password.
    return QStringLiteral("$argon2id$v=19$m=65536,t=2,p=1$5bq5gVfaglEV5I19aKY3mw$"
                          "oWhaU8Phr4eAkKN2BDT1Y2/g33UVo9RF7EjOVIOypKQ");
}

void verifyDummyPassword(const QString &typed)
{
    verifyPassword(dummyPasswordHash(), typed);
}

} // namespace jl::server
