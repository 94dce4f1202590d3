// Media packets: fresh fields, buffer replacement (also when memory runs out), bounded data sizes and
// copies.
#include <kvr/VMFMediaPacket.h>

#include "engine/core/test_allocator.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// A fresh packet reports -1 for read time, duration and tag, and zero for presentation time and
// data size. Its capacity is the value it was built with. Resizing then discards the stored size,
// and the buffer can even be resized to nothing.
TEST(VMFMediaPacket, FreshPacketAndItsBuffer)
{
    kvrtest::MemorySystemScope engine;
    KVR::VMFMediaPacket packet(64, nullptr);
    EXPECT_EQ(packet.getReadTimeUs(), -1);
    EXPECT_EQ(packet.getDurationUs(), -1);
    EXPECT_EQ(packet.getPresentationTimeUs(), 0);
    EXPECT_EQ(packet.getDataSize(), 0u);
    EXPECT_EQ(packet.getTag(), -1);
    EXPECT_EQ(packet.getCapacity(), 64u);
    EXPECT_FALSE(packet.isReferenceFrame());
    EXPECT_EQ(packet.getMetaPacketsQueue(), nullptr);

    packet.setDataSize(10);
    // Growing from 64 to 128 bytes resets the stored size of 10 to zero, so bytes written before a
    // resize are not counted after it.
    EXPECT_TRUE(packet.resizeBuffer(128));
    EXPECT_EQ(packet.getCapacity(), 128u);
    EXPECT_EQ(packet.getDataSize(), 0u);
    packet.setDataSize(1000); // never beyond the buffer
    EXPECT_EQ(packet.getDataSize(), 128u);
    // A zero-byte resize still succeeds, and it leaves a null data pointer with zero capacity.
    EXPECT_TRUE(packet.resizeBuffer(0));
    EXPECT_EQ(packet.getData(), nullptr);
    EXPECT_EQ(packet.getCapacity(), 0u);
}

TEST(VMFMediaPacket, CopiesStayInsideTheData)
{
    kvrtest::MemorySystemScope engine;
    KVR::VMFMediaPacket packet(16, nullptr);
    const char text[] = "0123456789";
    std::memcpy(packet.getData(), text, 10);
    packet.setDataSize(10);
    char out[16] = {};
    // From offset 4 of 10 bytes only 6 remain, so the request for 100 is cut to 6; out was zeroed
    // first, so it reads as a terminated string.
    EXPECT_EQ(packet.copyTo(4, out, 100), 6u);
    EXPECT_STREQ(out, "456789");
    EXPECT_EQ(packet.copyTo(8, out, 1), 1u);
    EXPECT_EQ(out[0], '8');
    // An offset equal to or past the data size copies nothing.
    EXPECT_EQ(packet.copyTo(10, out, 5), 0u);
    EXPECT_EQ(packet.copyTo(11, out, 5), 0u);
}

TEST(VMFMediaPacket, AFailedResizeLeavesNoBuffer)
{
    kvrtest::CountingAllocator heap;
    // The memory system is built directly on the counting allocator so that one allocation can be
    // made to fail; it is destroyed only after the packet's scope ends.
    KVR::MemorySystem::Create(&heap, KVR::MemorySystem::DEFAULT_SCRATCH_ALLOCATOR_SIZE);
    {
        KVR::VMFMediaPacket packet(64, nullptr);
        packet.setDataSize(32);
        // After the failed allocation the packet keeps neither its old 64-byte buffer nor its
        // size, so later sizes clamp to zero and copies return nothing.
        heap.failNextAllocation();
        EXPECT_FALSE(packet.resizeBuffer(128));
        EXPECT_EQ(packet.getCapacity(), 0u);
        EXPECT_EQ(packet.getData(), nullptr);
        packet.setDataSize(10);
        EXPECT_EQ(packet.getDataSize(), 0u);
        char out[4];
        EXPECT_EQ(packet.copyTo(0, out, sizeof(out)), 0u);
    }
    KVR::MemorySystem::Destroy();
}

} // namespace
