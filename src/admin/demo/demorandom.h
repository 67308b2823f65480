#pragma once

#include <QtGlobal>

#include <map>
#include <random>
#include <span>
#include <string>
#include <utility>

namespace jl::admin::demo {

// Deterministic from the seed on every platform: the standard engine, with
// our own mapping to ranges (the library's distributions may differ).
class Random
{
public:
    explicit Random(quint32 seed) : m_engine(seed) {}

    quint32 next() { return quint32(m_engine()); }
    int below(int n) { return n <= 1 ? 0 : int((quint64(next()) * quint64(n)) >> 32); }
    int between(int low, int high) { return low + below(high - low + 1); }
    double unit() { return next() / 4294967296.0; }
    double uniform(double low, double high) { return low + (high - low) * unit(); }
    bool chance(double p) { return unit() < p; }

    template<typename T>
    const T &pick(std::span<const T> items) { return items[size_t(below(int(items.size())))]; }

    // A 22-character unique key over the suite's alphabet, from 128 random bits
    // cut up as the workstation cuts up a GUID.
    std::string key();

private:
    std::mt19937 m_engine;
};

// Record numbers: agency, two-digit year, type and a six-digit sequence,
// issued per type and year in the order asked.
class Numbering
{
public:
    explicit Numbering(std::string agency) : m_agency(std::move(agency)) {}

    // Throws EQvError when a year runs out of sequence numbers.
    std::string issue(const char *type, int year);

    // The last sequence issued, by type and year.
    const std::map<std::pair<std::string, int>, int> &issued() const { return m_last; }

private:
    std::string m_agency;
    std::map<std::pair<std::string, int>, int> m_last;
};

} // namespace jl::admin::demo
