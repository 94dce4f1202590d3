// Fixed rings: index placement, wrap rules, full and empty rings, order against a model queue.
#include <kvr/FixedRing.h>

#include <gtest/gtest.h>

#include <deque>
#include <random>

namespace {

// WriteIndex is the slot of the last entry written: after one push it reads 0. ReadIndex is the
// slot of the next entry to read: 0 before the pop, 1 after it.
TEST(FixedRing, FirstEntryAtIndexZeroAndSeventeenthDropped)
{
    KVR::FixedRing<int*, 16> ring;
    int values[17] = {};
    EXPECT_TRUE(ring.Push(&values[0]));
    EXPECT_EQ(ring.WriteIndex(), 0u);
    EXPECT_EQ(ring.ReadIndex(), 0u);
    EXPECT_EQ(ring.Pop(), &values[0]);
    EXPECT_EQ(ring.ReadIndex(), 1u);

    KVR::FixedRing<int*, 16> full;
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(full.Push(&values[i]));
    const size_t write = full.WriteIndex();
    // A push into a full ring is refused and changes neither the count nor the write index. The 16
    // stored entries still pop in push order.
    EXPECT_FALSE(full.Push(&values[16]));
    EXPECT_EQ(full.Count(), 16u);
    EXPECT_EQ(full.WriteIndex(), write);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(full.Pop(), &values[i]);
}

TEST(FixedRing, EmptyPopChangesNothing)
{
    KVR::FixedRing<unsigned, 60> ring;
    ring.Push(7u);
    EXPECT_EQ(ring.Pop(), 7u);
    const size_t read = ring.ReadIndex();
    // Popping an empty ring returns a value-initialized element (0 here) and leaves the read index
    // where it was.
    EXPECT_EQ(ring.Pop(), 0u);
    EXPECT_EQ(ring.Count(), 0u);
    EXPECT_EQ(ring.ReadIndex(), read);
}

TEST(FixedRing, HundredEntriesWrapByModulo)
{
    KVR::FixedRing<int, 100> ring;
    for (int i = 0; i < 100; ++i)
        ring.Push(i);
    EXPECT_EQ(ring.WriteIndex(), 99u);
    EXPECT_EQ(ring.Pop(), 0);
    // After one pop frees a slot, the 101st push wraps: (99 + 1) % 100 puts it in slot 0.
    EXPECT_TRUE(ring.Push(100));
    EXPECT_EQ(ring.WriteIndex(), 0u);
    EXPECT_EQ(ring.Count(), 100u);
}

// Random pushes and pops behave like a bounded queue that drops when full.
template <typename Ring> void checkAgainstModel(unsigned seed)
{
    Ring ring;
    std::deque<int> model;
    std::mt19937 rng(seed);
    for (int step = 0; step < 20000; ++step) {
        // About two steps in three push and the rest pop. Values are step + 1, never 0, so a real
        // entry cannot be mistaken for an empty pop's 0.
        if (rng() % 3 != 0) {
            const int value = step + 1;
            const bool stored = ring.Push(value);
            // A push must succeed exactly when the model queue is below the ring's capacity.
            ASSERT_EQ(stored, model.size() < Ring::Capacity());
            if (stored)
                model.push_back(value);
        } else {
            const int expected = model.empty() ? 0 : model.front();
            if (!model.empty())
                model.pop_front();
            ASSERT_EQ(ring.Pop(), expected);
        }
        ASSERT_EQ(ring.Count(), model.size());
    }
}

TEST(FixedRing, BehavesLikeABoundedQueue)
{
    // Fixed seeds keep each run repeatable. The capacities include two powers of two (16 and 1024)
    // and two other sizes (60 and 100), so both kinds of wrap are checked.
    checkAgainstModel<KVR::FixedRing<int, 16>>(1);
    checkAgainstModel<KVR::FixedRing<int, 60>>(2);
    checkAgainstModel<KVR::FixedRing<int, 100>>(3);
    checkAgainstModel<KVR::FixedRing<int, 1024>>(4);
}

} // namespace
