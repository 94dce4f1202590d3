// Test main of the item tests: each test runs once per scene-graph render loop, chosen by
// --render-loop=basic|threaded before the application exists, which this main makes.
#include "player_support.h"

#include <QGuiApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstring>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--render-loop=", 14) == 0)
            qputenv("QSG_RENDER_LOOP", QByteArray(argv[i] + 14));
    }
    // Listing needs no display (ctest lists before its display runs).
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    // Made here and destroyed before the process ends, so Qt's own data goes with it.
    std::unique_ptr<QGuiApplication> app = playertest::makeApp(argc, argv);
    const int status = RUN_ALL_TESTS();
    // A last turn of the loop ends like the programs do (Mesa is kept mapped for the leak report).
    QTimer::singleShot(0, app.get(), &QCoreApplication::quit);
    app->exec();
    return status;
}
