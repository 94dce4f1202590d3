// What the reader keeps per initialization segment, per segment and per track: built once by
// the walks, read by the queries.
#pragma once

#include "vmf/boxes/AudioSampleEntryBox.h"
#include "vmf/boxes/FileTypeBox.h"
#include "vmf/boxes/SPACConfigBox.h"
#include "vmf/boxes/SampleFlags.h"
#include "vmf/reader/DynArray.h"
#include "vmf/reader/StreamReader.h"
#include "vmf/reader/TrackSegmentInfo.h"
#include "vmf/reader/VMFRecords.h"
#include "vmf/reader/base/LibraryTypes.h"
#include "vmf/reader/base/WriteOnceMap.h"

#include <cstdint>
#include <utility>

namespace VMF {

// Decoder-specific information of one sample description, by DecoderSpecInfoType.
using DecoderConfig = Map<uint32_t, Vector<uint8_t>>;

// Width, height, horizontal and vertical offset, each as numerator then denominator.
struct CleanApertureRecord {
    uint32_t words[8] = {};
};

struct ChannelLayoutRecord {
    uint8_t streamStructure = 0;
    uint8_t definedLayout = 0;
    uint64_t omittedChannelsMap = 0;
    uint8_t objectCount = 0;
    uint16_t channelCount = 0;
    Vector<ChannelLayoutBox::ChannelLayout> layouts;
};

struct SpatialAudioRecord {
    uint16_t configWord1 = 0;
    uint16_t configWord2 = 0;
    SPACConfigBox::PositionList positions;
    Vector<SPACConfigBox::PositionList> positionGroups;
};

// Samples [first, end) of a sample group.
struct IndexRange {
    uint32_t first = 0;
    uint32_t end = 0;
};

struct TrackInfo {
    uint32_t alternateGroup = 0;
    String trackUri; // always empty
    Set<uint32_t> features; // TrackFeature values
    Set<uint32_t> vrFeatures; // TrackVRFeature values
    Vector<uint32_t> alternateTrackIds;
    Map<uint32_t, Vector<uint32_t>> trackReferences;
    Map<uint32_t, Vector<uint32_t>> trackGroups;
    // The samples of each grouping type whose group description index is not 0, as ranges.
    Map<uint32_t, Vector<IndexRange>> sampleGroups;
};

// A track's edit list as it maps the media times of track runs to presentation times.
struct RunEditList {
    struct Edit {
        int64_t mediaStart = 0;
        int64_t mediaEnd = 0; // open when equal to INT64_MAX
        int64_t presentationStart = 0;
        bool dwell = false;
    };
    bool present = false;
    Vector<Edit> edits;
};

struct TrackProperties {
    uint32_t timeScale = 0;
    uint32_t width = 0; // track header, integer part
    uint32_t height = 0; // track header, integer part
    uint32_t sampleEntryType = 0;
    WriteOnceMap<uint32_t, DecoderConfig> decoderConfigs;
    WriteOnceMap<uint32_t, CleanApertureRecord> cleanApertures;
    WriteOnceMap<uint32_t, ChannelLayoutRecord> channelLayouts;
    WriteOnceMap<uint32_t, Vector<uint16_t>> vrVideoConfigs;
    WriteOnceMap<uint32_t, SpatialAudioRecord> spatialAudioConfigs;
    // Bytes of the NAL unit length fields of AVC and HEVC samples, by sample description index.
    WriteOnceMap<uint32_t, uint8_t> nalLengthSizes;
    RunEditList runEdits;
    // Samples of the track in all segments of its initialization segment.
    uint64_t sampleTotal = 0;
};

struct SegmentInfo {
    uint32_t initSegmentId = 0;
    uint32_t segmentId = 0;
    UniquePtr<StreamReader> streamReader;
    int64_t streamSize = 0;
    SegmentTypeBox segmentTypeBox;
    Map<uint32_t, TrackSegmentInfo> tracks;
    Set<uint32_t> sequenceNumbers;
};

// What presentation times count from, in the time scale of the track that gave it.
struct TimeBase {
    uint64_t time = 0;
    uint32_t timeScale = 1; // never 0
    // The base in `scale` units, rounded down.
    uint64_t in(uint32_t scale) const;
};

struct InitSegmentInfo {
    Set<uint32_t> fileFeatures;
    uint64_t fragmentDuration = 0;
    // The movie fragments of this initialization segment's segments are bound to it.
    Vector<SampleDefaults> trackExtends;
    WriteOnceMap<uint32_t, TrackInfo> trackInfos;
    FileTypeBox fileTypeBox;
    Map<uint32_t, TrackProperties> trackProperties;
    // Its own segment index as read; each entry's earliest presentation time is the one of
    // segmentIndexTimes, in segmentIndexTimeScale units, given from the time line's base when asked.
    DynArray<SegmentInformation> segmentIndex;
    Vector<uint64_t> segmentIndexTimes;
    uint32_t segmentIndexTimeScale = 1;
    Map<uint32_t, uint32_t> segmentsBySequence;
};

// time in time scale `from` as time scale `to` units, truncated, saturating; from must not be 0.
inline uint64_t rescaleTime(uint64_t time, uint32_t from, uint32_t to)
{
    const uint64_t whole = time / from;
    const uint64_t rest = time % from;
    if (to != 0 && whole > UINT64_MAX / to) {
        return UINT64_MAX;
    }
    const uint64_t head = whole * to;
    const uint64_t tail = rest * to / from;
    return tail > UINT64_MAX - head ? UINT64_MAX : head + tail;
}

inline uint64_t TimeBase::in(uint32_t scale) const
{
    return rescaleTime(time, timeScale, scale);
}

// Time lines whose first decode time lies this far from 0 or further (milliseconds, half of what
// the tables' 32 bits hold) are counted from it: they follow a wall clock, and would pass the
// tables' last millisecond. Nearer ones keep their times, so that a stream's segments line up
// whichever of them is read first.
constexpr uint64_t kRebasedFromMilliseconds = uint64_t(1) << 31;

// The earliest first decode time of everything a reader has read (movie fragments of files and
// media segments, the segment indexes of initialization segments; movie box samples start at 0),
// one for all its tracks: far from 0, the times of every track count from it, whatever order the
// pieces came in, so that the representations of a stream stay in step. It never moves later
// while the reader reads on: invalidating a segment leaves it.
class TimeLine {
public:
    // A first decode time read, in timeScale units; false when it is not earlier than the earliest
    // noted before (or timeScale is 0).
    bool note(uint64_t time, uint32_t timeScale)
    {
        if (timeScale == 0) {
            return false;
        }
        // time / timeScale < earliest, by whole units and then by the remainders.
        const uint64_t whole = time / timeScale;
        const uint64_t earliestWhole = mEarliest.time / mEarliest.timeScale;
        if (mKnown
            && (whole > earliestWhole
                || (whole == earliestWhole
                    && (time % timeScale) * mEarliest.timeScale
                        >= (mEarliest.time % mEarliest.timeScale) * timeScale))) {
            return false;
        }
        mKnown = true;
        mEarliest = { time, timeScale };
        return true;
    }
    // What times count from: the earliest time noted when it lies kRebasedFromMilliseconds or
    // further from 0, else 0 (also while nothing has been noted).
    TimeBase base() const { return far() ? mEarliest : TimeBase(); }
    // While true the base may still move, when an earlier time is noted.
    bool far() const
    {
        return mKnown && rescaleTime(mEarliest.time, mEarliest.timeScale, 1000) >= kRebasedFromMilliseconds;
    }

private:
    bool mKnown = false;
    TimeBase mEarliest;
};

// a + b, held at the greatest value instead of wrapping: decode times of live captures start
// far from 0, and hostile ones anywhere.
inline uint64_t addSaturating(uint64_t a, uint64_t b)
{
    return b > UINT64_MAX - a ? UINT64_MAX : a + b;
}

// A presentation time in milliseconds as the sample tables keep it, in 32 bits: a time past
// them is held at the greatest instead of wrapping to an early one. (Times before 0 are held
// back before they come here; one would give 0.)
inline uint32_t tableMilliseconds(int64_t milliseconds)
{
    return milliseconds <= 0 ? 0u : milliseconds >= int64_t(UINT32_MAX) ? UINT32_MAX : uint32_t(milliseconds);
}

// (initialization segment id, track id), ordered by the initialization segment first.
using IdPair = std::pair<uint32_t, uint32_t>;

} // namespace VMF
