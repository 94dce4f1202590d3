// Visual sample entries, clean aperture and coding constraints boxes.
#include "vmf/boxes/VisualSampleEntryBox.h"

#include "vmf/boxes/LogStream.h"
#include "vmf/reader/base/Exceptions.h"

#include <algorithm>

namespace {

// The compressor name field is 32 bytes: a length byte, then 31 bytes of name followed by zero
// padding.
constexpr uint8_t kMaxCompressorNameLength = 31;
// 72 in 16.16 fixed point, written as both the horizontal and the vertical resolution.
constexpr uint32_t kResolution72Dpi = 0x00480000;

CleanAperture::Fraction readFraction(BitStream& stream)
{
    // Reading into a local first makes the numerator come before the denominator in the stream.
    const uint32_t numerator = stream.read32Bits();
    return {numerator, stream.read32Bits()};
}

void writeFraction(BitStream& stream, const CleanAperture::Fraction& fraction)
{
    stream.write32Bits(fraction.first);
    stream.write32Bits(fraction.second);
}

} // namespace

CleanAperture::CleanAperture() : Box(fourCC("clap")) {}

void CleanAperture::parseBox(BitStream& stream)
{
    parseBoxHeader(stream);
    mWidth = readFraction(stream);
    mHeight = readFraction(stream);
    mHorizOffset = readFraction(stream);
    mVertOffset = readFraction(stream);
}

void CleanAperture::writeBox(BitStream& stream)
{
    writeBoxHeader(stream);
    writeFraction(stream, mWidth);
    writeFraction(stream, mHeight);
    writeFraction(stream, mHorizOffset);
    writeFraction(stream, mVertOffset);
    updateSize(stream);
}

CodingConstraintsBox::CodingConstraintsBox() : FullBox(fourCC("ccst"), 0, 0) {}

void CodingConstraintsBox::parseBox(BitStream& stream)
{
    parseFullBoxHeader(stream);
    // Flag bits 1 and 1, then 4 bits of count and 26 reserved bits, fill one 32-bit word after the
    // full box header.
    mAllRefPicsIntra = stream.readBits(1) != 0;
    mIntraPredUsed = stream.readBits(1) != 0;
    mMaxRefPerPic = static_cast<uint8_t>(stream.readBits(4));
    stream.readBits(26);
}

void CodingConstraintsBox::writeBox(BitStream& stream)
{
    writeFullBoxHeader(stream);
    stream.writeBits(mAllRefPicsIntra ? 1 : 0, 1);
    stream.writeBits(mIntraPredUsed ? 1 : 0, 1);
    stream.writeBits(mMaxRefPerPic, 4);
    // The 26 reserved bits are written as zeros, whatever the parse read.
    stream.writeBits(0, 26);
    updateSize(stream);
}

VisualSampleEntryBox::VisualSampleEntryBox(FourCCInt boxType, const VMF::String& compressorName)
    : SampleEntryBox(boxType), mCompressorName(compressorName)
{
}

void VisualSampleEntryBox::parseBox(BitStream& stream)
{
    SampleEntryBox::parseBox(stream);
    // Two 16-bit and three 32-bit fields before the width are read and dropped; writeBox writes
    // them as zeros.
    stream.read16Bits();
    stream.read16Bits();
    for (int i = 0; i < 3; ++i) {
        stream.read32Bits();
    }
    mWidth = stream.read16Bits();
    mHeight = stream.read16Bits();
    // The two resolutions and a reserved word are dropped; writeBox writes 72 dpi twice and 0
    // instead of what was read.
    for (int i = 0; i < 3; ++i) {
        stream.read32Bits();
    }
    // The frame count is dropped; writeBox always writes 1.
    stream.read16Bits();
    const uint8_t nameLength = stream.read8Bits();
    // A length byte of 40 throws before any name byte is read.
    if (nameLength > kMaxCompressorNameLength) {
        throw RuntimeError("Too long compressorname string length read from VisualSampleEntry (>31 bytes).");
    }
    // The name read is dropped: the entry keeps the one it was made with.
    VMF::String name;
    stream.readString(name, nameLength);
    // Skip the padding after the name: a length of 10 skips 21 bytes, so 32 bytes are consumed
    // with the length byte.
    for (uint32_t i = nameLength; i < kMaxCompressorNameLength; ++i) {
        stream.read8Bits();
    }
    // Depth and a pre-defined field are dropped; writeBox writes 24 and 0xFFFF.
    stream.read16Bits();
    stream.read16Bits();

    // Only the first child is looked at here; a "clap" later among the children is not taken as
    // the clean aperture.
    if (stream.getRemainingBytes() > 0) {
        const uint64_t childStart = stream.getPosition();
        FourCCInt type = 0;
        BitStream child = stream.readSubBoxBitStream(type);
        if (type == fourCC("clap")) {
            auto clap = VMF::makeShared<CleanAperture>();
            clap->parseBox(child);
            mClap = clap;
        } else {
            // Rewinding leaves this child for the subclass loops that follow the base parse.
            stream.setPosition(childStart);
        }
    }
}

