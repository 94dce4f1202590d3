// Write-once tables and small vectors.
#include "vmf/reader/base/SmallVector.h"
#include "vmf/reader/base/WriteOnceMap.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>

namespace {

// A repeated key keeps its first value, while the out-of-order insert of 3 marks the table
// unsorted; iteration is still expected in ascending key order.
TEST(WriteOnceMapTest, FirstValueOfAKeyStays)
{
    WriteOnceMap<uint32_t, char> map;
    map.insert({ 5, 'a' });
    map.insert({ 3, 'b' });
    // Inserting key 5 again leaves 'a' in place, so the size stays 2.
    map.insert({ 5, 'c' });
    EXPECT_TRUE(map.isUnsorted());
    EXPECT_EQ(map.at(5), 'a');
    ASSERT_EQ(map.size(), 2u);
    EXPECT_EQ(map.begin()->first, 3u);
    EXPECT_EQ(std::next(map.begin())->first, 5u);

    // Inserting an equal key also marks the table unsorted, so equality is not treated as being in
    // order.
    WriteOnceMap<uint32_t, char> equalLast;
    equalLast.insert({ 1, 'x' });
    equalLast.insert({ 1, 'y' });
    EXPECT_TRUE(equalLast.isUnsorted());
    EXPECT_EQ(equalLast.at(1), 'x');
}

TEST(WriteOnceMapTest, AscendingInsertsNeverSort)
{
    WriteOnceMap<uint32_t, uint32_t> map;
    for (uint32_t key : { 1u, 2u, 3u }) {
        map.insert({ key, key * 10 });
    }
    EXPECT_FALSE(map.isUnsorted());
    // A table built only from ascending keys keeps its countdown at the starting 10000.
    EXPECT_EQ(map.getSortCountdown(), 10000);
    EXPECT_EQ(map.at(2), 20u);
}

TEST(WriteOnceMapTest, MissingKeys)
{
    WriteOnceMap<uint32_t, uint32_t> map;
    // A missing key gives end() from find, and at throws a LogicError with this exact message.
    EXPECT_EQ(map.find(1), map.end());
    EXPECT_FALSE(map.contains(1));
    try {
        map.at(1);
        FAIL() << "no error";
    } catch (const LogicError& error) {
        EXPECT_STREQ(error.what(), "WriteOnceMap::at: tried to access non-existing element");
    }
    // findOrInsert adds the key on first use and returns a reference the caller assigns through.
    // The second call finds the key and adds nothing.
    map.findOrInsert(4) = 44;
    EXPECT_EQ(map.findOrInsert(4), 44u);
    EXPECT_EQ(map.size(), 1u);
}

TEST(WriteOnceMapTest, CountdownForcesASort)
{
    WriteOnceMap<uint32_t, uint32_t> map;
    // Key 100000 goes in, then 20000 down to 10001. Each of those 10000 inserts lies below the
    // previous key, which uses up the countdown.
    map.insert({ 100000, 0 });
    for (uint32_t i = 0; i < 10000; ++i) {
        map.insert({ 20000 - i, i });
    }
    EXPECT_TRUE(map.isUnsorted());
    EXPECT_EQ(map.getSortCountdown(), 0);
    map.insert({ 1, 1 }); // the 10001st out-of-order insertion
    EXPECT_FALSE(map.isUnsorted());
    // The table now holds 10002 distinct keys: 100000, the 10000 descending ones, and 1.
    EXPECT_EQ(map.getSortCountdown(), 10002 + 10000);
}

TEST(WriteOnceMapTest, KeyOrders)
{
    WriteOnceMap<int64_t, uint64_t> times;
    times.insert({ 0, 1 });
    // Signed keys order numerically, so -40 comes before 0.
    times.insert({ -40, 2 });
    EXPECT_EQ(times.begin()->first, -40);

    WriteOnceMap<SampleDescriptionKey, uint32_t> keys;
    // The expected order compares the first field, then the second, then the third: {0,1,6}, then
    // {0,1,7}, then {0,2,0}.
    keys.insert({ { 0, 2, 0 }, 3 });
    keys.insert({ { 0, 1, 7 }, 2 });
    keys.insert({ { 0, 1, 6 }, 1 });
    uint32_t expected = 1;
    for (const auto& entry : keys) {
        EXPECT_EQ(entry.second, expected++);
    }
}

TEST(WriteOnceMapTest, SortsStablyAgainstAModel)
{
    // Nearly ordered tables (sorted by moving entries a few places) and shuffled ones (sorted
    // by index): either way the first value written for a key stays.
    for (uint32_t disorder : { 2u, 3u, 1000000u }) {
        SCOPED_TRACE(disorder);
        WriteOnceMap<int64_t, uint32_t> map;
        std::map<int64_t, uint32_t> model;
        // A fixed-seed linear congruential generator, so every run sees the same keys.
        uint32_t state = 12345;
        for (uint32_t i = 0; i < 20000; ++i) {
            state = state * 1103515245u + 12345u;
            // Each key is i/2 plus a random offset below disorder. With 2 or 3, keys are nearly
            // ascending with many duplicates; with 1000000 they are effectively shuffled.
            const int64_t key = int64_t(i / 2) + int64_t((state >> 8) % disorder);
            if (i % 2 == 0) {
                map.insert({ key, i });
            } else {
                map.append({ key, i });
            }
            // std::map::emplace leaves an existing key alone, so the model also keeps the first
            // value, for both insert and append.
            model.emplace(key, i);
        }
        ASSERT_EQ(map.size(), model.size());
        auto expected = model.begin();
        for (const auto& entry : map) {
            ASSERT_EQ(entry.first, expected->first);
            ASSERT_EQ(entry.second, expected->second);
            ++expected;
        }
    }
}

TEST(SmallVectorTest, MovesToTheHeapPastItsInlineRoom)
{
    // Holds one value inline; the second push_back moves storage to the heap.
    SmallVector<uint32_t, 1> values;
    values.push_back(7);
    EXPECT_TRUE(values.isInlineStorage());
    EXPECT_THROW(values.at(1), LogicError);
    try {
        values.at(1);
    } catch (const LogicError& error) {
        EXPECT_STREQ(error.what(), "SmallVector::at: index out of bounds");
    }
    values.push_back(9);
    EXPECT_FALSE(values.isInlineStorage());
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values.at(0), 7u);
    EXPECT_EQ(values.at(1), 9u);
    // Inline storage is expected to throw LogicError, while heap storage is expected to throw
    // std::out_of_range.
    EXPECT_THROW(values.at(2), std::out_of_range);

    SmallVector<uint32_t, 1> copy = values;
    SmallVector<uint32_t, 1> moved = std::move(values);
    // The moved-from vector is expected to be empty, while the copy and the moved-to vector both
    // hold 7 and 9 (sum 16).
    EXPECT_EQ(values.size(), 0u);
    EXPECT_EQ(copy.size(), 2u);
    uint32_t sum = 0;
    for (uint32_t v : moved) {
        sum += v;
    }
    EXPECT_EQ(sum, 16u);
}

} // namespace
