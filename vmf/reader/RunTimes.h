// The presentation times of track run samples, from the decode time the runs count from: given
// when a run is read, and again to every run of a table when the base its times count from moves.
#pragma once

#include "vmf/reader/ReaderBudget.h"
#include "vmf/reader/ReaderTables.h"

#include <cstdint>

namespace VMF {

// One track run's samples, appended to their table already (its sync flags are read from there).
struct RunSamples {
    // Of the first sample, in the track's units as the stream gives it.
    uint64_t decodeTime = 0;
    uint32_t firstIndex = 0; // in the table
    uint32_t count = 0;
    const uint32_t* durations = nullptr;
    // Composition offsets as stored, or null.
    const uint32_t* offsets = nullptr;
    bool signedOffsets = false;
};

// Gives a run's samples their presentation times counted from base (in the track's units): those
// the edits and the start at 0 show get their times (or wait in the table's presentation times
// for the end of the segment), the others are marked decoded and not shown. Edits showing
// samples again, and the edits tried, are charged to the budget.
void timeRun(TrackSegmentInfo& table, const TrackProperties& track, uint64_t base, const RunSamples& run,
    ReaderBudget& budget);

// Every sample of a table whose runs were recorded, of a segment read whole, timed anew from base
// as though its runs had been read counting from it.
void retimeRuns(TrackSegmentInfo& table, const TrackProperties& track, uint64_t base, ReaderBudget& budget);

// At most the work and the entries beyond one a sample that retimeRuns of a table charges.
void retimeCost(
    const TrackSegmentInfo& table, const TrackProperties& track, uint64_t& work, uint64_t& entries);

// The end of a segment's data: the times of its track runs that waited are handed to its samples.
void finishSegmentTimes(TrackSegmentInfo& table);

} // namespace VMF
