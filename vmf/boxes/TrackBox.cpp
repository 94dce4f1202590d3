// Track, track header, track reference and track group boxes.
#include "vmf/boxes/TrackBox.h"

TrackHeaderBox::TrackHeaderBox() : FullBox(fourCC("tkhd"), 0, 0) {}

// Fields are read in the fixed layout that writeBox emits. Every value not kept (reserved words,
// the matrix and the two 16-bit words after the alternate group) is read and dropped, so the
// stream stays aligned for the width and height at the end.
void TrackHeaderBox::parseBox(BitStream& stream)
{
    parseFullBoxHeader(stream);
    mCreationTime = readVersionedTime(stream);
    mModificationTime = readVersionedTime(stream);
    mTrackId = stream.read32Bits();
    // This 32-bit word sits between the track id and the duration and is dropped; writeBox puts a
    // zero there.
    stream.read32Bits();
    mDuration = readVersionedTime(stream);
    // Two 32-bit words and one 16-bit word before the alternate group are dropped; on write they
    // become zeros.
    stream.read32Bits();
    stream.read32Bits();
    stream.read16Bits();
    mAlternateGroup = stream.read16Bits();
    // These two 16-bit words are not kept, so whatever they held is written back as zero.
    stream.read16Bits();
    stream.read16Bits();
    // The nine 32-bit matrix words are discarded. writeBox always emits kUnityMatrix, so a
    // parsed-then-written header carries the identity matrix whatever was read.
    for (int i = 0; i < 9; ++i) {
        stream.read32Bits();
    }
    mWidth = stream.read32Bits();
    mHeight = stream.read32Bits();
}

// Mirrors parseBox field by field, with zeros where parseBox dropped a value. The time fields go
// through writeVersionedTime, so they follow the box's version as the getters' comment describes.
void TrackHeaderBox::writeBox(BitStream& stream)
{
    writeFullBoxHeader(stream);
    writeVersionedTime(stream, mCreationTime);
    writeVersionedTime(stream, mModificationTime);
    stream.write32Bits(mTrackId);
    stream.write32Bits(0);
    writeVersionedTime(stream, mDuration);
    stream.write32Bits(0);
    stream.write32Bits(0);
    stream.write16Bits(0);
    stream.write16Bits(mAlternateGroup);
    stream.write16Bits(0);
    stream.write16Bits(0);
    for (uint32_t value : kUnityMatrix) {
        stream.write32Bits(value);
    }
    stream.write32Bits(mWidth);
    stream.write32Bits(mHeight);
    // updateSize runs only after the last field, so it covers the whole payload.
    updateSize(stream);
}

// The box type itself is the reference type, so one instance holds the ids for a single reference
// type.
TrackReferenceTypeBox::TrackReferenceTypeBox(FourCCInt referenceType) : Box(referenceType) {}

void TrackReferenceTypeBox::parseBox(BitStream& stream)
{
    parseBoxHeader(stream);
    // The payload is nothing but 4-byte ids, so a quarter of the remaining bytes is the id count;
    // for example, 12 payload bytes reserve and read 3 ids.
    mTrackIds.reserve(stream.getRemainingBytes() / 4);
    while (stream.getRemainingBytes() > 0) {
        mTrackIds.push_back(stream.read32Bits());
    }
}

void TrackReferenceTypeBox::writeBox(BitStream& stream)
{
    writeBoxHeader(stream);
    for (uint32_t id : mTrackIds) {
        stream.write32Bits(id);
    }
    updateSize(stream);
}

TrackReferenceBox::TrackReferenceBox() : Box(fourCC("tref")) {}

// Linear scan over the parsed type boxes; true on the first whose box type matches.
bool TrackReferenceBox::isReferenceTypePresent(FourCCInt referenceType) const
{
    for (const TrackReferenceTypeBox& box : mTypeBoxes) {
        if (box.getType() == referenceType) {
            return true;
        }
    }
    return false;
}

// Each child is split into its own stream together with its type and parsed as a
// TrackReferenceTypeBox of that type. Results are appended, so calling parseBox twice keeps the
// boxes from both calls.
void TrackReferenceBox::parseBox(BitStream& stream)
{
    parseBoxHeader(stream);
    while (stream.getRemainingBytes() > 0) {
        FourCCInt type = 0;
        BitStream child = stream.readSubBoxBitStream(type);
        TrackReferenceTypeBox typeBox(type);
        typeBox.parseBox(child);
        mTypeBoxes.push_back(std::move(typeBox));
    }
}