void VisualSampleEntryBox::writeBox(BitStream& stream)
{
    SampleEntryBox::writeBox(stream);
    stream.write16Bits(0);
    stream.write16Bits(0);
    for (int i = 0; i < 3; ++i) {
        stream.write32Bits(0);
    }
    stream.write16Bits(mWidth);
    stream.write16Bits(mHeight);
    stream.write32Bits(kResolution72Dpi);
    stream.write32Bits(kResolution72Dpi);
    stream.write32Bits(0);
    stream.write16Bits(1);
    // A 40-character name is cut to its first 31 bytes; a shorter one is zero-padded to 31.
    const std::size_t nameLength = std::min<std::size_t>(mCompressorName.size(), kMaxCompressorNameLength);
    stream.write8Bits(static_cast<uint8_t>(nameLength));
    for (std::size_t i = 0; i < kMaxCompressorNameLength; ++i) {
        stream.write8Bits(i < nameLength ? static_cast<uint8_t>(mCompressorName[i]) : 0);
    }
    stream.write16Bits(24);
    stream.write16Bits(0xFFFF);
    // The clean aperture goes before any subclass child, where parseBox looks for it.
    if (mClap) {
        mClap->writeBox(stream);
    }
    updateSize(stream);
}

template <class ConfigurationBox>
void CodedVisualSampleEntry<ConfigurationBox>::parseBox(BitStream& stream)
{
    VisualSampleEntryBox::parseBox(stream);
    // A repeated "ccst" or configuration box is parsed again into the same member, so the last one
    // read wins.
    while (stream.getRemainingBytes() > 0) {
        FourCCInt type = 0;
        BitStream child = stream.readSubBoxBitStream(type);
        if (type == fourCC("ccst")) {
            mCodingConstraintsBox.parseBox(child);
            // The flag makes writeBox emit the constraints and getCodingConstraintsBox return
            // them.
            mHasCodingConstraints = true;
        } else if (type == mConfigurationBox.getType()) {
            mConfigurationBox.parseBox(child);
        } else {
            logWarning() << "Skipping unknown box of type '" << fourCCToString(type) << mWarningEnding << std::endl;
        }
    }
}

template <class ConfigurationBox>
void CodedVisualSampleEntry<ConfigurationBox>::writeBox(BitStream& stream)
{
    VisualSampleEntryBox::writeBox(stream);
    // The configuration box is always written, even when none was parsed; the constraints only
    // when one was read.
    mConfigurationBox.writeBox(stream);
    if (mHasCodingConstraints) {
        mCodingConstraintsBox.writeBox(stream);
    }
    updateSize(stream);
}

// The member templates are defined in this file, so both uses are instantiated here.
template class CodedVisualSampleEntry<AvcConfigurationBox>;
template class CodedVisualSampleEntry<HevcConfigurationBox>;

// The third argument closes the quote that the warning opens before the box type.
AvcSampleEntry::AvcSampleEntry() : CodedVisualSampleEntry(fourCC("avc1"), "AVC Coding", "' inside AvcSampleEntry") {}

HevcSampleEntry::HevcSampleEntry()
    : CodedVisualSampleEntry(fourCC("hvc1"), "HEVC Coding", "' inside HevcSampleEntry")
{
}

MP4VisualSampleEntryBox::MP4VisualSampleEntryBox() : VisualSampleEntryBox(fourCC("mp4v"), "MPEG4 Visual Coding") {}

void MP4VisualSampleEntryBox::parseBox(BitStream& stream)
{
    VisualSampleEntryBox::parseBox(stream);
    while (stream.getRemainingBytes() > 0) {
        FourCCInt type = 0;
        BitStream child = stream.readSubBoxBitStream(type);
        // Children other than "esds" are passed over without a warning.
        if (type == fourCC("esds")) {
            mEsdBox.parseBox(child);
        }
    }
}

void MP4VisualSampleEntryBox::writeBox(BitStream& stream)
{
    VisualSampleEntryBox::writeBox(stream);
    // The descriptor box is always written, whether or not one was parsed.
    mEsdBox.writeBox(stream);
    updateSize(stream);
}
