// Array (exact growth, insertion, removal, element life cycle) and FixedArray (bounded).
#include "test_allocator.h"

#include <kvr/Array.h>
#include <kvr/FixedArray.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Counts live objects, so that construction and destruction stay balanced.
struct Tracked {
    // Raised by every constructor and lowered by the destructor. The counter is shared by all
    // tests in this file, so each test that checks it relies on the earlier ones having brought it
    // back to zero.
    static int live;
    Tracked() { ++live; }
    Tracked(int v)
        : value(v)
    {
        ++live;
    }
    Tracked(const Tracked& other)
        : value(other.value)
    {
        ++live;
    }
    // The defaulted assignment copies only value and leaves live alone, so shifting elements by
    // assignment never changes the count.
    Tracked& operator=(const Tracked&) = default;
    ~Tracked() { --live; }
    // -1 marks a default-constructed object; the tests read it to tell reset slots from live data.
    int value = -1;
};
int Tracked::live = 0;

// Works for any container with begin and end whose elements convert to int. It lets Array and
// FixedArray results be compared against a std::vector in iteration order.
template <typename A> std::vector<int> values(const A& array)
{
    std::vector<int> out;
    for (const auto& item : array)
        out.push_back(static_cast<int>(item));
    return out;
}

TEST(Array, GrowsToExactlyTheNeededCount)
{
    kvrtest::CountingAllocator heap;
    {
        KVR::Array<int> array(&heap);
        // A freshly made array is expected to hold no block at all.
        EXPECT_EQ(array.getData(), nullptr);
        for (int i = 0; i < 10; ++i) {
            ASSERT_TRUE(array.add(i));
            // Capacity tracks size exactly after each append, so no spare room is reserved.
            EXPECT_EQ(array.getCapacity(), array.getSize());
        }
        // Ten appends give ten blocks, yet only one stays live, so each growth must give the
        // previous block back.
        EXPECT_EQ(heap.allocations, 10); // one reallocation per single append
        EXPECT_EQ(heap.live, 1);

        const int three[] = { 100, 101, 102 };
        // Inserting at index 10, which equals the size, appends at the end. Capacity grows from 10
        // to exactly 13.
        ASSERT_TRUE(array.add(three, 3, 10));
        EXPECT_EQ(array.getCapacity(), 13u);

        // Room left after a removal is reused without a new block.
        ASSERT_TRUE(array.removeAt(0, 2));
        // After removing 2 of 13, size is 11 with capacity 13, so this append fits. The count
        // stays at 11: 10 from the loop plus 1 from the three-element insert.
        ASSERT_TRUE(array.add(7));
        EXPECT_EQ(heap.allocations, 11);
        EXPECT_EQ(array.getSize(), 12u);
        EXPECT_EQ(array.getCapacity(), 13u);
    }
    // Leaving the scope destroys the array, which must return its last block.
    EXPECT_EQ(heap.live, 0);
}

