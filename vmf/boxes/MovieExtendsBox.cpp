// Movie extends, its header and track extends boxes.
#include "vmf/boxes/MovieExtendsBox.h"

#include "vmf/reader/base/Exceptions.h"

// With the default version 0, a freshly built header writes its duration in 32 bits.
MovieExtendsHeaderBox::MovieExtendsHeaderBox(uint8_t version) : FullBox(fourCC("mehd"), version, 0) {}

void MovieExtendsHeaderBox::parseBox(BitStream& stream)
{
    parseFullBoxHeader(stream);
    // Version 0 holds the duration in 32 bits and version 1 in 64; both land in the same 64-bit
    // field.
    if (getVersion() == 0) {
        mFragmentDuration = stream.read32Bits();
    } else if (getVersion() == 1) {
        mFragmentDuration = stream.read64Bits();
    } else {
        // Any other version throws before a byte of the body is read, since its layout is unknown.
        throw RuntimeError("MovieExtendsHeaderBox::parseBox() supports only 'mehd' version 0 or 1");
    }
}

void MovieExtendsHeaderBox::writeBox(BitStream& stream)
{
    // The check comes before the header is written, so a bad version leaves the stream untouched.
    if (getVersion() > 1) {
        throw RuntimeError("MovieExtendsHeaderBox::writeBox() supports only 'mehd' version 0 or 1");
    }
    writeFullBoxHeader(stream);
    if (getVersion() == 0) {
        // Version 0 keeps only the low 32 bits: a duration of 0x100000005 is written as 5.
        stream.write32Bits(static_cast<uint32_t>(mFragmentDuration));
    } else {
        stream.write64Bits(mFragmentDuration);
    }
    updateSize(stream);
}

TrackExtendsBox::TrackExtendsBox() : FullBox(fourCC("trex"), 0, 0) {}

void TrackExtendsBox::parseBox(BitStream& stream)
{
    parseFullBoxHeader(stream);
    // The fields fill one SampleDefaults record in file order. The flags go through SampleFlags,
    // so reading and writing share one encoding.
    mSampleDefaults.trackId = stream.read32Bits();
    mSampleDefaults.defaultSampleDescriptionIndex = stream.read32Bits();
    mSampleDefaults.defaultSampleDuration = stream.read32Bits();
    mSampleDefaults.defaultSampleSize = stream.read32Bits();
    mSampleDefaults.defaultSampleFlags = SampleFlags::readSampleFlags(stream);
}

void TrackExtendsBox::writeBox(BitStream& stream)
{
    writeFullBoxHeader(stream);
    stream.write32Bits(mSampleDefaults.trackId);
    stream.write32Bits(mSampleDefaults.defaultSampleDescriptionIndex);
    stream.write32Bits(mSampleDefaults.defaultSampleDuration);
    stream.write32Bits(mSampleDefaults.defaultSampleSize);
    SampleFlags::writeSampleFlags(stream, mSampleDefaults.defaultSampleFlags);
    updateSize(stream);
}

MovieExtendsBox::MovieExtendsBox() : Box(fourCC("mvex")) {}

VMF::Vector<const TrackExtendsBox*> MovieExtendsBox::getTrackExtendsBoxes() const
{
    VMF::Vector<const TrackExtendsBox*> boxes;
    for (const auto& box : mTrackExtends) {
        boxes.push_back(box.get());
    }
    return boxes;
}

void MovieExtendsBox::parseBox(BitStream& stream)
{
    parseBoxHeader(stream);
    // Each trex gets its own box, kept in file order, while a repeated mehd parses into the single
    // header.
    while (stream.getRemainingBytes() > 0) {
        FourCCInt type = 0;
        BitStream child = stream.readSubBoxBitStream(type);
        if (type == fourCC("trex")) {
            auto trackExtends = VMF::makeUnique<TrackExtendsBox>();
            trackExtends->parseBox(child);
            mTrackExtends.push_back(std::move(trackExtends));
        } else if (type == fourCC("mehd")) {
            mHeaderPresent = true;
            mHeader.parseBox(child);
        } else {
            logSkippedBox(type, "' inside MovieExtendsBox.");
        }
    }
    // The check runs only after the whole body is read, so trex may appear anywhere among the
    // children.
    if (mTrackExtends.empty()) {
        throw RuntimeError("MovieExtendsBox::parseBox cannot find mandatory TrackExtendsBox box");
    }
}

void MovieExtendsBox::writeBox(BitStream& stream)
{
    writeBoxHeader(stream);
    // The header is written only when one was read; the trex boxes follow it in parse order.
    if (mHeaderPresent) {
        mHeader.writeBox(stream);
    }
    for (auto& trackExtends : mTrackExtends) {
        trackExtends->writeBox(stream);
    }
    updateSize(stream);
}
