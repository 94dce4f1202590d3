// UTF-8 text functions, the heap String and the bounded FixedString.
#include "test_allocator.h"

#include <kvr/FixedString.h>
#include <kvr/String.h>
#include <kvr/StringFunctions.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// Short name for the not-found result of StringFindFirst.
const size_t kNone = KVR::InvalidPosition;

TEST(StringFunctions, CountCharactersAndBytes)
{
    EXPECT_EQ(KVR::StringLength("a\xC3\xA9"), 2u); // "aé"
    EXPECT_EQ(KVR::StringByteLength("a\xC3\xA9"), 3u);
    // A null text counts as zero characters and zero bytes.
    EXPECT_EQ(KVR::StringLength(nullptr), 0u);
    EXPECT_EQ(KVR::StringByteLength(nullptr), 0u);
    // The second argument is a character index and the result is the byte length up to and
    // including that character: index 2 in "abcdef" covers "abc", 3 bytes.
    EXPECT_EQ(KVR::StringByteLength("abcdef", 2), 3u);
    EXPECT_EQ(KVR::StringByteLength("\xC3\xA9\xE2\x82\xAC"
                                    "b",
                  1),
        5u); // "é€b": first two characters
    // An index past the end gives the whole text, here 2 bytes.
    EXPECT_EQ(KVR::StringByteLength("ab", 5), 2u);
    EXPECT_EQ(KVR::StringByteLength(nullptr, 1), 0u);
    // An out-of-range character gives byte 0, not InvalidPosition; character 1 of "éx" starts
    // after the two bytes of é.
    EXPECT_EQ(KVR::CharacterPosition("abc", 5), 0u);
    EXPECT_EQ(KVR::CharacterPosition("\xC3\xA9x", 1), 2u);
}

TEST(StringFunctions, FindFirst)
{
    struct Case {
        const char* text;
        const char* pattern;
        size_t start;
        size_t expected;
    };
    // Results are byte offsets counted from start: "://" sits at byte 5, so a search from 2
    // reports 3, and "abab" from 1 finds the second "ab" at 2 - 1 = 1; an empty pattern matches at
    // once, while a start at the text's end, or a null text or pattern, finds nothing.
    const Case cases[] = {
        { "asset://x", "://", 0, 5 }, { "asset://x", "://", 2, 3 }, // relative to the start
        { "asset://x", "zz", 0, kNone }, { "asset://x", "", 0, 0 }, { "asset://x", "://", 9, kNone },
        { "", "a", 0, kNone }, { nullptr, "a", 0, kNone }, { "a", nullptr, 0, kNone }, { "abab", "ab", 1, 1 },
        { "xa\xC3\xA9", "a\xC3\xA9", 0, 1 }, // "aé" in "xaé"
        // A multi-byte last character is matched whole, never on its lead byte alone.
        { "xa\xC3\xA8", "a\xC3\xA9", 0, kNone }, // "aé" in "xaè"
        { "a\xC3", "a\xC3\xA9", 0, kNone }, // text ends inside the character
        { "\xE2\x82\xAC", "\xE2\x82", 0, kNone }, // a partial character is no character
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.text ? c.text : "(null)") << " / "
                                        << (c.pattern ? c.pattern : "(null)") << " from " << c.start);
        EXPECT_EQ(KVR::StringFindFirst(c.text, c.pattern, c.start), c.expected);
    }
}

// 0 means the first orders before the second, 1 equal, 2 after, and -1 that either is null; "b"
// comes before "aa" because it has fewer characters, and equal counts fall back to bytes,
// case-sensitive ('A' 0x41 before 'a' 0x61).
TEST(StringFunctions, CompareOrdersByCharacterCountThenBytes)
{
    EXPECT_EQ(KVR::StringCompare("b", "aa"), 0);
    EXPECT_EQ(KVR::StringCompare("ab", "aa"), 2);
    EXPECT_EQ(KVR::StringCompare("ab", "ab"), 1);
    EXPECT_EQ(KVR::StringCompare("", ""), 1);
    EXPECT_EQ(KVR::StringCompare(nullptr, "a"), -1);
    EXPECT_EQ(KVR::StringCompare("a", nullptr), -1);
    EXPECT_EQ(KVR::StringCompare("ASSET://", "asset://"), 0);
    EXPECT_EQ(KVR::StringCompare("\xC3\xA9", "e"), 0); // signed bytes: 0xC3 orders first
    EXPECT_EQ(KVR::StringCompare("\xC3\xA9", "\xC3\xA8"), 2);
}

TEST(String, CapacityConstructionAndAppend)
{
    kvrtest::CountingAllocator heap;
    // The cast selects the size overload over the text one; size counts the terminator, so an
    // empty string reports 1.
    KVR::String text(&heap, static_cast<size_t>(10));
    EXPECT_EQ(text.getSize(), 1u);
    EXPECT_EQ(text.getLength(), 0u);
    EXPECT_TRUE(text.isEmpty());
    EXPECT_TRUE(text.append("abc"));
    EXPECT_EQ(text.getSize(), 4u);
    EXPECT_EQ(text.getLength(), 3u);
    // "abcdé" is 6 bytes but 5 characters, since é takes two bytes.
    EXPECT_TRUE(text.append("d\xC3\xA9"));
    EXPECT_STREQ(text.getData(), "abcd\xC3\xA9");
    EXPECT_EQ(text.getLength(), 5u);
    EXPECT_EQ(heap.allocations, 1); // within the reserved room
    // Null and empty appends succeed and change nothing: size stays 6 bytes + terminator = 7.
    EXPECT_TRUE(text.append(nullptr));
    EXPECT_TRUE(text.append(""));
    EXPECT_EQ(text.getSize(), 7u);

    // Unlike FixedString::clear, this leaves an empty text, not null data.
    text.clear();
    EXPECT_STREQ(text.getData(), "");
    EXPECT_TRUE(text.isEmpty());
}

