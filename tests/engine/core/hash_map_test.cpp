// HashMap of 37 chained buckets against a std::map model, and FNVHash reference values.
#include "test_allocator.h"

#include <kvr/FNVHash.h>
#include <kvr/HashFunction.h>
#include <kvr/HashMap.h>

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <utility>
#include <vector>

namespace {

using Map = KVR::HashMap<unsigned char, int>;

// Collects the pairs in iteration order, widening the keys to int so vectors compare plainly.
std::vector<std::pair<int, int>> contents(const Map& map)
{
    std::vector<std::pair<int, int>> out;
    for (auto it = map.begin(); it != map.end(); ++it)
        out.emplace_back(it->first, it->second);
    return out;
}

TEST(HashMap, KeysOfOneBucketKeepInsertionOrder)
{
    kvrtest::CountingAllocator heap;
    Map map(&heap);
    EXPECT_EQ(map.begin(), map.end());
    EXPECT_EQ(map.find(1), Map::InvalidIterator);

    // 1, 38 and 75 share bucket 1; 2 has its own; buckets are visited in increasing order.
    ASSERT_NE(map.insert(38, 380), Map::InvalidIterator);
    ASSERT_NE(map.insert(2, 20), Map::InvalidIterator);
    ASSERT_NE(map.insert(1, 10), Map::InvalidIterator);
    ASSERT_NE(map.insert(75, 750), Map::InvalidIterator);
    // 38 and 75 are 37 + 1 and 2 × 37 + 1, so with the identity hash they share bucket 1 with key
    // 1, in insertion order. Key 2 comes after, in bucket 2.
    EXPECT_EQ(
        contents(map), (std::vector<std::pair<int, int>> { { 38, 380 }, { 1, 10 }, { 75, 750 }, { 2, 20 } }));
    EXPECT_EQ(map.getSize(), 4u);
    EXPECT_EQ(map.find(75).getBucket(), 1u);
    // The position is the index within the bucket's chain, and 75 is third.
    EXPECT_EQ(map.find(75).getPosition(), 2u);
    EXPECT_EQ(map.find(1).getValue(), 10);
    // 39 lands in bucket 2, which holds only key 2.
    EXPECT_EQ(map.find(39), Map::InvalidIterator);
    EXPECT_NE(map.end(), Map::InvalidIterator);

    const Map& constant = map;
    EXPECT_EQ(constant.find(38)->second, 380);
    EXPECT_EQ(constant.find(3), Map::InvalidIterator);
}

TEST(HashMap, InsertKeepsAndUpdateReplaces)
{
    kvrtest::CountingAllocator heap;
    Map map(&heap);
    map.insert(5, 50);
    // Inserting an existing key is refused and leaves the old value in place.
    EXPECT_EQ(map.insert(5, 99), Map::InvalidIterator);
    EXPECT_EQ(map.find(5).getValue(), 50);
    auto it = map.update(5, 99);
    EXPECT_EQ(it.getValue(), 99);
    EXPECT_EQ(map.find(5).getValue(), 99);
    // update inserts when the key is missing, so the size rises to 2.
    EXPECT_EQ(map.update(6, 60).getValue(), 60);
    EXPECT_EQ(map.getSize(), 2u);
}

TEST(HashMap, ClearKeepsStorageAndSwapTrades)
{
    kvrtest::CountingAllocator heap;
    kvrtest::CountingAllocator otherHeap;
    {
        Map map(&heap);
        map.insert(1, 1);
        map.insert(38, 2);
        // Noted after two keys sit in bucket 1. Refilling after clear must not add to this count.
        const int allocations = heap.allocations;
        map.clear();
        EXPECT_EQ(map.getSize(), 0u);
        EXPECT_EQ(map.find(1), Map::InvalidIterator);
        EXPECT_EQ(map.begin(), map.end());
        map.insert(38, 3);
        map.insert(1, 4);
        EXPECT_EQ(heap.allocations, allocations); // the bucket's storage is reused
        EXPECT_EQ(contents(map), (std::vector<std::pair<int, int>> { { 38, 3 }, { 1, 4 } }));

        {
            Map other(&otherHeap);
            other.insert(7, 70);
            // swap exchanges the contents. Each storage keeps returning to the allocator it came
            // from, as the live checks after each scope show.
            map.swap(other);
            EXPECT_EQ(contents(map), (std::vector<std::pair<int, int>> { { 7, 70 } }));
            EXPECT_EQ(contents(other), (std::vector<std::pair<int, int>> { { 38, 3 }, { 1, 4 } }));
        }
        EXPECT_EQ(heap.live, 0); // the swapped storage went back to its own allocator
    }
    EXPECT_EQ(otherHeap.live, 0);
}

TEST(HashMap, RandomOperationsMatchAModel)
{
    kvrtest::CountingAllocator heap;
    Map map(&heap);
    std::map<int, int> model;
    // The fixed seed makes the run repeatable.
    std::mt19937 random(12345);
    for (int step = 0; step < 4000; ++step) {
        // Keys span all 256 values, so each of the 37 buckets gets about 7 keys and long chains
        // are exercised.
        const unsigned char key = static_cast<unsigned char>(random() % 256);
        const int value = static_cast<int>(random() % 1000);
        // Two fifths of the steps insert, one updates, one finds, and the last clears in only 1 of
        // 50 of its cases.
        switch (random() % 5) {
        case 0:
        case 1: {
            const bool inserted = map.insert(key, value) != Map::InvalidIterator;
            // emplace reports success only for a new key, matching insert's refusal of duplicates.
            EXPECT_EQ(inserted, model.emplace(key, value).second);
            break;
        }
        case 2:
            map.update(key, value);
            model[key] = value;
            break;
        case 3: {
            auto it = map.find(key);
            auto expected = model.find(key);
            ASSERT_EQ(it == Map::InvalidIterator, expected == model.end());
            if (expected != model.end()) {
                EXPECT_EQ(it.getValue(), expected->second);
            }
            break;
        }
        default:
            if (random() % 50 == 0) {
                map.clear();
                model.clear();
            }
        }
        ASSERT_EQ(map.getSize(), model.size());
    }
    size_t visited = 0;
    // The final walk must visit each model entry once, so a duplicate or a missing key breaks the
    // count.
    for (auto it = map.begin(); it != map.end(); ++it, ++visited)
        EXPECT_EQ(model.at(it->first), it->second);
    EXPECT_EQ(visited, model.size());
}

TEST(HashMap, OwnsNoValues)
{
    kvrtest::CountingAllocator heap;
    int values[3] = {};
    {
        // The values point into a stack array; destroying the map must only free its own nodes.
        KVR::HashMap<unsigned char, int*> pointers(&heap);
        for (int i = 0; i < 3; ++i)
            pointers.insert(static_cast<unsigned char>(i), &values[i]);
        EXPECT_EQ(*pointers.find(2).getValue(), 0);
    }
    EXPECT_EQ(heap.live, 0);
}

TEST(FNVHash, ReferenceValues)
{
    // Computed independently: FNV-1a, 64-bit arithmetic, 32-bit constants, sign-extended bytes.
    struct Case {
        const char* text;
        uint64_t hash;
    };
    const Case cases[] = {
        { "", 2166136261u },
        { "a", 36342608335481132u },
        { "uMvp", 13952808568601411017u },
        { "\xC3\xA9", 3781714543327733953u },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(KVR::FNVHash()(c.text), c.hash);
        // The generic hash for text must agree with FNVHash, truncated to size_t.
        EXPECT_EQ(KVR::HashFunction<const char*>()(c.text), static_cast<size_t>(c.hash));
    }
    // A null text is expected to hash the way the empty text does.
    EXPECT_EQ(KVR::FNVHash()(nullptr), 2166136261u);
    // Small keys hash to themselves, which is what puts 1, 38 and 75 in bucket 1.
    EXPECT_EQ(KVR::HashFunction<unsigned char>()(200), 200u);
}

} // namespace
