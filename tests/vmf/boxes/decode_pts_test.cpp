// Presentation times from decode times, composition offsets and edit lists, and from track
// runs, checked on small tables whose answers are worked out by hand.
#include "sample_table_fixtures.h"

#include "vmf/boxes/DecodePts.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

namespace {

using Times = std::map<int64_t, uint64_t>;
using Edits = std::vector<std::array<int64_t, 3>>;

// An ordered map makes the comparison independent of the table's order; emplace keeps the first
// index if two samples share a time.
Times asMap(DecodePts::PresentationTimes table)
{
    Times times;
    for (const auto& [time, index] : table) {
        times.emplace(time, index);
    }
    return times;
}

using Offsets = std::optional<std::pair<uint8_t, Runs>>; // version and runs

// Inputs for one track; with both time scales at 1000, times come out in the same units as the
// deltas.
struct Track {
    Track(Runs d, Offsets o = std::nullopt, std::optional<Edits> e = std::nullopt, uint32_t movie = 1000,
        uint32_t media = 1000)
        : deltas(std::move(d)), offsets(std::move(o)), edits(std::move(e)), movieTimeScale(movie),
          mediaTimeScale(media)
    {
    }
    // Runs of (count, delta): {{3, 1000}} gives decode times 0, 1000 and 2000.
    Runs deltas;
    Offsets offsets;
    std::optional<Edits> edits;
    uint32_t movieTimeScale;
    uint32_t mediaTimeScale;
};

struct Result {
    bool unpacked = false;
    Times times; // at the media time scale, in milliseconds
    // In the cases this is the sum of the edit durations in media ticks, such as 22944 + 3072 for
    // 478 ms and 64 ms at 48000; it stays 0 when no edit applies.
    int64_t cursor = 0;
};

Result present(const Track& track)
{
    BoxBytes stts;
    addStts(stts, track.deltas);
    TimeToSampleBox timeToSample = parsedAs<TimeToSampleBox>(stts);
    // These are declared outside the branches because pts keeps their addresses until getTime and
    // getCursor have run.
    CompositionOffsetBox offsets;
    EditListBox edits;
    DecodePts pts;
    pts.setTimeToSampleBox(&timeToSample);
    if (track.offsets) {
        BoxBytes ctts;
        addCtts(ctts, track.offsets->first, track.offsets->second);
        offsets = parsedAs<CompositionOffsetBox>(ctts);
        pts.setCompositionOffsetBox(&offsets);
    }
    if (track.edits) {
        BoxBytes elst;
        addElst(elst, *track.edits);
        edits = parsedAs<EditListBox>(elst);
        pts.setEditListBox(&edits, track.movieTimeScale, track.mediaTimeScale);
    }
    Result result;
    // unpack reports some refusals by returning false rather than throwing, such as offset counts
    // that do not match the samples.
    result.unpacked = pts.unpack();
    result.times = asMap(pts.getTime(track.mediaTimeScale));
    result.cursor = pts.getCursor();
    return result;
}

TEST(DecodePtsTest, TracksWithAndWithoutEdits)
{
    struct Case {
        const char* name;
        Track track;
        Times times;
        int64_t cursor;
    };
    const Runs fourAt100 = {{4, 100}};
    // Four offsets of 100 move samples 0 to 3 to media times 100, 200, 300 and 400.
    const Offsets shiftBy100({0, {{4, 100}}}); // media times 100 to 400
    // Worked example for an edit beginning inside a sample: the edit shows 200 ticks from media
    // time 150, so sample 0 (media 100, lasting to 200) is shown at 0, sample 1 at 200 - 150 = 50
    // and sample 2 at 150, while sample 3 at 250 falls outside. For reordering, decode times 0,
    // 100, 200, 300 plus offsets 100, 300, 0, 0 give 100, 400, 200, 300.
    const std::vector<Case> cases = {
        {"decode times only", Track({{3, 1000}}), {{0, 0}, {1000, 1}, {2000, 2}}, 0},
        {"reordered by offsets", Track(fourAt100, Offsets({0, {{1, 100}, {1, 300}, {2, 0}}})),
            {{100, 0}, {200, 2}, {300, 3}, {400, 1}}, 0},
        // Signed offsets and long tracks: times are 64-bit sums that never wrap.
        {"negative offset", Track(fourAt100, Offsets({1, {{1, uint32_t(-100)}, {3, 0}}})),
            {{-100, 0}, {100, 1}, {200, 2}, {300, 3}}, 0},
        {"decode times past 2^32", Track({{3, 0xFFFFFFFF}}),
            {{0, 0}, {4294967295, 1}, {8589934590, 2}}, 0},
        {"edit beginning inside a sample", Track(fourAt100, shiftBy100, Edits {{200, 150, 1}}),
            {{0, 0}, {50, 1}, {150, 2}}, 200},
        {"empty edit, then the media", Track({{3, 100}}, std::nullopt, Edits {{500, -1, 1}, {1000, 0, 1}}),
            {{500, 0}, {600, 1}, {700, 2}}, 1500},
        {"dwell on a sample", Track(fourAt100, shiftBy100, Edits {{1000, 200, 0}}), {{0, 1}}, 1000},
        {"dwell between samples shows the last", Track(fourAt100, shiftBy100, Edits {{1000, 250, 0}}), {{0, 3}},
            1000},
        {"media time below -1 adds nothing", Track(fourAt100, shiftBy100, Edits {{1000, -2, 1}}), {}, 0},
        {"edits without samples", Track({}, std::nullopt, Edits {{1000, 0, 1}}), {}, 0},
        // Edit durations are in the movie time scale: 478 ms of silence before the sound.
        {"empty edit in the movie time scale",
            Track({{3, 1024}}, std::nullopt, Edits {{478, -1, 1}, {64, 0, 1}}, 1000, 48000),
            {{478, 0}, {499, 1}, {520, 2}}, 22944 + 3072},
        {"a sample shown twice", Track({{2, 100}}, std::nullopt, Edits {{200, 0, 1}, {100, 0, 1}}),
            {{0, 0}, {100, 1}, {200, 0}}, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Result result = present(c.track);
        EXPECT_TRUE(result.unpacked);
        EXPECT_EQ(result.times, c.times);
        EXPECT_EQ(result.cursor, c.cursor);
    }
}

TEST(DecodePtsTest, RefusalsAndTimeScales)
{
    // Four samples but offsets for only three, so unpack returns false.
    Track mismatched({{4, 100}}, Offsets({0, {{3, 0}}}));
    EXPECT_FALSE(present(mismatched).unpacked);

    BoxBytes stts;
    addStts(stts, {{3, 1}});
    TimeToSampleBox timeToSample = parsedAs<TimeToSampleBox>(stts);
    DecodePts pts;
    pts.setTimeToSampleBox(&timeToSample);
    ASSERT_TRUE(pts.unpack());
    EXPECT_EQ(failureText([&] { pts.getTime(0); }), "DecodePts::getTime: timeScale == 0");
    // At time scale 3, ticks 1 and 2 are 333.3 and 666.7 ms, which truncate to 333 and 666.
    EXPECT_EQ(asMap(pts.getTime(3)), (Times {{0, 0}, {333, 1}, {666, 2}}));

    BoxBytes elst;
    // An edit list of version 2 parses, and the refusal comes only from unpack.
    addElst(elst, {{10, 0, 1}}, 2);
    EditListBox version2 = parsedAs<EditListBox>(elst);
    DecodePts withBadEdits;
    withBadEdits.setTimeToSampleBox(&timeToSample);
    withBadEdits.setEditListBox(&version2, 1000, 1000);
    EXPECT_EQ(failureText([&] { withBadEdits.unpack(); }),
        "Not supported EditListBox entry version (only 0 and 1 are supported).");
}

TEST(DecodePtsTest, EditsShowingTooManySamplesAreRefused)
{
    // Two edits each showing every one of 2^21 + 1 samples: more than a track may hold.
    BoxBytes stts;
    addStts(stts, {{0x200001, 1}});
    TimeToSampleBox timeToSample = parsedAs<TimeToSampleBox>(stts);
    BoxBytes elst;
    // Two edits over all 2^21 + 1 samples ask for 2^22 + 2 entries.
    addElst(elst, {{0x200001, 0, 1}, {0x200001, 0, 1}});
    EditListBox edits = parsedAs<EditListBox>(elst);
    DecodePts pts;
    pts.setTimeToSampleBox(&timeToSample);
    pts.setEditListBox(&edits, 1000, 1000);
    EXPECT_EQ(failureText([&] { pts.unpack(); }), "DecodePts: the edit list shows more samples than a track may hold");

    // A caller's limit below that: three samples shown twice fit in six entries, not in five.
    BoxBytes three;
    addStts(three, {{3, 10}});
    TimeToSampleBox threeSamples = parsedAs<TimeToSampleBox>(three);
    BoxBytes twice;
    addElst(twice, {{30, 0, 1}, {30, 0, 1}});
    EditListBox shownTwice = parsedAs<EditListBox>(twice);
    for (uint64_t limit : {6, 5}) {
        SCOPED_TRACE(limit);
        DecodePts limited;
        limited.setTimeToSampleBox(&threeSamples);
        limited.setEditListBox(&shownTwice, 1000, 1000);
        limited.setEntryLimit(limit);
        if (limit == 6) {
            ASSERT_TRUE(limited.unpack());
            // All six entries stay, at 0, 10, 20, 30, 40 and 50 ms, one for each sample shown.
            EXPECT_EQ(limited.getTime(1000).size(), 6u);
        } else {
            EXPECT_EQ(failureText([&] { limited.unpack(); }),
                "DecodePts: the edit list shows more samples than a track may hold");
        }
    }
}

TEST(DecodePtsTest, TrackRunsAppendToOneTable)
{
    // Flags 0x900 put a duration and a composition offset in each sample, written in that order.
    auto run = [](uint8_t version, const std::vector<std::pair<uint32_t, uint32_t>>& samples) {
        BoxBytes b;
        b.openFull("trun", version, 0x900).u32(uint32_t(samples.size()));
        for (const auto& [duration, offset] : samples) {
            b.u32(duration).u32(offset);
        }
        b.close();
        return parsedAs<TrackRunBox>(b);
    };
    DecodePts::PresentationTimes target;
    TrackRunBox first = run(0, {{1000, 0}, {1000, 0}});
    DecodePts firstPts;
    firstPts.setTrackRunBox(&first);
    firstPts.unpackTrackRun();
    // Time scale 1000 and start 5000 put the first run's samples at 5000 and 6000.
    firstPts.getTimeTrackRun(1000, 5000, target);
    TrackRunBox second = run(0, {{1000, 0}});
    DecodePts secondPts;
    secondPts.setTrackRunBox(&second);
    secondPts.unpackTrackRun();
    // The second run's sample gets index 2, after the two already in target, so indices count on
    // across runs appended to the same table.
    secondPts.getTimeTrackRun(1000, 7000, target);
    EXPECT_EQ(asMap(target), (Times {{5000, 0}, {6000, 1}, {7000, 2}}));
    EXPECT_EQ(failureText([&] { secondPts.getTimeTrackRun(0, 0, target); }),
        "DecodePts::getTimeTrackRun: timeScale == 0");

    // Version 1 offsets are signed.
    TrackRunBox signedRun = run(1, {{100, uint32_t(-100)}, {100, 0}});
    DecodePts signedPts;
    signedPts.setTrackRunBox(&signedRun);
    signedPts.unpackTrackRun();
    DecodePts::PresentationTimes signedTimes;
    // Offset -100 on decode time 0 gives -100; the second sample, at 100, has offset 0.
    signedPts.getTimeTrackRun(1000, 0, signedTimes);
    EXPECT_EQ(asMap(signedTimes), (Times {{-100, 0}, {100, 1}}));
}

} // namespace
