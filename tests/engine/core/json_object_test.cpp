// JsonObject: a complete, escaped object after every append.
#include "test_allocator.h"

#include <kvr/JsonObject.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// A fresh object has no text and length 0, and a null or empty key is refused without touching it,
// so the first accepted pair is what opens the object.
TEST(JsonObject, BuildsAClosedObject)
{
    kvrtest::MemorySystemScope memory;
    KVR::JsonObject json(100);
    EXPECT_EQ(json.getLength(), 0u);
    EXPECT_STREQ(json.getText(), "");
    EXPECT_FALSE(json.append("", "v"));
    EXPECT_FALSE(json.append(nullptr, "v"));
    EXPECT_STREQ(json.getText(), "");

    EXPECT_TRUE(json.append("a", "b"));
    EXPECT_STREQ(json.getText(), "{\"a\":\"b\"}");
    // The text here is 9 characters, so 10 shows that the terminator is counted.
    EXPECT_EQ(json.getLength(), 10u); // characters plus one
    EXPECT_TRUE(json.append("c", "d"));
    EXPECT_STREQ(json.getText(), "{\"a\":\"b\",\"c\":\"d\"}");
    // Only the key must be non-empty; an empty value is written as a quoted empty string.
    EXPECT_TRUE(json.append("k", ""));
    EXPECT_STREQ(json.getText(), "{\"a\":\"b\",\"c\":\"d\",\"k\":\"\"}");

    // After clear, the next pair starts a new object with no leading comma.
    json.clear();
    EXPECT_EQ(json.getLength(), 0u);
    EXPECT_TRUE(json.append("x", "y"));
    EXPECT_STREQ(json.getText(), "{\"x\":\"y\"}");
}

TEST(JsonObject, EscapesKeysAndValues)
{
    kvrtest::MemorySystemScope memory;
    struct Case {
        const char* key;
        const char* value;
        const char* expected;
    };
    // Quotes and backslashes gain a backslash, the five named controls get their short escapes and
    // other bytes below 0x20 a lowercase u00XX escape, while UTF-8 bytes pass through unchanged;
    // in the last case the escaped quotes keep the object at one key.
    const Case cases[] = {
        { "q", "say \"hi\"", "{\"q\":\"say \\\"hi\\\"\"}" },
        { "back\\slash", "a\\b", "{\"back\\\\slash\":\"a\\\\b\"}" },
        { "ctl", "\b\f\n\r\t\x01\x1f", "{\"ctl\":\"\\b\\f\\n\\r\\t\\u0001\\u001f\"}" },
        { "\xC3\xA9t\xC3\xA9", "caf\xC3\xA9 \xE2\x82\xAC",
            "{\"\xC3\xA9t\xC3\xA9\":\"caf\xC3\xA9 \xE2\x82\xAC\"}" },
        { "inj", "\",\"admin\":\"1", "{\"inj\":\"\\\",\\\"admin\\\":\\\"1\"}" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // The argument 8 is below every expected text's length, so each append must go past it.
        KVR::JsonObject json(8);
        ASSERT_TRUE(json.append(c.key, c.value));
        EXPECT_STREQ(json.getText(), c.expected);
    }

    // Longer than the writer's internal buffer.
    KVR::JsonObject json(0);
    // Each quote becomes two bytes, so the expected text is 6 + 2000 + 2 = 2008 characters.
    const std::string value(1000, '"');
    ASSERT_TRUE(json.append("v", value.c_str()));
    std::string expected = "{\"v\":\"";
    for (int i = 0; i < 1000; ++i)
        expected += "\\\"";
    expected += "\"}";
    EXPECT_EQ(json.getText(), expected);
}

} // namespace
