// The presentation clock over a clock the test moves by hand and a sound input whose played time
// it sets: rows of steps, each step acting on the clock or checking it.
#include "Synchronizer.h"

#include "fake_audio_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The hand-moved clock behind fakeNow; every Synchronizer in this file reads it, and each row
// starts it at 1000.
int64_t s_nowUs = 0;
// Given to each Synchronizer as its time source.
int64_t fakeNow()
{
    return s_nowUs;
}

enum class Do {
    Advance, // the clock and the sound's played time move on by value
    Played, // the sound's played time becomes value
    Run, // setSyncRunning(value != 0)
    // Stop, Seek and Consumed call stopSyncRunning, seekTo(value) and onSamplesConsumed(0).
    Stop,
    Seek,
    Frame, // setVideoFrameInfo(value, 33333)
    Started, // onPlaybackStarted(value)
    Consumed,
    Time, // getElapsedTimeUs() == value
    Due, // shouldRender() == true
    NotDue, // shouldRender() == false with wait == value (-1: wait untouched)
    NoOutput, // the sound's output found no device
    InputEnded, // the producer handed in the sound's last packet; it plays on
    PlayedOut, // the sound has played out: the renderer paused, its played time stands
};

struct Step {
    Do what;
    int64_t value = 0;
};

struct Row {
    const char* name;
    bool sound; // an initialised input with an output attached
    std::vector<Step> steps;
};

// Runs the steps in order against one clock, and a failed check is tagged with its step's index.
void runRow(KVR::Synchronizer& clock, mediatest::FakeAudioInput& input, const Row& row)
{
    for (size_t i = 0; i < row.steps.size(); ++i) {
        const Step& step = row.steps[i];
        SCOPED_TRACE("step " + std::to_string(i));
        // Reset for each step, so NotDue with value -1 checks that shouldRender left the wait
        // alone.
        int64_t wait = -1;
        switch (step.what) {
        case Do::Advance:
            // Advance moves the clock and the played time alike; only Played sets them apart.
            s_nowUs += step.value;
            input.playedUs += step.value;
            break;
        case Do::Played:
            input.playedUs = step.value;
            break;
        case Do::Run:
            clock.setSyncRunning(step.value != 0);
            break;
        case Do::Stop:
            clock.stopSyncRunning();
            break;
        case Do::Seek:
            clock.seekTo(step.value);
            break;
        case Do::Frame:
            clock.setVideoFrameInfo(step.value, 33333);
            break;
        case Do::Started:
            // In the rows, a start reported after 10667 µs of played sound makes the clock read
            // 2010667 after a seek to 2000000: it counts the sound already played.
            clock.onPlaybackStarted(step.value);
            break;
        case Do::Consumed:
            clock.onSamplesConsumed(0);
            break;
        case Do::Time:
            EXPECT_EQ(clock.getElapsedTimeUs(), step.value);
            break;
        case Do::Due:
            EXPECT_TRUE(clock.shouldRender(wait));
            break;
        case Do::NotDue:
            EXPECT_FALSE(clock.shouldRender(wait));
            EXPECT_EQ(wait, step.value);
            break;
        case Do::NoOutput:
            // After this the rows expect the clock to hold at the seek time until shouldRender is
            // next called, and then to run from there.
            input.player = false;
            break;
        case Do::InputEnded:
            // InputEnded goes through setState, while PlayedOut writes the state field directly.
            input.setState(KVR::AudioState::EndOfInput);
            break;
        case Do::PlayedOut:
            // The playing state ends without touching playedUs, so the sound's time stands while
            // the clock runs on: in its row the clock reads 2000000 after 2 s, though the sound
            // reads 500000.
            input.state = KVR::AudioState::Paused;
            break;
        }
    }
}