TEST(String, AppendToAStringWithoutText)
{
    kvrtest::CountingAllocator heap;
    // Built from null, the string has no buffer at all; the first append creates one sized for
    // "xy" plus terminator, 3 bytes.
    KVR::String none(&heap, static_cast<const char*>(nullptr));
    EXPECT_EQ(none.getSize(), 0u);
    EXPECT_EQ(none.getData(), nullptr);
    EXPECT_EQ(none.getLength(), 0u);
    EXPECT_TRUE(none.append("xy"));
    EXPECT_STREQ(none.getData(), "xy");
    EXPECT_EQ(none.getSize(), 3u);

    KVR::String copy(&heap, "hello");
    EXPECT_EQ(copy.getSize(), 6u);
    // The argument points into the buffer this append grows from 6 to 11 bytes; the result shows
    // the source is still read whole.
    EXPECT_TRUE(copy.append(copy.getData())); // its own text
    EXPECT_STREQ(copy.getData(), "hellohello");
}

TEST(String, ResizeKeepsTextAndTerminates)
{
    kvrtest::CountingAllocator heap;
    KVR::String text(&heap, "abcdef");
    // A size of 4 keeps the first 3 bytes and terminates at byte 3.
    char* data = text.resize(4);
    ASSERT_NE(data, nullptr);
    EXPECT_STREQ(data, "abc");
    // Growing keeps the old bytes and terminates at the last byte; bytes 3 to 7 are not checked.
    data = text.resize(9);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(text.getSize(), 9u);
    EXPECT_EQ(std::string(data, 3), "abc");
    EXPECT_EQ(data[8], '\0');
    // A size of 0 is refused with null and leaves the size as it was.
    EXPECT_EQ(text.resize(0), nullptr);
    EXPECT_EQ(text.getSize(), 9u);
}

TEST(FixedString, LengthCountsTheNul)
{
    // No text means size 0 and null data, as with a null source; "" has size 1 for its terminator.
    KVR::FixedString<16> none;
    EXPECT_EQ(none.getSize(), 0u);
    EXPECT_EQ(none.getData(), nullptr);
    KVR::FixedString<16> fromNull(static_cast<const char*>(nullptr));
    EXPECT_EQ(fromNull.getSize(), 0u);
    KVR::FixedString<16> empty("");
    EXPECT_EQ(empty.getSize(), 1u);
    EXPECT_STREQ(empty.getData(), "");

    none.append("ab");
    EXPECT_STREQ(none.getData(), "ab");
    EXPECT_EQ(none.getSize(), 3u);
    none.append("c");
    EXPECT_STREQ(none.getData(), "abc");
    EXPECT_EQ(none.getSize(), 4u);
    // Clearing returns to the no-text state with null data.
    none.clear();
    EXPECT_EQ(none.getData(), nullptr);
}

TEST(FixedString, CopiesNeverPassTheCapacity)
{
    struct Case {
        const char* label;
        const char* first;
        const char* second;
        const char* expected;
        bool fits;
    };
    // Capacity 8: at most 7 bytes of text.
    const Case cases[] = {
        { "exact fit", "abc", "defg", "abcdefg", true },
        { "one byte over", "abcd", "efgh", "abcdefg", false },
        { "construction over", "abcdefghijkl", nullptr, "abcdefg", false },
        { "cut before a two-byte character", "abcdef", "\xC3\xA9", "abcdef", false },
        { "cut before a three-byte character", "abcde", "\xE2\x82\xAC", "abcde", false },
        { "three-byte character fits", "abcd", "\xE2\x82\xAC", "abcd\xE2\x82\xAC", true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Guard bytes around the string show any write past its end.
        struct Guarded {
            KVR::FixedString<8> text;
            char guard[8] = { 'G', 'G', 'G', 'G', 'G', 'G', 'G', 'G' };
        } g;
        const bool firstFits = g.text.assign(c.first);
        // With no second part, only the assign result decides whether the text fits.
        const bool secondFits = c.second ? g.text.append(c.second) : true;
        EXPECT_STREQ(g.text.getData(), c.expected);
        EXPECT_EQ(firstFits && secondFits, c.fits);
        // The size, terminator included, never exceeds the capacity.
        EXPECT_LE(g.text.getSize(), 8u);
        EXPECT_EQ(std::string(g.guard, 8), "GGGGGGGG");
    }
}

TEST(FixedString, ConvertsBetweenCapacities)
{
    KVR::FixedString<1024> longer("0123456789");
    // Capacity 4 holds 3 bytes of text, so "0123456789" becomes "012"; converting back cannot
    // restore what was cut.
    KVR::FixedString<4> shorter(longer);
    EXPECT_STREQ(shorter.getData(), "012");
    KVR::FixedString<1024> back(shorter);
    EXPECT_STREQ(back.getData(), "012");
    // Appending its own 3 bytes gives "012012", so the source is read whole.
    back.append(back.getData()); // its own text
    EXPECT_STREQ(back.getData(), "012012");
}

} // namespace
