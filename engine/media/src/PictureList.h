// The video decoder's picture buffers and a fixed list of them kept in presentation order. A list
// has no lock of its own: the decoder guards each list with its own mutex.
#pragma once

#include <kvr/FixedArray.h>

#include <cstddef>
#include <cstdint>

namespace KVR {

// One decoding buffer: an OpenGL pixel-unpack buffer mapped for writing, and the times of the
// sample it holds.
struct PBOPicture {
    uint32_t buffer = 0; // the buffer's OpenGL name; 0 for none
    int64_t presentationTimeUs = 0;
    int64_t readTimeUs = 0;
    int64_t durationUs = 0;
    // Submitted: discard when decoded. Frame cache: already shown or skipped. Free list: always set.
    bool flag = false;
    uint8_t* mapped = nullptr;
};

template <size_t N> class PictureList {
public:
    static constexpr size_t npos = SIZE_MAX;

    size_t size() const { return m_items.getSize(); }
    bool empty() const { return m_items.isEmpty(); }
    PBOPicture& operator[](size_t index) { return m_items[index]; }
    const PBOPicture& operator[](size_t index) const { return m_items[index]; }

    // Appends; false when full.
    bool push(const PBOPicture& picture) { return m_items.add(picture); }
    // Inserts after every picture of the same or an earlier time; false when full.
    bool insertSorted(const PBOPicture& picture)
    {
        if (!m_items.add(picture))
            return false;
        size_t i = m_items.getSize() - 1;
        for (; i > 0 && m_items[i - 1].presentationTimeUs > picture.presentationTimeUs; --i)
            m_items[i] = m_items[i - 1];
        m_items[i] = picture;
        return true;
    }
    // The first picture of that time, or npos.
    size_t findTime(int64_t presentationTimeUs) const
    {
        for (size_t i = 0; i < m_items.getSize(); ++i) {
            if (m_items[i].presentationTimeUs == presentationTimeUs)
                return i;
        }
        return npos;
    }
    // The picture of that buffer, or npos.
    size_t findBuffer(uint32_t buffer) const
    {
        for (size_t i = 0; i < m_items.getSize(); ++i) {
            if (m_items[i].buffer == buffer)
                return i;
        }
        return npos;
    }
    PBOPicture take(size_t index)
    {
        const PBOPicture picture = m_items[index];
        m_items.removeAt(index);
        return picture;
    }
    void clear() { m_items.clear(); }

private:
    FixedArray<PBOPicture, N> m_items;
};

} // namespace KVR
