#include <QCoreApplication>

#include "db/platform.h"
#include "db/privatefiles.h"
#include "db/server/passwordhash.h"

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    jl::platform::readTimeZoneOnce();
    jl::privatefiles::restrictNewFiles();
    QCoreApplication app(argc, argv);
    // Demo users and fixtures hash their passwords; checks read the cost from
    // each stored hash, so only the time changes.
    const jl::server::MinimumHashCostForTests cheapHashes;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
