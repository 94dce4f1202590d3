// Heap allocator block layout, the memory system's life cycle and the raw memory functions.
#include "test_allocator.h"

#include <kvr/Memory.h>

#include <gtest/gtest.h>

#include <cstdint>

namespace {

bool alignedTo(const void* p, uintptr_t a)
{
    return reinterpret_cast<uintptr_t>(p) % a == 0;
}

TEST(MallocAllocator, AlignsBlocksAndRemembersRequestedSize)
{
    KVR::MallocAllocator heap("test");
    struct Case {
        size_t size, alignment, expectedAlignment;
    };
    const Case cases[] = {
        { 0, 1, 8 },
        { 1, 2, 8 },
        { 3, 4, 8 },
        { 13, 8, 8 },
        { 100, 16, 16 },
        { 77, 64, 64 },
        { 4096, 4096, 4096 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "size " << c.size << " alignment " << c.alignment);
        // Several blocks, so the malloc result meets the pad computation in different phases.
        void* blocks[8];
        for (void*& block : blocks) {
            block = heap.Allocate(c.size, c.alignment);
            ASSERT_NE(block, nullptr);
            EXPECT_TRUE(alignedTo(block, c.expectedAlignment));
            EXPECT_EQ(heap.AllocatedSize(block), c.size);
            KVR::MemorySet(block, 0xA5, c.size); // whole block writable (ASan checks)
        }
        for (void* block : blocks)
            heap.Free(block);
    }
}

TEST(MallocAllocator, NullBlocksAndUntrackedTotals)
{
    KVR::MallocAllocator heap("test");
    heap.Free(nullptr);
    EXPECT_EQ(heap.AllocatedSize(nullptr), 0u);
    EXPECT_EQ(heap.TotalAllocatedSize(), SIZE_MAX);
    EXPECT_EQ(heap.Allocate(SIZE_MAX - 8, 8), nullptr);
}

TEST(MemoryAllocator, BaseAnswersAllBitsSet)
{
    struct Minimal : KVR::MemoryAllocator {
        Minimal()
            : KVR::MemoryAllocator("minimal")
        {
        }
        void* Allocate(size_t, size_t) override { return nullptr; }
        void Free(void*) override { }
    } minimal;
    int dummy = 0;
    EXPECT_EQ(minimal.AllocatedSize(&dummy), SIZE_MAX);
    EXPECT_EQ(minimal.TotalAllocatedSize(), SIZE_MAX);
    EXPECT_STREQ(minimal.getName(), "minimal");
}

TEST(MemorySystem, CreateDestroyCycles)
{
    EXPECT_EQ(KVR::MemorySystem::DefaultHeapAllocator(), nullptr);
    KVR::MemorySystem::Create(nullptr, KVR::MemorySystem::DEFAULT_SCRATCH_ALLOCATOR_SIZE);
    KVR::MemoryAllocator* first = KVR::MemorySystem::DefaultHeapAllocator();
    ASSERT_NE(first, nullptr);
    void* block = first->Allocate(32, 8);
    EXPECT_NE(block, nullptr);
    first->Free(block);
    KVR::MemorySystem::Destroy();
    EXPECT_EQ(KVR::MemorySystem::DefaultHeapAllocator(), nullptr);

    // The fallback allocator is rebuilt in the same static area.
    KVR::MemorySystem::Create(nullptr, KVR::MemorySystem::DEFAULT_SCRATCH_ALLOCATOR_SIZE);
    EXPECT_EQ(KVR::MemorySystem::DefaultHeapAllocator(), first);
    KVR::MemorySystem::Destroy();

    // A caller's allocator is used as it is and stays the caller's; the debug allocator's block
    // comes from it and goes back to it.
    kvrtest::CountingAllocator own;
    KVR::MemorySystem::Create(&own, 0);
    EXPECT_EQ(KVR::MemorySystem::DefaultHeapAllocator(), &own);
    EXPECT_EQ(own.live, 1);
    KVR::MemorySystem::Destroy();
    EXPECT_EQ(own.live, 0);

    // A failing debug-allocator allocation is not fatal.
    kvrtest::CountingAllocator failing;
    failing.failNextAllocation();
    KVR::MemorySystem::Create(&failing, 0);
    EXPECT_EQ(KVR::MemorySystem::DefaultHeapAllocator(), &failing);
    KVR::MemorySystem::Destroy();
}

TEST(MemoryFunctions, SetCopyZeroCompare)
{
    unsigned char a[6] = { 1, 2, 3, 4, 5, 6 };
    unsigned char b[6] = {};
    KVR::MemorySet(b, 511, 4);
    EXPECT_EQ(b[0], 0xFF);
    EXPECT_EQ(b[3], 0xFF);
    EXPECT_EQ(b[4], 0);
    EXPECT_EQ(KVR::MemoryCopy(b, a, 6), b);
    EXPECT_EQ(KVR::MemoryCompare(a, b, 6), 0);
    b[5] = 0x80;
    EXPECT_LT(KVR::MemoryCompare(a, b, 6), 0); // unsigned bytes: 6 < 0x80
    EXPECT_GT(KVR::MemoryCompare(b, a, 6), 0);
    KVR::MemoryZero(b, 6);
    EXPECT_EQ(b[5], 0);
}

} // namespace
