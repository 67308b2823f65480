#include "passwordhash.h"

#include "db/errors.h"

#include <sodium.h>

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

} // namespace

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
                                     static_cast<unsigned long long>(plain.size()), kOpsLimit,
                                     kMemLimit);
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
