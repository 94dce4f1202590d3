// The presentation times of track run samples, from the decode time the runs count from.
#include "vmf/reader/RunTimes.h"

#include "vmf/boxes/DecodePts.h"
#include "vmf/reader/PresentationTimes.h"
#include "vmf/reader/base/Exceptions.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace VMF {

namespace {

constexpr int64_t kMaxTime = std::numeric_limits<int64_t>::max();

using RunTimes = Vector<std::pair<int64_t, uint32_t>>;

// Presentation times (milliseconds) of a run's samples by index within the run, in ascending
// time: equal media times count once, and of times falling into one millisecond the earliest
// shown stays. Edits showing samples again and the edits tried are charged to the budget.
// output: per sample, whether the edits present it from 0 on (given a time, or passed over for
// another in its millisecond); the others are only decoded.
RunTimes runPresentationTimes(const RunSamples& run, int64_t firstDecodeTime, const TrackProperties& track,
    ReaderBudget& budget, Vector<bool>& output)
{
    const std::size_t count = run.count;
    auto mediaTime = [&](std::size_t i, int64_t decodeTime) {
        const int64_t offset = run.offsets == nullptr ? 0
            : run.signedOffsets                       ? int64_t(int32_t(run.offsets[i]))
                                                      : int64_t(run.offsets[i]);
        return DecodePts::addTimes(decodeTime, offset);
    };
    const RunEditList& edits = track.runEdits;
    RunTimes times;
    times.reserve(count);
    output.assign(count, false);
    // The usual run: media times in decoding order and at most one edit that shows them.
    const bool oneEdit = edits.present && edits.edits.size() == 1 && !edits.edits[0].dwell;
    if (!edits.present || oneEdit) {
        int64_t decodeTime = firstDecodeTime;
        int64_t previous = 0;
        bool ordered = true;
        for (std::size_t i = 0; i < count && ordered; ++i) {
            const int64_t time = mediaTime(i, decodeTime);
            decodeTime = DecodePts::addTimes(decodeTime, run.durations[i]);
            ordered = i == 0 || time >= previous;
            if (i > 0 && time == previous) {
                continue;
            }
            previous = time;
            int64_t presented = time;
            if (oneEdit) {
                const RunEditList::Edit& edit = edits.edits[0];
                if (time < edit.mediaStart || time >= edit.mediaEnd) {
                    continue;
                }
                presented = DecodePts::addTimes(edit.presentationStart, time - edit.mediaStart);
            }
            const int64_t milliseconds = DecodePts::toMilliseconds(presented, track.timeScale);
            output[i] = milliseconds >= 0;
            if (times.empty() || milliseconds != times.back().first) {
                times.emplace_back(milliseconds, uint32_t(i));
            }
        }
        if (ordered) {
            return times;
        }
        times.clear();
        output.assign(count, false);
    }
    WriteOnceMap<int64_t, uint64_t> media;
    media.reserve(count);
    int64_t decodeTime = firstDecodeTime;
    for (std::size_t i = 0; i < count; ++i) {
        media.append({ mediaTime(i, decodeTime), i });
        decodeTime = DecodePts::addTimes(decodeTime, run.durations[i]);
    }
    budget.chargeWork(uint64_t(count) * edits.edits.size());
    WriteOnceMap<int64_t, uint64_t> shown;
    shown.reserve(count);
    auto show = [&](int64_t milliseconds, uint64_t index) {
        if (shown.storedCount() >= count) {
            budget.takeEntries(1);
        }
        output[index] = output[index] || milliseconds >= 0;
        shown.append({ milliseconds, index });
    };
    for (const auto& [time, index] : media) {
        if (!edits.present) {
            show(DecodePts::toMilliseconds(time, track.timeScale), index);
            continue;
        }
        for (const RunEditList::Edit& edit : edits.edits) {
            if (edit.dwell ? time == edit.mediaStart : (time >= edit.mediaStart && time < edit.mediaEnd)) {
                const int64_t presented = edit.dwell
                    ? edit.presentationStart
                    : DecodePts::addTimes(edit.presentationStart, time - edit.mediaStart);
                show(DecodePts::toMilliseconds(presented, track.timeScale), index);
            }
        }
    }
    for (const auto& [time, index] : shown) {
        times.emplace_back(time, uint32_t(index));
    }
    return times;
}

// Keeps of a run's times what the start at 0 shows (TrackStart). In place: a time held back was not
// kept, so what is shown never passes what is read. The samples given times are output where the
// start shows them.
void showFromStart(
    const TrackSegmentInfo& table, const RunSamples& run, RunTimes& times, Vector<bool>& output)
{
    std::size_t kept = 0;
    TrackStart start;
    auto show = [&](int64_t time, uint64_t index) {
        output[index] = true;
        times[kept++] = { time, uint32_t(index) };
    };
    for (const auto& [time, index] : times) {
        output[index] = false;
    }
    for (std::size_t i = 0; i < times.size(); ++i) {
        const bool sync = table.isSync(run.firstIndex + times[i].second);
        start.next(times[i].first, times[i].second, sync, show);
    }
    start.finish(show);
    times.resize(kept);
}

// Hands a run's times to its samples. While every run's times follow the ones before, they go
// straight to the samples; otherwise all of this segment's wait in the table's presentation
// times until the segment's data has been read, so that of times in one millisecond the
// first given stays.
void addRunTimes(TrackSegmentInfo& table, const RunTimes& times, uint32_t firstIndex)
{
    const bool inOrder = !times.empty() && times.front().first >= 0
        && times.back().first <= int64_t(UINT32_MAX)
        && (!table.hasRunTimes() || times.front().first > table.lastRunTime());
    if (table.directRunTimes() && (times.empty() || inOrder)) {
        for (const auto& [time, index] : times) {
            table.addPresentationTime(index + firstIndex, tableMilliseconds(time));
        }
        if (!times.empty()) {
            table.noteRunTime(times.back().first);
        }
        return;
    }
    table.moveRunTimesToPending();
    for (const auto& [time, index] : times) {
        table.presentationTimes.insert({ time, uint64_t(index) + firstIndex });
    }
}

// A decode time counted from base (both in the track's units), saturating.
int64_t decodeTimeFrom(uint64_t base, uint64_t time)
{
    return time >= base ? int64_t(std::min<uint64_t>(time - base, uint64_t(kMaxTime)))
                        : -int64_t(std::min<uint64_t>(base - time, uint64_t(kMaxTime)));
}

// a * b, held at the greatest value instead of wrapping.
uint64_t multiplySaturating(uint64_t a, uint64_t b)
{
    return a != 0 && b > UINT64_MAX / a ? UINT64_MAX : a * b;
}

} // namespace

