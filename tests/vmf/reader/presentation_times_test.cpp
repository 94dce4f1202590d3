// The one-pass presentation times of movie box tracks against DecodePts's tables, on random
// timing: decode deltas (zeros included), composition offsets of both versions and edit lists
// of empty edits and one edit that may begin inside a sample or run past the media. And what a
// cut leaves of a track: the samples outside its edit, decoded and not shown.
#include "movie_builder.h"
#include "reader_support.h"

#include "vmf/reader/PresentationTimes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

struct Timing {
    SampleTableBox table;
    EditListBox edits;
    bool edited = false;
    uint32_t count = 0;
};

Timing randomTiming(std::mt19937& random)
{
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    Timing timing;
    Runs deltas;
    for (int runs = pick(1, 4); runs > 0; --runs) {
        const uint32_t count = uint32_t(pick(1, 40));
        deltas.emplace_back(count, uint32_t(pick(0, 3) == 0 ? 0 : pick(1, 3000)));
        timing.count += count;
    }
    BoxBytes b;
    b.open("stbl");
    addStts(b, deltas);
    const int offsets = pick(0, 2);
    if (offsets != 0) {
        Runs entries;
        for (uint32_t left = timing.count; left > 0;) {
            const uint32_t run = std::min<uint32_t>(left, uint32_t(pick(1, 5)));
            entries.emplace_back(run, uint32_t(offsets == 2 ? pick(-3000, 3000) : pick(0, 3000)));
            left -= run;
        }
        addCtts(b, uint8_t(offsets - 1), entries);
    }
    addStsz(b, 10, timing.count);
    addStsc(b, { { 1, timing.count, 1 } });
    addStco(b, { 1000 });
    b.close();
    BitStream stream = b.stream();
    timing.table.parseBox(stream);
    if (pick(0, 3) != 0) {
        timing.edited = true;
        std::vector<std::array<int64_t, 3>> entries;
        if (pick(0, 1) == 1) {
            entries.push_back({ pick(0, 2000), -1, 1 });
        }
        entries.push_back({ pick(0, 3) == 0 ? 0 : pick(1, 90000), pick(-200, 30000), 1 });
        BoxBytes e;
        addElst(e, entries);
        BitStream elst = e.stream();
        timing.edits.parseBox(elst);
    }
    return timing;
}

struct Times {
    std::vector<std::vector<uint32_t>> bySample;
    std::vector<uint32_t> types; // shown or only decoded
    uint64_t count = 0;
    int64_t greatest = 0;
    bool operator==(const Times& other) const
    {
        return bySample == other.bySample && types == other.types && count == other.count
            && (count == 0 || greatest == other.greatest);
    }
};

template <class Add>
Times timesBy(const Timing& timing, uint32_t movieScale, uint32_t mediaScale, Add add, bool& taken)
{
    VMF::TrackSegmentInfo samples;
    samples.assignByteRanges(
        VMF::Vector<uint64_t>(timing.count, 0), VMF::Vector<uint32_t>(timing.count, 10), true);
    VMF::TimesSummary summary;
    taken = add(
        timing.table, timing.edited ? &timing.edits : nullptr, movieScale, mediaScale, samples, summary);
    Times times;
    times.count = summary.count;
    times.greatest = summary.greatest;
    for (uint32_t i = 0; i < samples.size(); ++i) {
        times.bySample.emplace_back();
        samples.forEachTime(i, [&](uint32_t t) { times.bySample.back().push_back(t); });
        times.types.push_back(samples.sampleType(i));
    }
    return times;
}

TEST(PresentationTimes, OnePassAgreesWithDecodePts)
{
    std::mt19937 random(11);
    int quick = 0;
    for (int round = 0; round < 3000; ++round) {
        const Timing timing = randomTiming(random);
        const uint32_t movieScale = std::uniform_int_distribution<uint32_t>(1, 2000)(random);
        const uint32_t mediaScale = std::uniform_int_distribution<uint32_t>(1, 96000)(random);
        bool taken = false;
        const Times fast = timesBy(timing, movieScale, mediaScale, VMF::addQuickPresentationTimes, taken);
        bool general = false;
        auto throughDecodePts = [](const SampleTableBox& table, const EditListBox* edits, uint32_t movie,
                                    uint32_t media, VMF::TrackSegmentInfo& samples, VMF::TimesSummary& summary) {
            return VMF::addDecodePtsPresentationTimes(table, edits, movie, media, UINT64_MAX, samples, summary);
        };
        const Times reference = timesBy(timing, movieScale, mediaScale, throughDecodePts, general);
        ASSERT_TRUE(general);
        if (taken) {
            ++quick;
            ASSERT_EQ(fast, reference) << "round " << round;
        }
    }
    EXPECT_GT(quick, 2500);
}

