// Fixed first-in first-out ring of R entries (record pointers or buffer names) that the audio
// parts pair with a free ring to recycle records without allocating. Takes no lock: the owner
// guards it with its own mutex.
#pragma once

#include <cstddef>

namespace KVR {

template <typename Entry, size_t R> class FixedRing {
    static_assert(R > 0, "a ring holds at least one entry");

public:
    // Stores entry after the last one; a full ring drops it and returns false (nothing changes),
    // so the caller can release what it could not store.
    bool Push(Entry entry)
    {
        if (m_count == R)
            return false;
        m_write = next(m_write);
        m_entries[m_write] = entry;
        ++m_count;
        return true;
    }
    // Removes and returns the oldest entry; an empty ring changes nothing and returns Entry{}.
    Entry Pop()
    {
        if (m_count == 0)
            return Entry {};
        const Entry entry = m_entries[m_read];
        m_entries[m_read] = Entry {};
        m_read = next(m_read);
        --m_count;
        return entry;
    }
    // The oldest entry without removing it; Entry{} on an empty ring.
    Entry Peek() const { return m_count ? m_entries[m_read] : Entry {}; }
    size_t Count() const { return m_count; }
    static constexpr size_t Capacity() { return R; }
    size_t ReadIndex() const { return m_read; }
    size_t WriteIndex() const { return m_write; }

private:
    static size_t next(size_t index)
    {
        if constexpr ((R & (R - 1)) == 0)
            return (index + 1) & (R - 1);
        else
            return (index + 1) % R;
    }

    Entry m_entries[R] = {};
    size_t m_read = 0;
    size_t m_write = R - 1; // the first push lands at index 0
    size_t m_count = 0;
};

} // namespace KVR
