#include "db/platform.h"
#include "db/privatefiles.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

// Reports measure and paint text: fonts need a QGuiApplication (offscreen).
int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    jl::platform::readTimeZoneOnce();
    jl::privatefiles::restrictNewFiles();
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
