// A ring of up to 100 packet pointers for one producer thread and one consumer thread. Indexes and
// count are atomic: the provider fills a metadata stream's ring while the audio thread drains it.
#pragma once

#include <kvr/VMFMediaPacket.h>

#include <atomic>
#include <cstdint>

namespace KVR {

class PacketRing {
public:
    static constexpr uint32_t Capacity = 100;

    // Producer. False when the ring holds Capacity packets.
    bool push(VMFMediaPacket* packet)
    {
        if (m_count.load(std::memory_order_acquire) >= Capacity)
            return false;
        const uint32_t slot = (m_write.load(std::memory_order_relaxed) + 1) % Capacity;
        m_slots[slot] = packet;
        m_write.store(slot, std::memory_order_relaxed);
        m_count.fetch_add(1, std::memory_order_release);
        return true;
    }

    // Consumer. The oldest packet, or null.
    VMFMediaPacket* peek() const
    {
        if (m_count.load(std::memory_order_acquire) == 0)
            return nullptr;
        return m_slots[m_read.load(std::memory_order_relaxed)];
    }

    // Consumer. Removes and returns the oldest packet, or null.
    VMFMediaPacket* pop()
    {
        if (m_count.load(std::memory_order_acquire) == 0)
            return nullptr;
        const uint32_t slot = m_read.load(std::memory_order_relaxed);
        VMFMediaPacket* packet = m_slots[slot];
        m_read.store((slot + 1) % Capacity, std::memory_order_relaxed);
        m_count.fetch_sub(1, std::memory_order_release);
        return packet;
    }

    uint32_t size() const { return m_count.load(std::memory_order_acquire); }

private:
    VMFMediaPacket* m_slots[Capacity] = {};
    std::atomic<uint32_t> m_read { 0 };
    // One before the first slot, so the first packet lands in slot 0.
    std::atomic<uint32_t> m_write { Capacity - 1 };
    std::atomic<uint32_t> m_count { 0 };
};

} // namespace KVR
