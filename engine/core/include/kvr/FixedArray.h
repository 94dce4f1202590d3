// Inline array of at most N items. All N items are constructed with the array; appending to a
// full array is refused rather than written past the end.
#pragma once

#include <cstddef>

namespace KVR {

template <typename T, size_t N> class FixedArray {
public:
    FixedArray() = default;
    ~FixedArray() { clear(); }

    // Assigns the next item; false when the array is full.
    bool add(const T& item)
    {
        if (m_count >= N)
            return false;
        m_items[m_count++] = item;
        return true;
    }

    // Resets items index..index+n-1, moves the following items down by n. False when the range
    // is not in use.
    bool removeAt(size_t index, size_t n = 1)
    {
        if (index > m_count || n > m_count - index)
            return false;
        for (size_t i = index; i < index + n; ++i)
            m_items[i] = T();
        for (size_t i = index; i + n < m_count; ++i)
            m_items[i] = m_items[i + n];
        for (size_t i = m_count - n; i < m_count; ++i)
            m_items[i] = T();
        m_count -= n;
        return true;
    }

    // Resets the items in use; count becomes 0.
    void clear()
    {
        for (size_t i = 0; i < m_count; ++i)
            m_items[i] = T();
        m_count = 0;
    }

    size_t getSize() const { return m_count; }
    static constexpr size_t getCapacity() { return N; }
    bool isEmpty() const { return m_count == 0; }
    bool isFull() const { return m_count == N; }
    T& operator[](size_t index) { return m_items[index]; }
    const T& operator[](size_t index) const { return m_items[index]; }
    T* begin() { return m_items; }
    T* end() { return m_items + m_count; }
    const T* begin() const { return m_items; }
    const T* end() const { return m_items + m_count; }

private:
    size_t m_count = 0;
    T m_items[N] {};
};

} // namespace KVR
