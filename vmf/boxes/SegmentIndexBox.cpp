// Segment index parse and write.
#include "vmf/boxes/SegmentIndexBox.h"

#include "vmf/reader/base/Exceptions.h"

namespace {
// Each reference packs 1 + 31 + 32 + 1 + 3 + 28 bits, which is 96 bits or 12 bytes.
constexpr uint64_t kReferenceBytes = 12;
}

SegmentIndexBox::SegmentIndexBox(uint8_t version) : FullBox(fourCC("sidx"), version, 0) {}

void SegmentIndexBox::parseBox(BitStream& stream)
{
    parseFullBoxHeader(stream);
    mReferenceId = stream.read32Bits();
    mTimescale = stream.read32Bits();
    // The version sets the width of the earliest presentation time and first offset: 32 bits for
    // version 0 and 64 bits for version 1. Both are stored as 64-bit values.
    if (getVersion() == 0) {
        mEarliestPresentationTime = stream.read32Bits();
        mFirstOffset = stream.read32Bits();
    } else if (getVersion() == 1) {
        mEarliestPresentationTime = stream.read64Bits();
        mFirstOffset = stream.read64Bits();
    } else {
        throw RuntimeError("SegmentIndexBox::parseBox() supports only 'sidx' version 0 or 1");
    }
    stream.read16Bits(); // reserved
    const uint16_t referenceCount = stream.read16Bits();
    // The list is reserved from the count, so the count must be backed by bytes first.
    if (referenceCount * kReferenceBytes > stream.getRemainingBytes()) {
        throw RuntimeError("SegmentIndexBox::parseBox reference count exceeds the box");
    }
    mReferences.clear();
    mReferences.reserve(referenceCount);
    for (uint16_t i = 0; i < referenceCount; ++i) {
        SegmentReference reference;
        // The bit reads must follow the packed layout in order: the 1-bit type followed by the
        // 31-bit size, then the 1-bit SAP flag, the 3-bit SAP type and the 28-bit delta.
        reference.referenceType = stream.readBits(1) != 0;
        reference.referencedSize = stream.readBits(31);
        reference.subsegmentDuration = stream.read32Bits();
        reference.startsWithSAP = stream.readBits(1) != 0;
        reference.sapType = static_cast<uint8_t>(stream.readBits(3));
        reference.sapDeltaTime = stream.readBits(28);
        mReferences.push_back(reference);
    }
}

void SegmentIndexBox::writeBox(BitStream& stream)
{
    // Checked before the header is written, so an unsupported version leaves the stream untouched.
    if (getVersion() > 1) {
        throw RuntimeError("SegmentIndexBox::writeBox() supports only 'sidx' version 0 or 1");
    }
    writeFullBoxHeader(stream);
    stream.write32Bits(mReferenceId);
    stream.write32Bits(mTimescale);
    if (getVersion() == 0) {
        // Version 0 keeps only the low 32 bits of the 64-bit fields.
        stream.write32Bits(static_cast<uint32_t>(mEarliestPresentationTime));
        stream.write32Bits(static_cast<uint32_t>(mFirstOffset));
    } else {
        stream.write64Bits(mEarliestPresentationTime);
        stream.write64Bits(mFirstOffset);
    }
    stream.write16Bits(0);
    // The reference count field is 16 bits, so only the low 16 bits of the list size are written.
    stream.write16Bits(static_cast<uint16_t>(mReferences.size()));
    for (const SegmentReference& reference : mReferences) {
        stream.writeBits(reference.referenceType ? 1 : 0, 1);
        stream.writeBits(reference.referencedSize, 31);
        stream.write32Bits(reference.subsegmentDuration);
        stream.writeBits(reference.startsWithSAP ? 1 : 0, 1);
        stream.writeBits(reference.sapType, 3);
        stream.writeBits(reference.sapDeltaTime, 28);
    }
    updateSize(stream);
}
