// Track fragment, its header and its base media decode time.
#include "vmf/boxes/TrackFragmentBox.h"

#include "vmf/reader/base/Exceptions.h"

#include <algorithm>

// The flags given here decide which optional fields writeBox emits; parseBox replaces them with
// the flags read from the stream.
TrackFragmentHeaderBox::TrackFragmentHeaderBox(uint32_t flags) : FullBox(fourCC("tfhd"), 0, flags) {}

// Each optional getter throws when its flag is clear. Without the flag the member holds only its
// zero default or a stale value, not something read from the box.
uint64_t TrackFragmentHeaderBox::getBaseDataOffset() const
{
    if ((getFlags() & BaseDataOffsetPresent) == 0) {
        throw RuntimeError(
            "TrackFragmentHeaderBox::getBaseDataOffset() according to flags BaseDataOffsetPresent not present.");
    }
    return mBaseDataOffset;
}

uint32_t TrackFragmentHeaderBox::getDefaultSampleDuration() const
{
    if ((getFlags() & DefaultSampleDurationPresent) == 0) {
        throw RuntimeError("TrackFragmentHeaderBox::getDefaultSampleDuration() according to flags "
                           "DefaultSampleDurationPresent not present.");
    }
    return mDefaultSampleDuration;
}

uint32_t TrackFragmentHeaderBox::getDefaultSampleSize() const
{
    if ((getFlags() & DefaultSampleSizePresent) == 0) {
        throw RuntimeError("TrackFragmentHeaderBox::getDefaultSampleSize() according to flags "
                           "DefaultSampleSizePresent not present.");
    }
    return mDefaultSampleSize;
}

SampleFlags TrackFragmentHeaderBox::getDefaultSampleFlags() const
{
    if ((getFlags() & DefaultSampleFlagsPresent) == 0) {
        throw RuntimeError("TrackFragmentHeaderBox::setDefaultSampleFlags() according to flags "
                           "DefaultSampleFlagsPresent not present.");
    }
    return mDefaultSampleFlags;
}

// Only fields whose flag bit is set are present, in this fixed order after the track id. For
// example, flags 0x000018 give track id, default duration and default size, 12 bytes in all.
// DurationIsEmpty and DefaultBaseIsMoof carry no field.
void TrackFragmentHeaderBox::parseBox(BitStream& stream)
{
    parseFullBoxHeader(stream);
    const uint32_t flags = getFlags();
    mTrackId = stream.read32Bits();
    if (flags & BaseDataOffsetPresent) {
        mBaseDataOffset = stream.read64Bits();
    }
    if (flags & SampleDescriptionIndexPresent) {
        mSampleDescriptionIndex = stream.read32Bits();
    }
    if (flags & DefaultSampleDurationPresent) {
        mDefaultSampleDuration = stream.read32Bits();
    }
    if (flags & DefaultSampleSizePresent) {
        mDefaultSampleSize = stream.read32Bits();
    }
    if (flags & DefaultSampleFlagsPresent) {
        mDefaultSampleFlags = SampleFlags::readSampleFlags(stream);
    }
}

// Writes the same fields parseBox reads, gated by the same flags, so a member whose flag is clear
// is not written.
void TrackFragmentHeaderBox::writeBox(BitStream& stream)
{
    writeFullBoxHeader(stream);
    const uint32_t flags = getFlags();
    stream.write32Bits(mTrackId);
    if (flags & BaseDataOffsetPresent) {
        stream.write64Bits(mBaseDataOffset);
    }
    if (flags & SampleDescriptionIndexPresent) {
        stream.write32Bits(mSampleDescriptionIndex);
    }
    if (flags & DefaultSampleDurationPresent) {
        stream.write32Bits(mDefaultSampleDuration);
    }
    if (flags & DefaultSampleSizePresent) {
        stream.write32Bits(mDefaultSampleSize);
    }
    if (flags & DefaultSampleFlagsPresent) {
        SampleFlags::writeSampleFlags(stream, mDefaultSampleFlags);
    }
    updateSize(stream);
}

TrackFragmentBaseMediaDecodeTimeBox::TrackFragmentBaseMediaDecodeTimeBox() : FullBox(fourCC("tfdt"), 0, 0) {}

// Version 0 stores a 32-bit time and version 1 a 64-bit time; any other version throws before
// anything is read past the header.
void TrackFragmentBaseMediaDecodeTimeBox::parseBox(BitStream& stream)
{
    parseFullBoxHeader(stream);
    if (getVersion() == 0) {
        mBaseMediaDecodeTime = stream.read32Bits();
    } else if (getVersion() == 1) {
        mBaseMediaDecodeTime = stream.read64Bits();
    } else {
        throw RuntimeError(
            "TrackFragmentBaseMediaDecodeTimeBox::parseBox() supports only 'tfdt' version 0 or 1");
    }
}

void TrackFragmentBaseMediaDecodeTimeBox::writeBox(BitStream& stream)
{
    // The version is checked before the header is written, so an unsupported version leaves
    // nothing partial in the stream.
    if (getVersion() > 1) {
        throw RuntimeError(
            "TrackFragmentBaseMediaDecodeTimeBox::writeBox() supports only 'tfdt' version 0 or 1");
    }
    writeFullBoxHeader(stream);
    if (getVersion() == 0) {
        // Version 0 keeps only the low 32 bits; a decode time of 0x100000005 would be written as
        // 5.
        stream.write32Bits(static_cast<uint32_t>(mBaseMediaDecodeTime));
    } else {
        stream.write64Bits(mBaseMediaDecodeTime);
    }
    updateSize(stream);
}

