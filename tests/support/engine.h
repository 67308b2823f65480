#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

// The database engines a test runs on: the embedded file, and a database of
// the shared test server (tests/support/pgcluster.h).
enum class Engine { Sqlite, Postgres };

inline const char *engineName(Engine engine)
{
    return engine == Engine::Sqlite ? "Sqlite" : "Postgres";
}

inline void PrintTo(Engine engine, std::ostream *out)
{
    *out << engineName(engine);
}

// Test names end in /Sqlite or /Postgres, so ctest can run the server's half
// apart (tests/CMakeLists.txt).
struct EngineName
{
    std::string operator()(const ::testing::TestParamInfo<Engine> &info) const
    {
        return engineName(info.param);
    }
};

inline auto bothEngines()
{
    return ::testing::Values(Engine::Sqlite, Engine::Postgres);
}

// Who the copied installation connects as on the server: the administrator
// (owner of everything), or the least-privileged role workstations use.
enum class ServerAccount { Administrator, Workstation };