TEST(Array, InsertsAtPositionsAndAppendsArrays)
{
    kvrtest::CountingAllocator heap;
    KVR::Array<int> array(&heap);
    const int head[] = { 1, 5 };
    const int middle[] = { 2, 3, 4 };
    ASSERT_TRUE(array.add(head, 2, 0));
    // Inserting 3 at index 1 of {1, 5} pushes 5 to the end, and capacity grows from 2 to 5.
    ASSERT_TRUE(array.add(middle, 3, 1)); // needs a new block
    EXPECT_EQ(values(array), (std::vector<int> { 1, 2, 3, 4, 5 }));
    // Removes 2, 3 and 4, leaving {1, 5} with capacity still 5, so the next insert needs no new
    // block.
    ASSERT_TRUE(array.removeAt(1, 3));
    ASSERT_TRUE(array.add(middle, 3, 1)); // fits in place
    EXPECT_EQ(values(array), (std::vector<int> { 1, 2, 3, 4, 5 }));

    // Its own elements as the source, with and without room.
    ASSERT_TRUE(array.add(array));
    // The source is the array itself. Growing from 5 to 10 replaces the block the source lives in,
    // yet all five values must still be copied.
    EXPECT_EQ(values(array), (std::vector<int> { 1, 2, 3, 4, 5, 1, 2, 3, 4, 5 }));
    ASSERT_TRUE(array.removeAt(5, 5));
    // Capacity is 10 and size 5 here. The source {4, 5} sits inside the array and moves when the
    // elements shift, and the result shows the values from before the shift are inserted.
    ASSERT_TRUE(array.add(array.getData() + 3, 2, 0));
    EXPECT_EQ(values(array), (std::vector<int> { 4, 5, 1, 2, 3, 4, 5 }));

    // Refused without any change.
    EXPECT_FALSE(array.add(head, 1, array.getSize() + 1));
    // Removing 2 from index 6 would run past size 7.
    EXPECT_FALSE(array.removeAt(6, 2));
    // A null source with a nonzero count is reported as success and adds nothing.
    EXPECT_TRUE(array.add(nullptr, 3, 0));
    EXPECT_EQ(array.getSize(), 7u);
    const int four[] = { 9, 9, 9, 9 };
    heap.failNextAllocation();
    // Size 7 plus 4 needs 11 slots against capacity 10, so a new block is needed. Its failure must
    // leave the contents untouched.
    EXPECT_FALSE(array.add(four, 4, 0));
    EXPECT_EQ(values(array), (std::vector<int> { 4, 5, 1, 2, 3, 4, 5 }));
}

TEST(Array, ConstructsAndDestroysEveryElementOfItsStorage)
{
    kvrtest::CountingAllocator heap;
    {
        KVR::Array<Tracked> array(&heap);
        for (int i = 0; i < 5; ++i)
            array.add(Tracked(i));
        // The temporaries are gone and growth has destroyed the old copies, leaving exactly five
        // live objects.
        EXPECT_EQ(Tracked::live, 5);
        // With no count given, one element is removed and the later ones shift down.
        array.removeAt(1);
        EXPECT_EQ(array[1].value, 2);
        // Slot 4 is past the size but inside the capacity. It still holds a constructed object,
        // reset to its default.
        EXPECT_EQ(array[4].value, -1); // the freed slot is reset
    }
    // No object may outlive the array.
    EXPECT_EQ(Tracked::live, 0);
    EXPECT_EQ(heap.live, 0);
}

TEST(FixedArray, RefusesItemsBeyondItsCapacity)
{
    // The capacity comes from the template argument, and no allocator is involved.
    KVR::FixedArray<int, 4> array;
    for (int i = 1; i <= 4; ++i)
        EXPECT_TRUE(array.add(i));
    EXPECT_TRUE(array.isFull());
    // A full array refuses the add and keeps its contents.
    EXPECT_FALSE(array.add(5));
    EXPECT_EQ(values(array), (std::vector<int> { 1, 2, 3, 4 }));

    // Removes 2 and 3 and shifts 4 down into slot 1.
    EXPECT_TRUE(array.removeAt(1, 2));
    EXPECT_EQ(values(array), (std::vector<int> { 1, 4 }));
    EXPECT_EQ(array[2], 0); // reset
    // 1 + 2 now exceeds size 2.
    EXPECT_FALSE(array.removeAt(1, 2));
    array.clear();
    EXPECT_TRUE(array.isEmpty());
}

TEST(FixedArray, ConstructsAllItemsAndResetsThoseInUse)
{
    {
        KVR::FixedArray<Tracked, 8> array;
        // All eight slots are constructed up front, before any add.
        EXPECT_EQ(Tracked::live, 8);
        // The temporary is copied into a slot and then destroyed, so the count does not grow.
        array.add(Tracked(3));
        array.add(Tracked(4));
        array.removeAt(0);
        EXPECT_EQ(array[0].value, 4);
        EXPECT_EQ(array[1].value, -1);
        // Removal resets the freed slot rather than destroying it, so all eight objects stay
        // alive.
        EXPECT_EQ(Tracked::live, 8);
    }
    EXPECT_EQ(Tracked::live, 0);
}

} // namespace
