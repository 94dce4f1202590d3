// A ring of up to 100 packet pointers for one producer thread and one consumer thread: the provider
// fills a metadata stream's ring while the audio thread drains it. Each side writes only its own
// index (atomic, release) and reads the other's (acquire), so no operation locks the bus.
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
        const uint32_t tail = m_tail.load(std::memory_order_relaxed);
        if (distance(m_head.load(std::memory_order_acquire), tail) >= Capacity)
            return false;
        m_slots[slotOf(tail)] = packet;
        m_tail.store(next(tail), std::memory_order_release);
        return true;
    }

    // Consumer. The oldest packet, or null.
    VMFMediaPacket* peek() const
    {
        const uint32_t head = m_head.load(std::memory_order_relaxed);
        if (head == m_tail.load(std::memory_order_acquire))
            return nullptr;
        return m_slots[slotOf(head)];
    }

    // Consumer. Removes and returns the oldest packet, or null.
    VMFMediaPacket* pop()
    {
        const uint32_t head = m_head.load(std::memory_order_relaxed);
        if (head == m_tail.load(std::memory_order_acquire))
            return nullptr;
        VMFMediaPacket* packet = m_slots[slotOf(head)];
        m_head.store(next(head), std::memory_order_release);
        return packet;
    }

    uint32_t size() const
    {
        return distance(m_head.load(std::memory_order_acquire), m_tail.load(std::memory_order_acquire));
    }

private:
    // Indexes run over twice the capacity, so a full ring and an empty one differ.
    static constexpr uint32_t Span = 2 * Capacity;
    static uint32_t next(uint32_t index) { return index + 1 == Span ? 0 : index + 1; }
    static uint32_t slotOf(uint32_t index) { return index < Capacity ? index : index - Capacity; }
    static uint32_t distance(uint32_t head, uint32_t tail)
    {
        return tail >= head ? tail - head : tail + Span - head;
    }

    VMFMediaPacket* m_slots[Capacity] = {};
    std::atomic<uint32_t> m_head { 0 }; // next to take; written by the consumer
    std::atomic<uint32_t> m_tail { 0 }; // next to fill; written by the producer
};

} // namespace KVR
