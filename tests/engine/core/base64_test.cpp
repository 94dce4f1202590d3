// Base64 against the RFC 4648 test vectors, binary bytes and empty input.
#include "test_allocator.h"

#include <kvr/Base64.h>

#include <gtest/gtest.h>

namespace {

TEST(Base64, Rfc4648Vectors)
{
    kvrtest::CountingAllocator heap;
    struct Case {
        const char* input;
        const char* expected;
    };
    // Each case starts from an output that already holds text; the expected results show encode
    // replaces that text instead of appending to it.
    const Case cases[] = {
        { "", "" }, { "f", "Zg==" }, { "fo", "Zm8=" }, { "foo", "Zm9v" }, { "foob", "Zm9vYg==" },
        { "fooba", "Zm9vYmE=" }, { "foobar", "Zm9vYmFy" },
        { "\xff\xfe\x80", "//6A" }, // high bytes taken unsigned
    };
    for (const Case& c : cases) {
        // Tags any failure with the input, so the failing vector is easy to identify.
        SCOPED_TRACE(c.input);
        KVR::String input(&heap, c.input);
        KVR::String output(&heap, "previous content");
        KVR::Base64::encode(input, output);
        EXPECT_STREQ(output.getData(), c.expected);
    }
}

TEST(Base64, InputWithoutTextGivesTheEmptyText)
{
    kvrtest::CountingAllocator heap;
    // A string built from a null pointer is the case checked here. Its encoding must still be a
    // valid, empty C string.
    KVR::String none(&heap, static_cast<const char*>(nullptr));
    KVR::String output(&heap, "x");
    KVR::Base64::encode(none, output);
    EXPECT_STREQ(output.getData(), "");
}

} // namespace
