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
        m_byte = 0;
        m_shift = 0;
        load();
    }

    // n from 0 to 32.
    uint32_t GetBits(int n)
    {
        if (n == 0) {
            return 0;
        }
        const uint32_t v = static_cast<uint32_t>((m_window << m_shift) >> (64 - n));
        advance(static_cast<size_t>(n));
        return v;
    }
    uint32_t GetBit() { return GetBits(1); }

    // The next 32 bits without consuming them (zeros past the end).
    uint32_t PeekBits32() const { return static_cast<uint32_t>((m_window << m_shift) >> 32); }
    void SkipBits(size_t n) { advance(n); }

    size_t GetProcessedBits() const { return m_byte * 8 + m_shift; }
    // Skips to the next multiple of 8 of the processed count; returns the bits skipped.
    int ByteAlign()
    {
        const int skip = static_cast<int>((8 - (m_shift & 7)) & 7);
        advance(static_cast<size_t>(skip));
        return skip;
    }
    bool Overrun() const { return GetProcessedBits() > m_length * 8; }
    size_t BitsLeft() const { return Overrun() ? 0 : m_length * 8 - GetProcessedBits(); }
    const uint8_t* Start() const { return m_start; }
    size_t Length() const { return m_length; }

private:
    // The window holds the 64 bits from byte m_byte; at rest at most 32 of them are used,
    // so a read of up to 32 bits never runs off its end.
    void advance(size_t n)
    {
        m_shift += n;
        if (m_shift > 32) {
            m_byte += m_shift >> 3;
            m_shift &= 7;
            load();
        }
    }

    void load()
    {
        uint64_t w = 0;
        if (m_byte + 8 <= m_length) {
            std::memcpy(&w, m_start + m_byte, 8);
            m_window = __builtin_bswap64(w);
            return;
        }
        for (size_t i = 0; i < 8; ++i) {
            w = (w << 8) | (m_byte + i < m_length ? m_start[m_byte + i] : 0u);
        }
        m_window = w;
    }

    const uint8_t* m_start = nullptr;
    size_t m_length = 0;
    size_t m_byte = 0;   // byte the window starts at
    size_t m_shift = 0;  // bits of the window consumed
    uint64_t m_window = 0;
};

}  // namespace aac
