// Data buffer records: storage from the engine allocator, growth that keeps the data, failure paths.
#include <kvr/DataBuffer.h>

#include <kvr/MemorySystem.h>

#include "engine/core/test_allocator.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// Create with a count of 0 gives a record that holds no storage yet but keeps the allocator it was
// given. The first reserve must hand back storage aligned to 8 bytes.
TEST(DataBuffer, CreateGrowAndDestroyThroughTheDefaultHeap)
{
    kvrtest::MemorySystemScope engine;
    KVR::MemoryAllocator* heap = KVR::MemorySystem::DefaultHeapAllocator();
    auto* buffer = KVR::DataBuffer<int16_t>::Create(heap, 0);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->capacity(), 0u);
    EXPECT_EQ(buffer->data(), nullptr);
    EXPECT_EQ(buffer->allocator(), heap);

    ASSERT_TRUE(buffer->reserve(3));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer->data()) % 8, 0u);
    buffer->data()[0] = 1;
    buffer->data()[1] = -2;
    buffer->data()[2] = 3;
    buffer->setSize(3);
    // Growing from 3 to 4096 elements keeps the size of 3 and the stored values. A later
    // reserve(10), smaller than the capacity, leaves the capacity at 4096.
    ASSERT_TRUE(buffer->reserve(4096));
    EXPECT_EQ(buffer->capacity(), 4096u);
    EXPECT_EQ(buffer->size(), 3u);
    EXPECT_EQ(buffer->data()[1], -2);
    ASSERT_TRUE(buffer->reserve(10));
    EXPECT_EQ(buffer->capacity(), 4096u);
    // setSize is clamped to the capacity: asking for 5000 reads back as 4096.
    buffer->setSize(5000);
    EXPECT_EQ(buffer->size(), 4096u);
    KVR::DataBuffer<int16_t>::Destroy(buffer);
    // Destroy must accept nullptr.
    KVR::DataBuffer<int16_t>::Destroy(nullptr);
}

TEST(DataBuffer, ExhaustionLeavesTheRecordUnchanged)
{
    kvrtest::CountingAllocator allocator;
    {
        KVR::DataBuffer<float> buffer(&allocator);
        ASSERT_TRUE(buffer.reserve(16));
        buffer.data()[0] = 0.5f;
        buffer.setSize(1);
        float* before = buffer.data();
        // A failed allocation leaves the data pointer, the capacity and the stored value as they
        // were. UINT64_MAX / 2 floats is more bytes than a 64-bit size can count, so that reserve
        // must fail too.
        allocator.failNextAllocation();
        EXPECT_FALSE(buffer.reserve(32));
        EXPECT_EQ(buffer.data(), before);
        EXPECT_EQ(buffer.capacity(), 16u);
        EXPECT_FALSE(buffer.reserve(UINT64_MAX / 2));
        EXPECT_EQ(buffer.data()[0], 0.5f);
    }
    allocator.failNextAllocation();
    EXPECT_EQ(KVR::DataBuffer<uint8_t>::Create(&allocator, 10), nullptr);
    // A live count of 0 shows that the scoped buffer gave back its storage and that the failed
    // Create left nothing allocated.
    EXPECT_EQ(allocator.live, 0);
}

} // namespace