// Only a reference to the defaults vector is kept, never a copy, so the caller's vector must stay
// alive while parseBox runs.
TrackFragmentBox::TrackFragmentBox(const VMF::Vector<SampleDefaults>& defaults)
    : Box(fourCC("traf")), mDefaults(defaults)
{
}

VMF::Vector<const TrackRunBox*> TrackFragmentBox::getTrackRunBoxes() const
{
    VMF::Vector<const TrackRunBox*> runs;
    for (const auto& run : mTrackRuns) {
        runs.push_back(run.get());
    }
    return runs;
}

// Returns the first record with a matching track id, or null when none matches.
const SampleDefaults* TrackFragmentBox::findDefaults(uint32_t trackId) const
{
    for (const SampleDefaults& defaults : mDefaults) {
        if (defaults.trackId == trackId) {
            return &defaults;
        }
    }
    return nullptr;
}

void TrackFragmentBox::parseBox(BitStream& stream)
{
    parseBoxHeader(stream);
    // Enforces exactly one "tfhd": a second one throws at once, and none at all throws after the
    // loop.
    bool headerSeen = false;
    while (stream.getRemainingBytes() > 0) {
        FourCCInt type = 0;
        BitStream child = stream.readSubBoxBitStream(type);
        if (type == fourCC("tfdt")) {
            auto decodeTime = VMF::makeUnique<TrackFragmentBaseMediaDecodeTimeBox>();
            decodeTime->parseBox(child);
            // A later "tfdt" replaces an earlier one.
            mDecodeTime = std::move(decodeTime);
        } else if (type == fourCC("tfhd")) {
            if (headerSeen) {
                throw RuntimeError("TrackFragmentBox: exactly one tfhd expected; found more than one");
            }
            mHeader.parseBox(child);
            // The defaults lookup has to follow the header parse, because the track id comes from
            // the "tfhd" itself.
            const SampleDefaults* defaults = findDefaults(mHeader.getTrackId());
            if (defaults == nullptr) {
                throw RuntimeError("TrackFragmentBox: default sample description index not found");
            }
            headerSeen = true;
            // When the header leaves out the sample description index, it is filled from the
            // track's defaults. This gives getSampleDescriptionIndex a value in either case.
            if ((mHeader.getFlags() & TrackFragmentHeaderBox::SampleDescriptionIndexPresent) == 0) {
                mHeader.setSampleDescriptionIndex(defaults->defaultSampleDescriptionIndex);
            }
        } else if (type == fourCC("trun")) {
            // If a "trun" comes before the "tfhd", the lookup uses the header's current track id
            // (0 before any parse). When no record matches, the run is parsed without defaults.
            const SampleDefaults* listed = findDefaults(mHeader.getTrackId());
            auto run = VMF::makeUnique<TrackRunBox>();
            if (listed != nullptr) {
                // Precedence per field: a value present in "tfhd" overrides the track's defaults
                // record, and otherwise the record's value is used.
                SampleDefaults runDefaults = *listed;
                const uint32_t flags = mHeader.getFlags();
                if (flags & TrackFragmentHeaderBox::DefaultSampleDurationPresent) {
                    runDefaults.defaultSampleDuration = mHeader.getDefaultSampleDuration();
                }
                if (flags & TrackFragmentHeaderBox::DefaultSampleSizePresent) {
                    runDefaults.defaultSampleSize = mHeader.getDefaultSampleSize();
                }
                if (flags & TrackFragmentHeaderBox::DefaultSampleFlagsPresent) {
                    runDefaults.defaultSampleFlags = mHeader.getDefaultSampleFlags();
                }
                run->setSampleDefaults(runDefaults);
            }
            // Runs without per-sample fields cost no bytes, so the fragment as a whole is bounded.
            const uint64_t limit = std::min<uint64_t>(mSampleLimit, TrackRunBox::kMaxSampleCount);
            run->setSampleLimit(uint32_t(limit - std::min(limit, mSampleCount)));
            run->parseBox(child);
            // The total is checked after each run is added, so the fragment never holds more than
            // limit samples once parseBox returns.
            mSampleCount += run->getSampleDetails().size();
            if (mSampleCount > limit) {
                throw RuntimeError("Over max sample counts from TrackFragmentBox::parseBox");
            }
            // The run is stored only after the checks pass; on a throw its unique pointer frees
            // it.
            mTrackRuns.push_back(std::move(run));
        } else {
            logSkippedBox(type, "' inside TrackFragmentBox.");
        }
    }
    if (!headerSeen) {
        throw RuntimeError("TrackFragmentBox: tfhd box missing (mandatory)");
    }
}

// Written in the order tfhd, tfdt, then runs, whatever order they were read in.
void TrackFragmentBox::writeBox(BitStream& stream)
{
    writeBoxHeader(stream);
    mHeader.writeBox(stream);
    // Written back too, so that a written fragment keeps its decode time.
    if (mDecodeTime) {
        mDecodeTime->writeBox(stream);
    }
    for (auto& run : mTrackRuns) {
        run->writeBox(stream);
    }
    updateSize(stream);
}
