// A pool of N handle slots: a stack of free slot indices and a generation per slot. Freed slots
// are reused last-in first-out with the next generation, which skips 0 so no live handle is Invalid.
#pragma once

#include <kvr/GenericHandle.h>

#include <cassert>
#include <cstdint>

namespace KVR {

template <uint32_t N> class HandlePool {
    static_assert(N > 0 && N <= GenericHandle::IndexMask + 1, "slot indices must fit the handle");

public:
    constexpr HandlePool()
    {
        for (uint32_t k = 0; k < N; ++k) {
            m_freeList[k] = k;
            m_generation[k] = 1;
        }
    }

    // The next free slot with its generation; Invalid when the pool is full.
    GenericHandle allocate()
    {
        if (m_freeCount == 0)
            return GenericHandle::Invalid;
        const uint32_t index = m_freeList[--m_freeCount] & GenericHandle::IndexMask;
        return GenericHandle::make(index, m_generation[index]);
    }

    // True while the slot still carries the handle's generation. A slot index outside the pool is
    // a caller's mistake (a number that never was a handle of this kind): false.
    bool isCurrent(GenericHandle handle) const
    {
        const uint32_t index = handle.getIndex();
        assert(index < N && "handle index outside its pool");
        return index < N && m_generation[index] == handle.getGeneration();
    }

    // Returns a current handle's slot and moves the slot to its next generation.
    void release(GenericHandle handle)
    {
        if (!isCurrent(handle))
            return;
        const uint32_t index = handle.getIndex();
        m_freeList[m_freeCount++] = index;
        const uint32_t next = (m_generation[index] + 1) & GenericHandle::GenerationMask;
        m_generation[index] = next != 0 ? next : 1;
    }

    uint32_t getFreeCount() const { return m_freeCount; }
    static constexpr uint32_t getCapacity() { return N; }

private:
    uint32_t m_freeCount = N;
    uint32_t m_freeList[N] = {};
    uint32_t m_generation[N] = {};
};

} // namespace KVR
