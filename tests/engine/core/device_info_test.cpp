// Device facts: fixed texts, the random identifier and the application identifier.
#include "test_allocator.h"

#include <kvr/DeviceInfo.h>

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(DeviceInfo, FixedTexts)
{
    EXPECT_STREQ(KVR::DeviceInfo::getOSName().getData(), "Linux");
    EXPECT_STREQ(KVR::DeviceInfo::getDeviceModel().getData(), "PC");
}

TEST(DeviceInfo, UniqueIdIsBase64)
{
    kvrtest::MemorySystemScope memory;
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=";
    // Repeated calls each give a fresh identifier. Each must be at least 8 characters, a multiple
    // of 4 long as padded base64 is, and use only the base64 alphabet.
    for (int i = 0; i < 20; ++i) {
        const std::string id = KVR::DeviceInfo::getUniqueId().getData();
        ASSERT_GE(id.size(), 8u);
        EXPECT_EQ(id.size() % 4, 0u);
        EXPECT_EQ(id.find_first_not_of(alphabet), std::string::npos) << id;
        EXPECT_EQ(id.compare(0, 3, "UEM"), 0) << id; // "PC" followed by a digit
    }
}

TEST(DeviceInfo, AppIdIsSetByTheApplication)
{
    // Expects that nothing in this process has set an identifier before this test.
    EXPECT_EQ(KVR::DeviceInfo::getAppId().getSize(), 0u);
    EXPECT_TRUE(KVR::DeviceInfo::setAppId("com.example.vistel"));
    EXPECT_STREQ(KVR::DeviceInfo::getAppId().getData(), "com.example.vistel");
    // A 256-character identifier is refused, and the stored one is cleared rather than kept.
    EXPECT_FALSE(KVR::DeviceInfo::setAppId(std::string(256, 'x').c_str()));
    EXPECT_EQ(KVR::DeviceInfo::getAppId().getSize(), 0u);
    // 255 characters is the longest identifier accepted.
    EXPECT_TRUE(KVR::DeviceInfo::setAppId(std::string(255, 'x').c_str()));
    EXPECT_EQ(KVR::DeviceInfo::getAppId().getByteLength(), 255u);
}

} // namespace
