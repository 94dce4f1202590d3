// Placeholder replaced below.
#include <gtest/gtest.h>
TEST(VideoMetadata, Placeholder) { }
