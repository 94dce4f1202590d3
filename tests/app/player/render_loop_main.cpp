// Test main of the item tests: each test runs once per scene-graph render loop, chosen by
// --render-loop=basic|threaded before the application exists.
#include <QByteArray>

#include <gtest/gtest.h>

#include <cstring>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--render-loop=", 14) == 0)
            qputenv("QSG_RENDER_LOOP", QByteArray(argv[i] + 14));
    }
    return RUN_ALL_TESTS();
}