TEST(Synchronizer, ClockRows)
{
    // Read each row as a script. In the first row, a seek to 500000 makes a frame due at once.
    // With a frame at 500000 lasting 33333, the next frame is 33333 away, and still 16666 away
    // after 16667 more. It becomes due one microsecond later, at 16668, just past half of 33333.
    const std::vector<Row> rows = {
        { "a seek makes its frame due; the next is due half a frame early", false,
            { { Do::Seek, 500000 }, { Do::Due }, { Do::Run, 1 }, { Do::Frame, 500000 }, { Do::Time, 500000 },
                { Do::NotDue, 33333 }, { Do::Advance, 16667 }, { Do::NotDue, 16666 }, { Do::Advance, 1 },
                { Do::Due } } },
        { "without sound the stopwatch runs at once and a stop carries its time", false,
            { { Do::Seek, 1000000 }, { Do::Run, 1 }, { Do::Advance, 250000 }, { Do::Time, 1250000 },
                { Do::Stop }, { Do::Advance, 500000 }, { Do::Time, 1250000 }, { Do::Run, 0 },
                { Do::Advance, 100000 }, { Do::Time, 1350000 } } },
        { "with sound the clock waits for the output to start", true,
            { { Do::Seek, 2000000 }, { Do::Run, 1 }, { Do::Advance, 300000 }, { Do::NotDue, -1 },
                { Do::Time, 2000000 }, { Do::Played, 0 }, { Do::Started, 0 }, { Do::Due },
                { Do::Advance, 40000 }, { Do::Time, 2040000 } } },
        { "the output tells of its start after its first buffer: the clock takes the sound's time", true,
            { { Do::Seek, 2000000 }, { Do::Run, 1 }, { Do::Played, 0 }, { Do::Advance, 10667 },
                { Do::Started, 0 }, { Do::Time, 2010667 }, { Do::Advance, 40000 }, { Do::Time, 2050667 } } },
        { "sound whose output found no device: the stopwatch runs from the next frame asked for", true,
            { { Do::Seek, 2000000 }, { Do::Run, 1 }, { Do::Advance, 300000 }, { Do::NotDue, -1 },
                { Do::NoOutput }, { Do::Advance, 300000 }, { Do::Time, 2000000 }, { Do::Due },
                { Do::Advance, 40000 }, { Do::Time, 2040000 }, { Do::Stop }, { Do::Time, 2040000 } } },
        { "the output's latency holds the clock at 0, then it runs from 0", true,
            { { Do::Seek, 0 }, { Do::Run, 1 }, { Do::Started, 100000 }, { Do::Time, 0 },
                { Do::Advance, 60000 }, { Do::Time, 0 }, { Do::Advance, 40000 }, { Do::Time, 0 },
                { Do::Advance, 25000 }, { Do::Time, 25000 } } },
        { "a clock placed before 0 (sound that begins before the movie) reads 0 until it passes 0", true,
            { { Do::Seek, -21333 }, { Do::Time, 0 }, { Do::Run, 1 }, { Do::Time, 0 }, { Do::Started, 0 },
                { Do::Advance, 20000 }, { Do::Time, 0 }, { Do::Advance, 31333 }, { Do::Time, 30000 } } },
        { "consumed samples count as a start only while the stopwatch runs", true,
            { { Do::Seek, 0 }, { Do::Run, 1 }, { Do::Consumed }, { Do::NotDue, -1 } } },
        { "a drift below a second waits for the next check; then the clock takes the sound's time", true,
            { { Do::Seek, 0 }, { Do::Run, 1 }, { Do::Started, 0 }, { Do::Time, 0 }, { Do::Advance, 600000 },
                { Do::Played, 500000 }, { Do::Time, 600000 }, { Do::Advance, 400001 }, { Do::Time, 900001 },
                { Do::Advance, 100000 }, { Do::Time, 1000001 } } },
        // A short movie, or one at a low rate, hands in all its sound before it plays: its output's
        // first buffer of 512 frames lasts 64 ms at 8 kHz.
        { "sound whose last packet was handed in plays on: the clock takes its time at the start and "
          "at each check",
            true,
            { { Do::Seek, 2000000 }, { Do::InputEnded }, { Do::Run, 1 }, { Do::Played, 0 }, { Do::Advance, 64000 },
                { Do::Started, 0 }, { Do::Time, 2064000 }, { Do::Advance, 1000001 }, { Do::Played, 1040000 },
                { Do::Time, 3040000 } } },
        { "sound that has played out holds its time: the clock runs on without it", true,
            { { Do::Seek, 0 }, { Do::Run, 1 }, { Do::Started, 0 }, { Do::InputEnded }, { Do::Time, 0 },
                { Do::Advance, 500000 }, { Do::PlayedOut }, { Do::Advance, 1500000 }, { Do::Played, 500000 },
                { Do::Time, 2000000 } } },
        { "a pause with sound keeps the sound's played time", true,
            { { Do::Seek, 3000000 }, { Do::Run, 1 }, { Do::Started, 0 }, { Do::Advance, 200000 },
                { Do::Played, 150000 }, { Do::Stop }, { Do::Time, 3150000 }, { Do::Run, 0 },
                { Do::Advance, 50000 }, { Do::Time, 3200000 } } },
    };
    // Each row gets a fresh input and clock and resets the shared time, so no row depends on
    // another. Worked example: after a seek to -21333 and a start, the clock reads 0 at 20000,
    // where the true time -1333 is held at 0, and 30000 at 51333.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        s_nowUs = 1000;
        mediatest::FakeAudioInput input;
        input.initialized = row.sound;
        input.player = row.sound;
        input.state = row.sound ? KVR::AudioState::Playing : KVR::AudioState::NotStarted;
        KVR::Synchronizer clock(&fakeNow);
        // Rows with sound run this clock from the sound. With a latency of 100000 given to
        // onPlaybackStarted, the clock reads 0 for the first 100000 and 25000 at 125000.
        clock.setAudioSource(&input);
        // In the drift row the sound lags by 100000 after 600000, and the clock keeps its own
        // time. Once more than a second has passed since the start, at 1000001, the clock takes
        // the sound's 900001, and it reads 1000001 after 100000 more.
        runRow(clock, input, row);
    }
}

