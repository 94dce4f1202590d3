// The core decoder's bit reader: most significant bit first over a bounded input.
// Reads past the end yield zero bits and mark the reader overrun; the frame driver turns
// that into a frame error, so no read ever touches memory beyond the input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace aac {

class CBitstream {
public:
    void InitBits(const uint8_t* data, size_t length)
    {
        m_start = data;
        m_length = data != nullptr ? length : 0;
        m_pos = 0;
    }

    // n from 0 to 32.
    uint32_t GetBits(int n)
    {
        if (n == 0) {
            return 0;
        }
        const uint32_t v = static_cast<uint32_t>((window() << (m_pos & 7)) >> (64 - n));
        m_pos += static_cast<size_t>(n);
        return v;
    }
    uint32_t GetBit() { return GetBits(1); }

    // The next 32 bits without consuming them (zeros past the end).
    uint32_t PeekBits32() const { return static_cast<uint32_t>((window() << (m_pos & 7)) >> 32); }
    void SkipBits(size_t n) { m_pos += n; }

    size_t GetProcessedBits() const { return m_pos; }
    // Skips to the next multiple of 8 of the processed count; returns the bits skipped.
    int ByteAlign()
    {
        const int skip = static_cast<int>((8 - (m_pos & 7)) & 7);
        m_pos += static_cast<size_t>(skip);
        return skip;
    }
    bool Overrun() const { return m_pos > m_length * 8; }
    size_t BitsLeft() const { return Overrun() ? 0 : m_length * 8 - m_pos; }
    const uint8_t* Start() const { return m_start; }
    size_t Length() const { return m_length; }

private:
    uint64_t window() const
    {
        const size_t byte = m_pos >> 3;
        uint64_t w = 0;
        if (byte + 8 <= m_length) {
            std::memcpy(&w, m_start + byte, 8);
            return __builtin_bswap64(w);
        }
        for (size_t i = 0; i < 8; ++i) {
            w = (w << 8) | (byte + i < m_length ? m_start[byte + i] : 0u);
        }
        return w;
    }

    const uint8_t* m_start = nullptr;
    size_t m_length = 0;
    size_t m_pos = 0;
};

}  // namespace aac
