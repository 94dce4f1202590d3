// The library allocator: installation on first use, routing of containers and blocks,
// and refusal of sizes that cannot be made.
#include "vmf/reader/base/CustomAllocator.h"
#include "vmf/reader/base/Exceptions.h"
#include "vmf/reader/base/LibraryTypes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

// Forwards to the C heap (as the default does) and records every call.
class CountingAllocator : public VMF::CustomAllocator {
public:
    void* allocate(uint64_t count, uint64_t size) override
    {
        calls.push_back({ count, size });
        // A zero byte count asks malloc for one byte instead.
        return std::malloc(count * size == 0 ? 1 : count * size);
    }
    void free(void* block) override
    {
        ++frees;
        std::free(block);
    }
    struct Call {
        uint64_t count;
        uint64_t size;
    };
    std::vector<Call> calls;
    int frees = 0;
};

class AllocatorTest : public ::testing::Test {
protected:
    // SetUp installs the counting allocator and keeps the one it replaces; TearDown puts that one
    // back so later tests see the earlier allocator.
    void SetUp() override { mPrevious = VMF::setCustomAllocator(&mCounting); }
    void TearDown() override { VMF::setCustomAllocator(mPrevious); }
    CountingAllocator mCounting;
    VMF::CustomAllocator* mPrevious = nullptr;
};

TEST(DefaultAllocatorTest, InstalledOnFirstUseAndKept)
{
    // Freeing null is the first library call, after which an allocator must be installed; it must
    // stay the same one across an allocate and a free.
    VMF::customFree(nullptr);
    VMF::CustomAllocator* installed = VMF::getCustomAllocator();
    ASSERT_NE(installed, nullptr);
    void* block = VMF::customAllocate(24);
    ASSERT_NE(block, nullptr);
    VMF::customFree(block);
    EXPECT_EQ(VMF::getCustomAllocator(), installed);
}

TEST(DefaultAllocatorTest, RefusesWrappedAndImpossibleSizes)
{
    VMF::CustomAllocator* allocator = VMF::getCustomAllocator();
    EXPECT_EQ(allocator->allocate(1ull << 33, 1ull << 33), nullptr); // 2^66 wraps to 0
    EXPECT_EQ(allocator->allocate(UINT64_MAX, 1), nullptr);
    // Where allocate() returns null, customAllocate throws AllocationError instead.
    EXPECT_THROW(VMF::customAllocate(UINT64_MAX), VMF::AllocationError);
    EXPECT_THROW(Allocator<uint64_t>().allocate(SIZE_MAX / 4), VMF::AllocationError);
    VMF::Vector<uint32_t> values;
    EXPECT_ANY_THROW(values.reserve(SIZE_MAX / 2));
}

TEST_F(AllocatorTest, ContainersAndBlocksGoThroughTheInstalledAllocator)
{
    {
        VMF::Vector<uint32_t> values;
        // A reserve of 10 uint32_t values reaches the allocator as one call of count 10 and size
        // 4.
        values.reserve(10);
        ASSERT_EQ(mCounting.calls.size(), 1u);
        EXPECT_EQ(mCounting.calls[0].count, 10u);
        EXPECT_EQ(mCounting.calls[0].size, 4u);
    }
    EXPECT_EQ(mCounting.frees, 1);

    // A raw block of 40 bytes is routed as 40 units of 1 byte.
    void* block = VMF::customAllocate(40);
    EXPECT_EQ(mCounting.calls.back().count, 40u);
    EXPECT_EQ(mCounting.calls.back().size, 1u);
    VMF::customFree(block);
    EXPECT_EQ(mCounting.frees, 2);

    {
        // 100 characters need at least 101 bytes, leaving room for a terminator.
        VMF::String text(100, 'x');
        EXPECT_EQ(mCounting.calls.back().size, 1u);
        EXPECT_GE(mCounting.calls.back().count, 101u);
        auto shared = VMF::makeShared<int>(5);
        auto owned = VMF::makeUnique<VMF::Vector<int>>(3, 1);
        EXPECT_EQ(*shared + int(owned->size()), 8);
    }
    // By the end of the scope every allocation made in the test has been freed, so the free count
    // equals the call count.
    EXPECT_EQ(size_t(mCounting.frees), mCounting.calls.size());
}

TEST(ExceptionTest, TextsSurviveCopies)
{
    try {
        throw RuntimeError("bad box");
    } catch (const Exception& error) {
        EXPECT_STREQ(error.what(), "bad box");
    }
    LogicError original("misuse");
    LogicError copy = original;
    EXPECT_STREQ(copy.what(), "misuse");
    EXPECT_STREQ(VMF::AllocationError().what(), "VMF allocator: out of memory");
}

} // namespace
