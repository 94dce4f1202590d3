// HEVC decoder configuration record parse and write.
#include "vmf/boxes/HevcConfigurationBox.h"

#include <algorithm>

void HevcDecoderConfigurationRecord::parseConfig(BitStream& stream)
{
    // Fields are read bit by bit in record order. Each readBits width must match the width
    // writeConfig uses for the same field, or every later field shifts.
    mConfigurationVersion = static_cast<uint8_t>(stream.readBits(8));
    mGeneralProfileSpace = static_cast<uint8_t>(stream.readBits(2));
    mGeneralTierFlag = static_cast<uint8_t>(stream.readBits(1));
    mGeneralProfileIdc = static_cast<uint8_t>(stream.readBits(5));
    mGeneralProfileCompatibilityFlags = stream.readBits(32);
    for (uint8_t& flags : mGeneralConstraintIndicatorFlags) {
        flags = static_cast<uint8_t>(stream.readBits(8));
    }
    mGeneralLevelIdc = static_cast<uint8_t>(stream.readBits(8));
    // The reserved bits before this field, and those before the parallelism type, are read and
    // discarded; writeConfig fills them with ones.
    stream.readBits(4);
    mMinSpatialSegmentationIdc = static_cast<uint16_t>(stream.readBits(12));
    stream.readBits(6);
    mParallelismType = static_cast<uint8_t>(stream.readBits(2));
    // readFormatFields consumes the fields between the parallelism type and the average frame
    // rate, so it must run at this point in the order.
    readFormatFields(stream);
    mAvgFrameRate = static_cast<uint16_t>(stream.readBits(16));
    mConstantFrameRate = static_cast<uint8_t>(stream.readBits(2));
    mNumTemporalLayers = static_cast<uint8_t>(stream.readBits(3));
    mTemporalIdNested = static_cast<uint8_t>(stream.readBits(1));
    mLengthSizeMinusOne = static_cast<uint8_t>(stream.readBits(2));
    // Each array has a 1-bit completeness flag, a reserved bit, a 6-bit NAL unit type and a 16-bit
    // unit count. Each unit is a 16-bit length followed by its bytes, which are handed to
    // addNalUnit with the array's type and flag.
    const uint32_t arrayCount = stream.readBits(8);
    for (uint32_t i = 0; i < arrayCount; ++i) {
        const uint8_t completeness = static_cast<uint8_t>(stream.readBits(1));
        stream.readBits(1);
        const uint8_t nalUnitType = static_cast<uint8_t>(stream.readBits(6));
        const uint32_t unitCount = stream.readBits(16);
        for (uint32_t unit = 0; unit < unitCount; ++unit) {
            const uint16_t length = static_cast<uint16_t>(stream.readBits(16));
            VMF::Vector<uint8_t> bytes;
            stream.read8BitsArray(bytes, length);
            addNalUnit(bytes, nalUnitType, completeness);
        }
    }
}

void HevcDecoderConfigurationRecord::writeConfig(BitStream& stream) const
{
    stream.writeBits(mConfigurationVersion, 8);
    stream.writeBits(mGeneralProfileSpace, 2);
    stream.writeBits(mGeneralTierFlag, 1);
    stream.writeBits(mGeneralProfileIdc, 5);
    stream.writeBits(mGeneralProfileCompatibilityFlags, 32);
    for (uint8_t flags : mGeneralConstraintIndicatorFlags) {
        stream.writeBits(flags, 8);
    }
    stream.writeBits(mGeneralLevelIdc, 8);
    stream.writeBits(0xF, 4);
    stream.writeBits(mMinSpatialSegmentationIdc, 12);
    stream.writeBits(0x3F, 6);
    stream.writeBits(mParallelismType, 2);
    writeFormatFields(stream);
    stream.writeBits(mAvgFrameRate, 16);
    stream.writeBits(mConstantFrameRate, 2);
    stream.writeBits(mNumTemporalLayers, 3);
    stream.writeBits(mTemporalIdNested, 1);
    stream.writeBits(mLengthSizeMinusOne, 2);
    stream.writeBits(mArrays.arrayCount(), 8);
    for (const NalUnitArray& array : mArrays.arrays()) {
        // The unit count field has 16 bits, so an array of more than 65535 units writes only its
        // first 65535.
        const std::size_t unitCount = std::min<std::size_t>(array.nalUnits.size(), 0xFFFF);
        stream.writeBits(array.arrayCompleteness, 1);
        // The reserved bit is written as 0; parseConfig skips the same bit.
        stream.writeBits(0, 1);
        stream.writeBits(array.nalUnitType, 6);
        stream.writeBits(unitCount, 16);
        for (std::size_t unit = 0; unit < unitCount; ++unit) {
            const VMF::Vector<uint8_t>& bytes = array.nalUnits[unit];
            stream.writeBits(bytes.size(), 16);
            stream.write8BitsArray(bytes, bytes.size());
        }
    }
}
