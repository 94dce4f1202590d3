// The one-pass presentation times of movie box tracks against DecodePts's tables, on random
// timing: decode deltas (zeros included), composition offsets of both versions and edit lists
// of empty edits and one edit that may begin inside a sample or run past the media.
#include "movie_builder.h"

#include "vmf/reader/PresentationTimes.h"

#include <gtest/gtest.h>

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
    uint64_t count = 0;
    int64_t greatest = 0;
    bool operator==(const Times& other) const
    {
        return bySample == other.bySample && count == other.count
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

} // namespace