void timeRun(TrackSegmentInfo& table, const TrackProperties& track, uint64_t base, const RunSamples& run,
    ReaderBudget& budget)
{
    if (track.timeScale == 0) {
        throw RuntimeError("DecodePts::getTimeTrackRun: timeScale == 0");
    }
    Vector<bool> output;
    RunTimes times = runPresentationTimes(run, decodeTimeFrom(base, run.decodeTime), track, budget, output);
    showFromStart(table, run, times, output);
    for (uint32_t i = 0; i < run.count; ++i) {
        if (!output[i]) {
            table.setOutput(run.firstIndex + i, false);
        }
    }
    addRunTimes(table, times, run.firstIndex);
}

void retimeRuns(TrackSegmentInfo& table, const TrackProperties& track, uint64_t base, ReaderBudget& budget)
{
    table.clearTimes();
    RunColumn<uint32_t>::Cursor durations(table.durationRuns());
    Vector<uint32_t> runDurations;
    for (const TrackSegmentInfo::RunRecord& record : table.runRecords()) {
        budget.chargeWork(record.count);
        runDurations.resize(record.count);
        for (uint32_t i = 0; i < record.count; ++i) {
            runDurations[i] = durations.at(record.firstIndex + i);
        }
        RunSamples run;
        run.decodeTime = record.decodeTime;
        run.firstIndex = record.firstIndex;
        run.count = record.count;
        run.durations = runDurations.data();
        run.offsets = record.offsets == TrackSegmentInfo::Offsets::None ? nullptr : table.runOffsets(record);
        run.signedOffsets = record.offsets == TrackSegmentInfo::Offsets::Signed;
        timeRun(table, track, base, run, budget);
    }
    table.timedFrom = base;
    table.mixedBases = false;
    finishSegmentTimes(table);
}

void retimeCost(
    const TrackSegmentInfo& table, const TrackProperties& track, uint64_t& work, uint64_t& entries)
{
    const uint64_t edits = track.runEdits.edits.size();
    for (const TrackSegmentInfo::RunRecord& record : table.runRecords()) {
        // The run read again, and each edit tried against each of its samples; each edit shows a
        // sample once at most.
        work = addSaturating(work, multiplySaturating(record.count, addSaturating(edits, 1)));
        entries = addSaturating(entries, multiplySaturating(record.count, std::max<uint64_t>(edits, 1) - 1));
    }
}

void finishSegmentTimes(TrackSegmentInfo& table)
{
    for (const auto& [time, index] : table.presentationTimes) {
        if (index < table.timedCount()) {
            continue;
        }
        if (index >= table.size()) {
            throw std::out_of_range("presentation time of a missing sample");
        }
        table.addPresentationTime(static_cast<uint32_t>(index), tableMilliseconds(time));
    }
    table.finishTimes();
    table.presentationTimes = TrackSegmentInfo::PresentationTimes();
    table.endRunTimes();
}

} // namespace VMF
