// Track run parse and write.
#include "vmf/boxes/TrackRunBox.h"

#include "vmf/reader/base/Exceptions.h"

namespace {

constexpr uint32_t kNonSyncSampleBit = 1u << 15;  // sample_is_non_sync_sample, packed

} // namespace

TrackRunBox::TrackRunBox(uint8_t version, uint32_t flags) : FullBox(fourCC("trun"), version, flags) {}

// The field is stored unsigned and reinterpreted as signed; a stored 0xFFFFFFF0 yields -16.
int32_t TrackRunBox::getDataOffset() const
{
    if ((getFlags() & DataOffsetPresent) == 0) {
        throw RuntimeError("TrackRunBox::getDataOffset() according to flags DataOffsetPresent not present.");
    }
    return static_cast<int32_t>(mDataOffset);
}

// Sets the flag that makes parseBox start each sample from these defaults. Without this call,
// samples start from a default-constructed SampleDetails.
void TrackRunBox::setSampleDefaults(const SampleDefaults& defaults)
{
    mSampleDefaults = defaults;
    mSampleDefaultsSet = true;
}

void TrackRunBox::parseBox(BitStream& stream)
{
    parseFullBoxHeader(stream);
    const uint32_t flags = getFlags();
    mSampleCount = stream.read32Bits();
    // The count is checked against both caps before any per-sample field is read or any memory is
    // reserved.
    if (mSampleCount > kMaxSampleCount || mSampleCount > mSampleLimit) {
        throw RuntimeError("Over max sample counts from TrackRunBox::parseBox");
    }
    if (flags & DataOffsetPresent) {
        mDataOffset = stream.read32Bits();
    }
    if (flags & FirstSampleFlagsPresent) {
        mFirstSampleFlags = SampleFlags::readSampleFlags(stream);
    }
    // Each per-sample field present adds 4 bytes. For example, flags 0x300 give 8 bytes per
    // sample, so 1000 samples need 8000 remaining bytes.
    uint64_t bytesPerSample = 0;
    for (uint32_t field : {SampleDurationPresent, SampleSizePresent, SampleFlagsPresent,
             SampleCompositionTimeOffsetsPresent}) {
        bytesPerSample += (flags & field) ? 4 : 0;
    }
    // The product is taken in 64 bits, and this check runs before reserve. A count the box bytes
    // cannot back is refused before any allocation.
    if (uint64_t(mSampleCount) * bytesPerSample > stream.getRemainingBytes()) {
        throw RuntimeError("TrackRunBox::parseBox sample fields exceed the box");
    }

    // Only duration, size and flags have defaults; the composition time offset keeps
    // SampleDetails' own initial value.
    SampleDetails defaults;
    if (mSampleDefaultsSet) {
        defaults.sampleDuration = mSampleDefaults.defaultSampleDuration;
        defaults.sampleSize = mSampleDefaults.defaultSampleSize;
        defaults.sampleFlags = mSampleDefaults.defaultSampleFlags;
    }
    // Cleared so that parsing again replaces the samples rather than appending to them.
    mSampleDetails.clear();
    // The vector is reserved only when each sample costs bytes, since only then does the size
    // check above back the count. Runs with no per-sample fields grow the vector sample by sample.
    if (bytesPerSample > 0) {
        mSampleDetails.reserve(mSampleCount);
    }
    for (uint32_t i = 0; i < mSampleCount; ++i) {
        SampleDetails sample = defaults;
        if (flags & SampleDurationPresent) {
            sample.sampleDuration = stream.read32Bits();
        }
        if (flags & SampleSizePresent) {
            sample.sampleSize = stream.read32Bits();
        }
        // Per-sample flags are read for every sample when present; the first sample's own
        // flags, when given, win for sample 0 only. Without per-sample flags the later samples
        // of such a run take the first sample's flags marked non-sync, whatever the defaults say.
        if (flags & SampleFlagsPresent) {
            sample.sampleFlags = SampleFlags::readSampleFlags(stream);
        } else if (flags & FirstSampleFlagsPresent) {
            sample.sampleFlags.flagsAsUInt = mFirstSampleFlags.flagsAsUInt | kNonSyncSampleBit;
        }
        // This override comes after any per-sample flags were read, so sample 0's own flags word
        // is still consumed from the stream (keeping later fields aligned) but then replaced.
        if (i == 0 && (flags & FirstSampleFlagsPresent)) {
            sample.sampleFlags = mFirstSampleFlags;
        }
        if (flags & SampleCompositionTimeOffsetsPresent) {
            sample.sampleCompositionTimeOffset = stream.read32Bits();
        }
        mSampleDetails.push_back(sample);
    }
}

// The sample count is taken from the stored details, not from the count last parsed, so it always
// matches the number of samples written. The flags decide which per-sample fields follow.
void TrackRunBox::writeBox(BitStream& stream)
{
    writeFullBoxHeader(stream);
    const uint32_t flags = getFlags();
    stream.write32Bits(static_cast<uint32_t>(mSampleDetails.size()));
    if (flags & DataOffsetPresent) {
        stream.write32Bits(mDataOffset);
    }
    if (flags & FirstSampleFlagsPresent) {
        SampleFlags::writeSampleFlags(stream, mFirstSampleFlags);
    }
    for (const SampleDetails& sample : mSampleDetails) {
        if (flags & SampleDurationPresent) {
            stream.write32Bits(sample.sampleDuration);
        }
        if (flags & SampleSizePresent) {
            stream.write32Bits(sample.sampleSize);
        }
        if (flags & SampleFlagsPresent) {
            SampleFlags::writeSampleFlags(stream, sample.sampleFlags);
        }
        if (flags & SampleCompositionTimeOffsetsPresent) {
            stream.write32Bits(sample.sampleCompositionTimeOffset);
        }
    }
    updateSize(stream);
}
