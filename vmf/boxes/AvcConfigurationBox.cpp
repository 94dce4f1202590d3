// AVC decoder configuration record parse and write.
#include "vmf/boxes/AvcConfigurationBox.h"

#include <algorithm>

namespace {

VMF::Vector<uint8_t> readLengthPrefixedUnit(BitStream& stream)
{
    // A length of 0 gives an empty unit.
    const uint16_t length = stream.read16Bits();
    VMF::Vector<uint8_t> unit;
    stream.read8BitsArray(unit, length);
    return unit;
}

void writeLengthPrefixedUnit(BitStream& stream, const VMF::Vector<uint8_t>& unit)
{
    // The length field has 16 bits, so the written length is right only for units of up to 65535
    // bytes.
    stream.write16Bits(static_cast<uint16_t>(unit.size()));
    stream.write8BitsArray(unit, unit.size());
}

} // namespace

bool AvcDecoderConfigurationRecord::hasExtensionFields() const
{
    // These profiles carry format fields and a list of parameter set extensions after the picture
    // parameter sets.
    return mProfileIndication == 100 || mProfileIndication == 110 || mProfileIndication == 122
        || mProfileIndication == 144;
}

void AvcDecoderConfigurationRecord::parseConfig(BitStream& stream)
{
    mConfigurationVersion = static_cast<uint8_t>(stream.readBits(8));
    mProfileIndication = static_cast<uint8_t>(stream.readBits(8));
    mProfileCompatibility = static_cast<uint8_t>(stream.readBits(8));
    mLevelIndication = static_cast<uint8_t>(stream.readBits(8));
    // Six reserved bits come before the 2-bit length size; writeConfig sets them all to one.
    stream.readBits(6);
    // Stored minus one, so 0 to 3 stand for NAL length fields of 1 to 4 bytes.
    mLengthSizeMinusOne = static_cast<uint8_t>(stream.readBits(2));
    stream.readBits(3);
    // Three reserved bits, then a 5-bit count, so at most 31 sequence parameter sets.
    const uint32_t spsCount = stream.readBits(5);
    for (uint32_t i = 0; i < spsCount; ++i) {
        addNalUnit(readLengthPrefixedUnit(stream), kSequenceParameterSet, 0);
    }
    const uint32_t ppsCount = stream.readBits(8);
    for (uint32_t i = 0; i < ppsCount; ++i) {
        addNalUnit(readLengthPrefixedUnit(stream), kPictureParameterSet, 0);
    }
    // The extension part is read only for those profiles and only when bytes remain, so a record
    // that ends after the picture parameter sets still parses.
    if (stream.getRemainingBytes() == 0 || !hasExtensionFields()) {
        return;
    }
    readFormatFields(stream);
    const uint32_t extensionCount = stream.readBits(8);
    for (uint32_t i = 0; i < extensionCount; ++i) {
        addNalUnit(readLengthPrefixedUnit(stream), kSequenceParameterSetExtension, 0);
    }
}

void AvcDecoderConfigurationRecord::writeConfig(BitStream& stream) const
{
    const NalUnitArray* sps = mArrays.find(kSequenceParameterSet);
    const NalUnitArray* pps = mArrays.find(kPictureParameterSet);
    const NalUnitArray* extensions = mArrays.find(kSequenceParameterSetExtension);
    // Counts are capped at their field widths, 31 and 255, and units past the cap are left out;
    // for example 40 sequence parameter sets write 31.
    const std::size_t spsCount = sps ? std::min<std::size_t>(sps->nalUnits.size(), 31) : 0;
    const std::size_t ppsCount = pps ? std::min<std::size_t>(pps->nalUnits.size(), 255) : 0;

    stream.writeBits(mConfigurationVersion, 8);
    stream.writeBits(mProfileIndication, 8);
    stream.writeBits(mProfileCompatibility, 8);
    stream.writeBits(mLevelIndication, 8);
    // 0x3F fills the six reserved bits with ones, and 0x7 below fills the three reserved bits
    // before the count.
    stream.writeBits(0x3F, 6);
    stream.writeBits(mLengthSizeMinusOne, 2);
    stream.writeBits(0x7, 3);
    stream.writeBits(spsCount, 5);
    for (std::size_t i = 0; i < spsCount; ++i) {
        writeLengthPrefixedUnit(stream, sps->nalUnits[i]);
    }
    stream.writeBits(ppsCount, 8);
    for (std::size_t i = 0; i < ppsCount; ++i) {
        writeLengthPrefixedUnit(stream, pps->nalUnits[i]);
    }
    // Chosen by profile alone, so for those profiles the extension part is always written, with a
    // count of 0 when there are no extensions.
    if (!hasExtensionFields()) {
        return;
    }
    const std::size_t extensionCount = extensions ? std::min<std::size_t>(extensions->nalUnits.size(), 255) : 0;
    writeFormatFields(stream);
    stream.writeBits(extensionCount, 8);
    for (std::size_t i = 0; i < extensionCount; ++i) {
        writeLengthPrefixedUnit(stream, extensions->nalUnits[i]);
    }
}