void TrackReferenceBox::writeBox(BitStream& stream)
{
    writeBoxHeader(stream);
    // Children are written in stored order, the same order parseBox read them in.
    for (TrackReferenceTypeBox& box : mTypeBoxes) {
        box.writeBox(stream);
    }
    updateSize(stream);
}

// The group type becomes the box type; the id given here stands only until parseBox reads the real
// one.
TrackGroupTypeBox::TrackGroupTypeBox(FourCCInt groupType, uint32_t groupId)
    : FullBox(groupType, 0, 0), mTrackGroupId(groupId)
{
}

void TrackGroupTypeBox::parseBox(BitStream& stream)
{
    parseFullBoxHeader(stream);
    mTrackGroupId = stream.read32Bits();
}

void TrackGroupTypeBox::writeBox(BitStream& stream)
{
    writeFullBoxHeader(stream);
    stream.write32Bits(mTrackGroupId);
    updateSize(stream);
}

TrackGroupBox::TrackGroupBox() : Box(fourCC("trgr")) {}

void TrackGroupBox::parseBox(BitStream& stream)
{
    parseBoxHeader(stream);
    while (stream.getRemainingBytes() > 0) {
        FourCCInt type = 0;
        BitStream child = stream.readSubBoxBitStream(type);
        // A group id of 0 is a placeholder that the child's parseBox overwrites.
        TrackGroupTypeBox typeBox(type, 0);
        typeBox.parseBox(child);
        mTypeBoxes.push_back(std::move(typeBox));
    }
}

void TrackGroupBox::writeBox(BitStream& stream)
{
    writeBoxHeader(stream);
    for (TrackGroupTypeBox& box : mTypeBoxes) {
        box.writeBox(stream);
    }
    updateSize(stream);
}

TrackBox::TrackBox() : Box(fourCC("trak")) {}

// A track-level "edts" takes precedence; only without one does the lookup fall through to the
// sample table's edit box, which may itself be null.
std::shared_ptr<const EditBox> TrackBox::getEditBox() const
{
    if (mEditBox) {
        return mEditBox;
    }
    return mMediaBox.getMediaInformationBox().getSampleTableBox().getEditBox();
}

// Children are dispatched by type in whatever order they appear. A repeated "tkhd" is parsed again
// into the same header. A repeated "tref" or "trgr" appends to what was already read.
void TrackBox::parseBox(BitStream& stream)
{
    parseBoxHeader(stream);
    while (stream.getRemainingBytes() > 0) {
        FourCCInt type = 0;
        BitStream child = stream.readSubBoxBitStream(type);
        switch (type) {
        case fourCC("tkhd"):
            mTrackHeaderBox.parseBox(child);
            break;
        case fourCC("mdia"):
            mMediaBox.parseBox(child);
            break;
        case fourCC("tref"):
            mTrackReferenceBox.parseBox(child);
            // The presence flags let writeBox emit "tref" and "trgr" only when the input had them;
            // a TrackBox that was never parsed writes neither.
            mHasTrackReferences = true;
            break;
        case fourCC("trgr"):
            mHasTrackGroup = true;
            mTrackGroupBox.parseBox(child);
            break;
        case fourCC("edts"):
            // A new EditBox is created for each "edts", so a later one replaces an earlier one.
            mEditBox = VMF::makeShared<EditBox>();
            mEditBox->parseBox(child);
            break;
        // "meta" is skipped without a log entry and, like logged unknown types, is not written
        // back by writeBox.
        case fourCC("meta"):
            break;
        default:
            logSkippedBox(type, "' inside TrackBox.");
            break;
        }
    }
}

void TrackBox::writeBox(BitStream& stream)
{
    // Children are written in a fixed order: tkhd, tref, edts, mdia, trgr. This order holds
    // whatever order they were read in.
    writeBoxHeader(stream);
    mTrackHeaderBox.writeBox(stream);
    if (mHasTrackReferences) {
        mTrackReferenceBox.writeBox(stream);
    }
    if (mEditBox) {
        mEditBox->writeBox(stream);
    }
    mMediaBox.writeBox(stream);
    if (mHasTrackGroup) {
        mTrackGroupBox.writeBox(stream);
    }
    updateSize(stream);
}
