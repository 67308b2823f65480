/*
 * Packs five-character SQLSTATE codes into an int by reading them as base-36 numbers, and unpacks
 * them again, so that tests such as isConnectionLoss can work on the text form.
 */
#include "pgsqlstate.h"

namespace jl::pg {

namespace {
constexpr int kStateLength = 5;

int digitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 10;
    // Any other character counts as 0.
    return 0;
}
} // namespace

int sqlStateCode(const char *state)
{
    if (!state)
        return 0;
    int code = 0;
    // Lower-case letters count as upper case, and a shorter string stops at its NUL. For example,
    // "08006" gives ((8*36+0)*36+0)*36+6 = 373254.
    for (int i = 0; i < kStateLength && state[i]; ++i)
        code = code * 36 + digitValue(state[i]);
    return code;
}

QString sqlStateText(int code)
{
    static const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    // Digits are written from the right into a zero-filled string, so leading zeros survive:
    // 373254 gives back "08006".
    QString text(kStateLength, QLatin1Char('0'));
    for (int i = kStateLength - 1; i >= 0; --i) {
        text[i] = QLatin1Char(digits[code % 36]);
        code /= 36;
    }
    return text;
}

bool isConnectionLoss(int code)
{
    const QString state = sqlStateText(code);
    return state.startsWith(QLatin1String("08")) || state == QLatin1String("57P01")
           || state == QLatin1String("57P02") || state == QLatin1String("57P03");
}

} // namespace jl::pg
