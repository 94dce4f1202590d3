// Base classes of every box: the header (size, type, large size, uuid user type) and the
// full-box version and flags, with parse and write of the header.
#pragma once

#include "vmf/boxes/BitStream.h"
#include "vmf/reader/base/LibraryTypes.h"

#include <array>
#include <cstdint>
#include <ostream>

// Four-character code as a 32-bit value, first character in the most significant byte.
using FourCCInt = uint32_t;

constexpr FourCCInt fourCC(const char (&text)[5])
{
    return (static_cast<uint32_t>(static_cast<uint8_t>(text[0])) << 24)
        | (static_cast<uint32_t>(static_cast<uint8_t>(text[1])) << 16)
        | (static_cast<uint32_t>(static_cast<uint8_t>(text[2])) << 8)
        | static_cast<uint32_t>(static_cast<uint8_t>(text[3]));
}

VMF::String fourCCToString(FourCCInt code);
std::ostream& printFourCC(std::ostream& output, FourCCInt code);

class Box {
public:
    using UserType = std::array<uint8_t, 16>;

    explicit Box(FourCCInt boxType);
    virtual ~Box() = default;

    // Appends the whole box; the size field is patched at the end.
    virtual void writeBox(BitStream& stream) = 0;
    // Fills the box from a stream positioned at its first header byte. Raises RuntimeError
    // or std::out_of_range on malformed data, leaving the box partly filled.
    virtual void parseBox(BitStream& stream) = 0;

    FourCCInt getType() const { return mType; }
    uint32_t getSize() const { return mSize; }
    // The 64-bit size when the size field is 1.
    uint64_t getLargeSize() const { return mLargeSize; }
    const UserType& getUserType() const { return mUserType; }
    void setUserType(const UserType& userType) { mUserType = userType; }

    // Reads size, type, the large size when size is 1 and the 16-byte user type of "uuid".
    // RuntimeError when the size is smaller than the header or reaches past the stream.
    void parseBoxHeader(BitStream& stream);
    void writeBoxHeader(BitStream& stream);
    // Patches the size field (or the large size) with the bytes written since writeBoxHeader.
    void updateSize(BitStream& stream);
    // Adds count bytes to the size, switching to the large-size form when 32 bits overflow.
    void growSize(uint64_t count);

    Box(const Box&) = default;
    Box& operator=(const Box&) = default;

protected:
    // Warning for a child a container does not know; ending is e.g. "' inside MediaBox.".
    static void logSkippedBox(FourCCInt childType, const char* ending);
    // Raises RuntimeError(text) unless count entries of entryBytes bytes each fit in the bytes
    // left in stream; called before a counted list is reserved or filled.
    static void requireEntryBytes(const BitStream& stream, uint64_t count, uint64_t entryBytes, const char* text);

private:
    uint32_t mSize = 8;
    FourCCInt mType;
    uint64_t mLargeSize = 0;
    UserType mUserType {};
    uint64_t mHeaderStart = 0;
};

class FullBox : public Box {
public:
    FullBox(FourCCInt boxType, uint8_t version, uint32_t flags);

    uint8_t getVersion() const { return mVersion; }
    void setVersion(uint8_t version) { mVersion = version; }
    uint32_t getFlags() const { return mFlags; }
    void setFlags(uint32_t flags) { mFlags = flags & 0xFFFFFF; }

    void parseFullBoxHeader(BitStream& stream);
    void writeFullBoxHeader(BitStream& stream);

protected:
    // A time or duration of a movie, track or media header: 64 bits wide in version 1,
    // 32 bits otherwise.
    uint64_t readVersionedTime(BitStream& stream) const
    {
        return mVersion == 1 ? stream.read64Bits() : stream.read32Bits();
    }
    void writeVersionedTime(BitStream& stream, uint64_t value) const
    {
        if (mVersion == 1) {
            stream.write64Bits(value);
        } else {
            stream.write32Bits(static_cast<uint32_t>(value));
        }
    }

private:
    uint8_t mVersion;
    uint32_t mFlags;
};
