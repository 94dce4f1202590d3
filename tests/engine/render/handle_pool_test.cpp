// Handle pools: slot reuse, generations, exhaustion, and random use against a model.
#include "HandlePool.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

namespace {

using KVR::GenericHandle;

TEST(HandlePool, FirstHandleIsLastSlotAndFreedSlotComesBackWithNextGeneration)
{
    // Static storage holds the 4096-slot pool.
    static KVR::HandlePool<4096> pool;
    const GenericHandle first = pool.allocate();
    // Slots are handed out from the highest index down, starting at generation 1.
    EXPECT_EQ(first.getIndex(), 4095u);
    EXPECT_EQ(first.getGeneration(), 1u);
    EXPECT_TRUE(pool.isCurrent(first));

    pool.release(first);
    EXPECT_FALSE(pool.isCurrent(first));
    const GenericHandle second = pool.allocate();
    // The same slot comes back with generation 2, so the old handle no longer compares equal and
    // is stale.
    EXPECT_EQ(second.getIndex(), 4095u);
    EXPECT_EQ(second.getGeneration(), 2u);
    EXPECT_NE(second, first);
}

TEST(HandlePool, FullPoolGivesInvalidAndInvalidIsNeverCurrent)
{
    KVR::HandlePool<512> pool;
    EXPECT_FALSE(pool.isCurrent(GenericHandle::Invalid));
    for (int i = 0; i < 512; ++i)
        ASSERT_TRUE(pool.isCurrent(pool.allocate()));
    // The 513th allocation finds no free slot.
    EXPECT_EQ(pool.allocate(), GenericHandle::Invalid);
    EXPECT_EQ(pool.getFreeCount(), 0u);
    pool.release(GenericHandle::Invalid);
    // Releasing Invalid must not add a free slot.
    EXPECT_EQ(pool.getFreeCount(), 0u);
}

TEST(HandlePool, GenerationWrapsFrom65535To1)
{
    // With one slot, each release and allocate cycle bumps that slot's generation.
    KVR::HandlePool<1> pool;
    GenericHandle handle = pool.allocate();
    while (handle.getGeneration() != 65535) {
        pool.release(handle);
        handle = pool.allocate();
    }
    pool.release(handle);
    handle = pool.allocate();
    // After 65535 the generation wraps to 1, skipping 0.
    EXPECT_EQ(handle.getGeneration(), 1u);
    EXPECT_EQ(handle.getIndex(), 0u);
}

TEST(HandlePool, ReleasingTwiceOrAStaleHandleChangesNothing)
{
    KVR::HandlePool<8> pool;
    const GenericHandle a = pool.allocate();
    pool.release(a);
    const uint32_t free = pool.getFreeCount();
    pool.release(a);
    // The second release of the same handle adds nothing.
    EXPECT_EQ(pool.getFreeCount(), free);
    const GenericHandle b = pool.allocate();
    // a now names b's slot at an older generation; releasing it must leave b current.
    pool.release(a);
    EXPECT_TRUE(pool.isCurrent(b));
}

// The pool against a model: a stack of free slots and a generation per slot.
TEST(HandlePool, RandomAllocateAndReleaseFollowTheModel)
{
    constexpr uint32_t N = 64;
    KVR::HandlePool<N> pool;
    std::vector<uint32_t> freeStack;
    for (uint32_t k = 0; k < N; ++k)
        freeStack.push_back(k);
    std::vector<uint32_t> generation(N, 1);
    std::vector<GenericHandle> live;
    std::vector<GenericHandle> dead;
    // A fixed seed makes every run take the same steps.
    std::mt19937 random(7);

    for (int step = 0; step < 20000; ++step) {
        // Actions 0 to 4 allocate, 5 to 8 release a live handle, and 9, or a release with nothing
        // live, retries a stale handle.
        const unsigned action = random() % 10;
        if (action < 5) {
            const GenericHandle h = pool.allocate();
            if (freeStack.empty()) {
                ASSERT_EQ(h, GenericHandle::Invalid) << "step " << step;
                continue;
            }
            const uint32_t index = freeStack.back();
            freeStack.pop_back();
            ASSERT_EQ(h.getIndex(), index) << "step " << step;
            ASSERT_EQ(h.getGeneration(), generation[index]) << "step " << step;
            live.push_back(h);
        } else if (action < 9 && !live.empty()) {
            const size_t pick = random() % live.size();
            const GenericHandle h = live[pick];
            live.erase(live.begin() + long(pick));
            pool.release(h);
            freeStack.push_back(h.getIndex());
            // Mirrors the pool's wrap: 65535 % 65535 + 1 = 1, and 1 becomes 2.
            generation[h.getIndex()] = generation[h.getIndex()] % 65535 + 1;
            dead.push_back(h);
        } else if (!dead.empty()) {
            // Stale handles are ignored.
            const GenericHandle h = dead[random() % dead.size()];
            ASSERT_FALSE(pool.isCurrent(h));
            pool.release(h);
        }
        // After every step the pool's free count must equal the model's.
        ASSERT_EQ(pool.getFreeCount(), freeStack.size()) << "step " << step;
    }
    for (const GenericHandle& h : live)
        EXPECT_TRUE(pool.isCurrent(h));
}

TEST(HandlePoolDeathTest, IndexOutsideThePoolIsIgnored)
{
    KVR::HandlePool<512> pool;
    // Index 600 lies beyond the 512 slots.
    const GenericHandle outside = GenericHandle::make(600, 1);
    EXPECT_DEBUG_DEATH(
        {
            EXPECT_FALSE(pool.isCurrent(outside));
            pool.release(outside);
            EXPECT_EQ(pool.getFreeCount(), 512u);
        },
        "outside its pool");
}

} // namespace