// Each clock corrects itself by its own sound: two movies never share a drift.
TEST(Synchronizer, DriftBelongsToEachClock)
{
    s_nowUs = 0;
    mediatest::FakeAudioInput ahead, behind;
    for (mediatest::FakeAudioInput* input : { &ahead, &behind }) {
        input->initialized = input->player = true;
        input->state = KVR::AudioState::Playing;
    }
    // Both clocks read the same s_nowUs; only their sound inputs differ.
    KVR::Synchronizer first(&fakeNow), second(&fakeNow);
    first.setAudioSource(&ahead);
    second.setAudioSource(&behind);
    for (KVR::Synchronizer* clock : { &first, &second }) {
        clock->seekTo(0);
        clock->setSyncRunning(true);
        clock->onPlaybackStarted(0);
        EXPECT_EQ(clock->getElapsedTimeUs(), 0);
    }
    // At 1.5 s after the start, more than a second, each clock takes its own sound's time: 100000
    // ahead for one clock and 100000 behind for the other.
    s_nowUs = 1500000;
    ahead.playedUs = 1600000;
    behind.playedUs = 1400000;
    EXPECT_EQ(first.getElapsedTimeUs(), 1600000);
    EXPECT_EQ(second.getElapsedTimeUs(), 1400000);
    // 200000 later each clock keeps its own offset, reading 1800000 and 1600000; a drift shared
    // between the clocks would move both alike.
    s_nowUs = 1700000;
    EXPECT_EQ(first.getElapsedTimeUs(), 1800000);
    EXPECT_EQ(second.getElapsedTimeUs(), 1600000);
}

} // namespace
