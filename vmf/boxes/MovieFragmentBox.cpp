// Movie fragment and its header.
#include "vmf/boxes/MovieFragmentBox.h"

#include "vmf/reader/base/Exceptions.h"

#include <algorithm>

MovieFragmentHeaderBox::MovieFragmentHeaderBox() : FullBox(fourCC("mfhd"), 0, 0) {}

void MovieFragmentHeaderBox::parseBox(BitStream& stream)
{
    parseFullBoxHeader(stream);
    mSequenceNumber = stream.read32Bits();
}

void MovieFragmentHeaderBox::writeBox(BitStream& stream)
{
    writeFullBoxHeader(stream);
    stream.write32Bits(mSequenceNumber);
    updateSize(stream);
}

// These defaults are passed on to every track fragment this box parses.
MovieFragmentBox::MovieFragmentBox(const VMF::Vector<SampleDefaults>& defaults)
    : Box(fourCC("moof")), mDefaults(defaults)
{
}

VMF::Vector<const TrackFragmentBox*> MovieFragmentBox::getTrackFragmentBoxes() const
{
    VMF::Vector<const TrackFragmentBox*> fragments;
    for (const auto& fragment : mTrackFragments) {
        fragments.push_back(fragment.get());
    }
    return fragments;
}

void MovieFragmentBox::parseBox(BitStream& stream)
{
    parseBoxHeader(stream);
    // The sample budget is the smaller of the box's own limit and the most a track run may hold.
    const uint64_t limit = std::min<uint64_t>(mSampleLimit, TrackRunBox::kMaxSampleCount);
    uint64_t sampleCount = 0;
    while (stream.getRemainingBytes() > 0) {
        FourCCInt type = 0;
        BitStream child = stream.readSubBoxBitStream(type);
        if (type == fourCC("traf")) {
            // Each fragment gets what is left of the budget. With a limit of 1000 and 600 samples
            // already counted, the next may take 400. Once the count reaches the limit, std::min
            // keeps the remainder at 0 instead of letting it wrap.
            auto fragment = VMF::makeUnique<TrackFragmentBox>(mDefaults);
            // Repeated sample-less runs must not add up to unbounded memory.
            fragment->setSampleLimit(limit - std::min(limit, sampleCount));
            fragment->parseBox(child);
            sampleCount += fragment->getSampleCount();
            // The running total is checked after every fragment, so parsing stops as soon as it
            // passes the limit; that fragment is never stored.
            if (sampleCount > limit) {
                throw RuntimeError("Over max sample counts from MovieFragmentBox::parseBox");
            }
            mTrackFragments.push_back(std::move(fragment));
        } else if (type == fourCC("mfhd")) {
            mHeader.parseBox(child);
        } else {
            logSkippedBox(type, "' inside MovieFragmentBox.");
        }
    }
}

void MovieFragmentBox::writeBox(BitStream& stream)
{
    writeBoxHeader(stream);
    // The header is always written first, even if mfhd came after the track fragments in the
    // input.
    mHeader.writeBox(stream);
    for (auto& fragment : mTrackFragments) {
        fragment->writeBox(stream);
    }
    updateSize(stream);
}