// A cut made the usual way keeps the samples from the key frame before the cut on and starts the
// edit at the cut: the samples before it (and after the edit's end) are decoded and not shown,
// type 2, without a time; the key frame among them is still the sync sample seeks decode from.
// Held back before 0, a sample is not shown either. Every path: one edit and two (through
// DecodePts) in a movie box, track runs in decoding order and reordered.
TEST(MovieTables, SamplesOutsideTheEditAreDecodedAndNotShown)
{
    using Pairs = std::vector<std::pair<uint32_t, uint32_t>>;
    using Edits = std::vector<std::array<int64_t, 3>>; // duration, media time, rate
    using Ids = std::vector<uint32_t>;
    // Samples last 100 (time scales 1000) and only the first is a key frame. Reordered: composed at
    // 0, 300, 100, 200, 500 and 400, the edit shows 200 to 600.
    const std::vector<int32_t> reordered = { 0, 200, -100, -100, 100, -100 };
    const Edits one = { { 400, 200, 1 } }, two = { { 100, 200, 1 }, { 300, 300, 1 } };
    const Pairs reorderedTimes = { { 0, 3 }, { 100, 1 }, { 200, 5 }, { 300, 4 } };
    const Ids reorderedTypes = { 2, 0, 2, 0, 0, 0 };
    const struct {
        const char* name;
        bool fragment;
        std::vector<int32_t> offsets; // empty: none
        Edits edits;
        Pairs times;
        Ids types;
    } rows[] = {
        { "movie box, one edit", false, reordered, one, reorderedTimes, reorderedTypes },
        { "movie box, two edits", false, reordered, two, reorderedTimes, reorderedTypes },
        { "track runs, one edit", true, reordered, one, reorderedTimes, reorderedTypes },
        { "track runs, two edits", true, reordered, two, reorderedTimes, reorderedTypes },
        { "movie box in decoding order", false, {}, { { 300, 200, 1 } }, { { 0, 2 }, { 100, 3 }, { 200, 4 } },
            { 2, 2, 0, 0, 0, 2 } },
        { "track runs in decoding order", true, {}, { { 300, 200, 1 } }, { { 0, 2 }, { 100, 3 }, { 200, 4 } },
            { 2, 2, 0, 0, 0, 2 } },
        // Composed at -300, -50, 200, 300, 400 and 500: the key frame is shown at 0, the second
        // sample not at all.
        { "movie box, composed before 0", false, { -300, -150, 0, 0, 0, 0 }, {},
            { { 0, 0 }, { 200, 2 }, { 300, 3 }, { 400, 4 }, { 500, 5 } }, { 1, 2, 0, 0, 0, 0 } },
        // At -200, 300, -100, 0, 400 and 500: the key frame is shown at 0 in place of the picture
        // there, which is not shown either.
        { "track runs, composed before 0", true, { -200, 200, -300, -300, 0, 0 }, {},
            { { 0, 0 }, { 300, 1 }, { 400, 4 }, { 500, 5 } }, { 1, 0, 2, 2, 0, 0 } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const uint32_t count = 6;
        TrackSpec track;
        track.edits = row.edits;
        Bytes file;
        if (row.fragment) {
            RunSpec run = runOf(samplesOf(1, count));
            run.compositionOffsets = row.offsets;
            run.flags.assign(count, 0x10000);
            run.flags[0] = 0;
            file = concat({ movieFile({ track }, true), movieFragment(1, { trafOf(1, 0, { run }) }) });
        } else {
            track.samples = samplesOf(1, count);
            track.compositionOffsets = row.offsets;
            track.syncSamples = Ids { 1 };
            file = movieFile({ track });
        }
        MemoryStream stream(file);
        ReaderPtr reader = makeReader();
        ASSERT_EQ(reader->initialize(&stream), 0);
        VMF::DynArray<VMF::TimestampIDPair> times;
        ASSERT_EQ(reader->getTrackTimestamps(1, times), 0);
        Pairs shown;
        for (const VMF::TimestampIDPair& pair : times) {
            shown.emplace_back(pair.timeStamp, pair.itemId);
        }
        EXPECT_EQ(shown, row.times);
        VMF::DynArray<VMF::TrackInformation> tracks;
        ASSERT_EQ(reader->getTrackInformations(tracks), 0);
        Ids types, hidden;
        for (const VMF::SampleInformation& sample : tracks[0].sampleProperties) {
            types.push_back(sample.sampleType);
            if (sample.sampleType == VMF::NON_OUTPUT_REFERENCE_FRAME) {
                hidden.push_back(sample.sampleId);
                VMF::DynArray<uint32_t> own;
                ASSERT_EQ(reader->getTimestampsOfSample(1, sample.sampleId, own), 0);
                EXPECT_EQ(own.size, 0u) << sample.sampleId;
            }
        }
        EXPECT_EQ(types, row.types);
        // Seeks to any shown sample decode from the key frame, shown or not.
        for (const auto& [time, sample] : row.times) {
            uint32_t sync = 7;
            ASSERT_EQ(reader->getSyncSampleId(1, sample, VMF::PREVIOUS, sync), 0);
            EXPECT_EQ(sync, 0u) << sample;
        }
        const Ids lists[] = { { 0 }, hidden };
        for (const uint32_t type : { 0u, 2u }) {
            VMF::DynArray<uint32_t> ids;
            ASSERT_EQ(reader->getTrackSampleListByType(1, VMF::SampleListType(type), ids), 0);
            EXPECT_EQ(Ids(ids.begin(), ids.end()), lists[type / 2]) << "list " << type;
        }
    }
}

} // namespace
