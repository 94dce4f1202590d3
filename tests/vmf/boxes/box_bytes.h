// Small helper for tests: builds box bytes by hand, with nested sizes patched on close.
#pragma once

#include "vmf/boxes/BitStream.h"
#include "vmf/boxes/Box.h"

#include "vmf/reader/base/Exceptions.h"

#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

class BoxBytes {
public:
    // Opens a box: a size placeholder and the type; fullBox adds version and flags.
    BoxBytes& open(const char (&type)[5])
    {
        mStarts.push_back(mBytes.size());
        u32(0);
        u32(fourCC(type));
        return *this;
    }
    BoxBytes& openFull(const char (&type)[5], uint8_t version, uint32_t flags)
    {
        open(type);
        u8(version);
        u8(uint8_t(flags >> 16));
        u8(uint8_t(flags >> 8));
        u8(uint8_t(flags));
        return *this;
    }
    // Closes the innermost open box, writing its size.
    BoxBytes& close()
    {
        size_t start = mStarts.back();
        mStarts.pop_back();
        uint32_t size = uint32_t(mBytes.size() - start);
        for (int i = 0; i < 4; ++i) {
            mBytes[start + i] = uint8_t(size >> (24 - 8 * i));
        }
        return *this;
    }
    BoxBytes& u8(uint8_t v)
    {
        mBytes.push_back(v);
        return *this;
    }
    BoxBytes& u16(uint16_t v) { return u8(uint8_t(v >> 8)).u8(uint8_t(v)); }
    BoxBytes& u32(uint32_t v) { return u16(uint16_t(v >> 16)).u16(uint16_t(v)); }
    BoxBytes& u64(uint64_t v) { return u32(uint32_t(v >> 32)).u32(uint32_t(v)); }
    BoxBytes& raw(std::initializer_list<uint8_t> bytes)
    {
        mBytes.insert(mBytes.end(), bytes);
        return *this;
    }
    BoxBytes& raw(const std::vector<uint8_t>& bytes)
    {
        mBytes.insert(mBytes.end(), bytes.begin(), bytes.end());
        return *this;
    }
    // Characters of text, with a terminating 0 when zero is set.
    BoxBytes& text(const std::string& text, bool zero = true)
    {
        mBytes.insert(mBytes.end(), text.begin(), text.end());
        if (zero) {
            mBytes.push_back(0);
        }
        return *this;
    }

    const std::vector<uint8_t>& bytes() const { return mBytes; }
    BitStream stream() const { return BitStream(mBytes.data(), mBytes.size()); }

private:
    std::vector<uint8_t> mBytes;
    std::vector<size_t> mStarts;
};

// Parses the bytes as a T (constructed from args).
template <class T, class... Args>
T parsedAs(const BoxBytes& bytes, Args&&... args)
{
    T box(std::forward<Args>(args)...);
    BitStream stream = bytes.stream();
    box.parseBox(stream);
    return box;
}

// The text of the library error work raises, "out of range" for a read past the end, or ""
// when it succeeds.
template <class Work>
std::string failureText(Work work)
{
    try {
        work();
    } catch (const Exception& error) {
        return error.what();
    } catch (const std::out_of_range&) {
        return "out of range";
    }
    return "";
}

inline std::vector<uint8_t> bytesOf(const BitStream& stream)
{
    return std::vector<uint8_t>(stream.data(), stream.data() + stream.getSize());
}
