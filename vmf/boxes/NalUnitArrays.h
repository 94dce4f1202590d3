// NAL unit arrays of the AVC and HEVC decoder configuration records: one array per NAL unit
// type, each unit stored without a start code.
#pragma once

#include "vmf/boxes/BitStream.h"
#include "vmf/reader/base/LibraryTypes.h"

#include <cstdint>

struct NalUnitArray {
    uint8_t arrayCompleteness = 0;
    uint8_t nalUnitType = 0;
    VMF::Vector<VMF::Vector<uint8_t>> nalUnits;
};

class NalUnitArrays {
public:
    // Adds a unit to the first array of its type (a new array when none); a leading start code
    // (two or more zero bytes and 0x01) is stripped. A new array takes the completeness given.
    void addNalUnit(const VMF::Vector<uint8_t>& nalUnit, uint8_t nalUnitType, uint8_t arrayCompleteness);
    // Appends 00 00 00 01 and the first unit of the first array of the type; nothing when none.
    void appendFirstUnit(VMF::Vector<uint8_t>& bytes, uint8_t nalUnitType) const;
    // The first array of the type, or null.
    const NalUnitArray* find(uint8_t nalUnitType) const;

    const VMF::Vector<NalUnitArray>& arrays() const { return mArrays; }
    // Number of arrays created.
    uint8_t arrayCount() const { return mArrayCount; }

private:
    uint8_t mArrayCount = 0;
    VMF::Vector<NalUnitArray> mArrays;
};

// The NAL unit side of the AVC and HEVC decoder configuration records.
class NalUnitRecord {
public:
    // Appends 00 00 00 01 and the first NAL unit of the type; nothing when the record has none.
    void getOneParameterSet(VMF::Vector<uint8_t>& bytes, uint8_t nalUnitType) const
    {
        mArrays.appendFirstUnit(bytes, nalUnitType);
    }
    void addNalUnit(const VMF::Vector<uint8_t>& nalUnit, uint8_t nalUnitType, uint8_t arrayCompleteness)
    {
        mArrays.addNalUnit(nalUnit, nalUnitType, arrayCompleteness);
    }
    const NalUnitArrays& getNalUnitArrays() const { return mArrays; }
    uint8_t getChromaFormat() const { return mChromaFormat; }
    uint8_t getBitDepthLumaMinus8() const { return mBitDepthLumaMinus8; }
    uint8_t getBitDepthChromaMinus8() const { return mBitDepthChromaMinus8; }

protected:
    // Chroma format and bit depths, 2 + 3 + 3 bits behind reserved bits set to 1, in the
    // layout both records use.
    void readFormatFields(BitStream& stream)
    {
        stream.readBits(6);
        mChromaFormat = static_cast<uint8_t>(stream.readBits(2));
        stream.readBits(5);
        mBitDepthLumaMinus8 = static_cast<uint8_t>(stream.readBits(3));
        stream.readBits(5);
        mBitDepthChromaMinus8 = static_cast<uint8_t>(stream.readBits(3));
    }
    void writeFormatFields(BitStream& stream) const
    {
        stream.writeBits(0x3F, 6);
        stream.writeBits(mChromaFormat, 2);
        stream.writeBits(0x1F, 5);
        stream.writeBits(mBitDepthLumaMinus8, 3);
        stream.writeBits(0x1F, 5);
        stream.writeBits(mBitDepthChromaMinus8, 3);
    }

    NalUnitArrays mArrays;
    uint8_t mChromaFormat = 0;
    uint8_t mBitDepthLumaMinus8 = 0;
    uint8_t mBitDepthChromaMinus8 = 0;
};
