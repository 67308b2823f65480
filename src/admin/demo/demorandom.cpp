#include "demorandom.h"

#include "db/errors.h"

#include <cstdio>

namespace jl::admin::demo {

std::string Random::key()
{
    static const char alphabet[] =
        "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz{|";
    const quint32 words[4] = {next(), next(), next(), next()};
    int digits[32];
    for (int i = 0; i < 32; ++i)
        digits[i] = int((words[i / 8] >> (28 - 4 * (i % 8))) & 0xF);
    std::string out;
    out.reserve(22);
    auto put = [&out](int value) {
        out += alphabet[value / 64];
        out += alphabet[value % 64];
    };
    put(digits[0] * 16 + digits[1]);
    for (int group = 0; group < 10; ++group) {
        const int p = 2 + 3 * group;
        put(digits[p] * 256 + digits[p + 1] * 16 + digits[p + 2]);
    }
    return out;
}

std::string Numbering::issue(const char *type, int year)
{
    int &last = m_last[{type, year}];
    ++last;
    if (last > 999999) {
        throw EQvError(QStringLiteral("Too many %1 numbers for the year %2; ask for fewer.")
                           .arg(QLatin1String(type)).arg(year));
    }
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%s%02d%s%06d", m_agency.c_str(), year % 100, type,
                  last);
    return buffer;
}

} // namespace jl::admin::demo
