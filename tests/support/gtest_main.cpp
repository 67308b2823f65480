#include <QCoreApplication>

#include "db/platform.h"
#include "db/privatefiles.h"

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    jl::platform::readTimeZoneOnce();
    jl::privatefiles::restrictNewFiles();
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
