// The audio renderer's end of input: it plays out what it holds and then pauses, whenever the
// producer's last packets and its end mark come, and an end belongs to the sound it ended: a flush
// (a seek) drops both.
#include "renderer_rig.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace {

using audiotest::InputEvents;
using KVR::AudioState;
using renderertest::HeldRig;
using renderertest::InputKind;
using renderertest::inputKinds;
using renderertest::pattern;
using renderertest::Rig;

// After the end of input the renderer plays out what it holds, then pauses once; the next write
// makes it an initialised input again.
TEST(AudioRenderer, EndOfInputPlaysOutThenPauses)
{
    Rig rig;
    ASSERT_EQ(rig.initOutput(), KVR::OK);
    ASSERT_EQ(rig.renderer.initializePCM(1, 2, 48000), KVR::OK);
    rig.ready();
    for (int p = 0; p < 3; ++p)
        ASSERT_EQ(rig.write(pattern(3000, p)), KVR::OK);
    rig.renderer.setState(AudioState::Playing);
    rig.renderer.setState(AudioState::EndOfInput);
    const std::vector<int16_t> out = rig.pullToTheEnd();
    EXPECT_EQ(out.size(), 9000u);
    EXPECT_EQ(rig.renderer.getState(), AudioState::Paused);
    EXPECT_EQ(rig.events.paused, 1);
    EXPECT_FALSE(rig.renderer.isInitialized());
    EXPECT_EQ(rig.write(pattern(2, 9)), KVR::OK);
    EXPECT_TRUE(rig.renderer.isInitialized());
}

// The producer hands in its last packets and marks the end of input just after the audio thread
// found nothing left to take: the thread is held there until both have come. Every packet is still
// played and reported, and the renderer pauses only after them (it paused at once, and the packets
// were never played). The input ran dry with none played yet (a short movie) or after the first
// half (the end of a movie's sound); PCM, AAC and spatial input alike, each packet playing as 1024
// stereo frames.
TEST(AudioRenderer, LastPacketsComingAsTheInputRunsDryArePlayed)
{
    for (const InputKind& row : inputKinds()) {
        ASSERT_TRUE(row.ok) << row.name;
        for (const size_t before : { size_t(0), row.packets / 2 }) {
            SCOPED_TRACE(testing::Message()
                << row.name << ", " << before << " of " << row.packets << " packets played before");
            HeldRig held;
            Rig& rig = held.rig;
            ASSERT_EQ(rig.initOutput(), KVR::OK);
            ASSERT_EQ(row.load(rig), KVR::OK);
            for (size_t p = 0; p < before; ++p)
                ASSERT_EQ(row.write(rig, p), KVR::OK);
            rig.renderer.setState(AudioState::Playing);
            // All of it pulled: nothing is left to take or to pull.
            ASSERT_EQ(rig.pull(before * 2048).size(), before * 2048);
            held.hold.arm();
            ASSERT_TRUE(audiotest::waitFor([&] { return held.hold.held(); }, 30.0 * testtime::scale()));
            for (size_t p = before; p < row.packets; ++p)
                ASSERT_EQ(row.write(rig, p), KVR::OK);
            rig.renderer.setState(AudioState::EndOfInput);
            held.hold.letGo();
            const std::vector<int16_t> rest = rig.pullToTheEnd();
            EXPECT_EQ(before * 2048 + rest.size(), row.packets * 2048);
            EXPECT_EQ(rig.renderer.getState(), AudioState::Paused);
            EXPECT_EQ(rig.events.paused, 1);
            EXPECT_EQ(rig.input.count(InputEvents::Consumed), int(row.packets));
        }
    }
}

// Six channels of PCM at 44.1 kHz are converted to 48 kHz, and the end of input drains the
// conversion. The last packets and the end mark come while the audio thread, having taken the first
// packet, is held where its input has run dry with that packet's blocks still waiting to be pulled:
// the sound is still the same as when every packet came before the end (the conversion was drained
// there, cutting the stream with a block filled up with silence).
TEST(AudioRenderer, ConvertedPcmIsDrainedOnlyAfterItsLastSamples)
{
    const auto play = [](bool holdAfterTheFirst) {
        constexpr int packets = 8;
        HeldRig held;
        Rig& rig = held.rig;
        EXPECT_EQ(rig.initOutput(), KVR::OK);
        EXPECT_EQ(rig.renderer.initializePCM(1, 6, 44100), KVR::OK);
        rig.ready();
        int p = 0;
        for (; p < (holdAfterTheFirst ? 1 : packets); ++p)
            EXPECT_EQ(rig.write(pattern(6 * 1024, p)), KVR::OK);
        if (holdAfterTheFirst)
            held.hold.arm();
        rig.renderer.setState(AudioState::Playing);
        if (holdAfterTheFirst) {
            EXPECT_TRUE(audiotest::waitFor([&] { return held.hold.held(); }, 30.0 * testtime::scale()));
        }
        for (; p < packets; ++p)
            EXPECT_EQ(rig.write(pattern(6 * 1024, p)), KVR::OK);
        rig.renderer.setState(AudioState::EndOfInput);
        held.hold.letGo();
        const std::vector<int16_t> out = rig.pullToTheEnd();
        EXPECT_EQ(rig.events.paused, 1);
        return out;
    };
    const std::vector<int16_t> whole = play(false);
    const std::vector<int16_t> held = play(true);
    EXPECT_EQ(held.size(), whole.size());
    EXPECT_TRUE(held == whole) << "the same sound";
}

// A seek after the end of the movie's sound was marked, with some of it still to play: the producer
// pauses the renderer, flushes it, hands in the sound of the new place and plays. That sound plays
// on: the renderer neither reports its input ended nor pauses by itself once it has played what it
// was given, but waits for more, until the producer marks the end again. (The end outlived the
// flush: the renderer reported its input ended, so the producer sent no more, and it paused after
// the first packets.) Every kind of input, and sound converted to 48 kHz.
TEST(AudioRenderer, AFlushDropsTheEndOfInputWithTheSound)
{
    std::vector<InputKind> kinds = inputKinds();
    const audiotest::AacClip& surround = audiotest::aacClip(6, 44100, 0.25);
    kinds.push_back({ "AAC 5.1 at 44.1 kHz", surround.ok, surround.units.size(),
        [&surround](Rig& rig) { return rig.loadAac(surround); },
        [&surround](Rig& rig, size_t p) { return rig.write(surround.units[p]); } });
    for (const InputKind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        ASSERT_TRUE(kind.ok);
        Rig rig;
        ASSERT_EQ(rig.initOutput(), KVR::OK);
        ASSERT_EQ(kind.load(rig), KVR::OK);
        const size_t tail = kind.packets / 2;
        for (size_t p = kind.packets - tail; p < kind.packets; ++p)
            ASSERT_EQ(kind.write(rig, p), KVR::OK);
        rig.renderer.setState(AudioState::Playing);
        rig.renderer.setState(AudioState::EndOfInput);
        ASSERT_EQ(rig.pull(1024).size(), 1024u);

        rig.renderer.setState(AudioState::Paused);
        ASSERT_EQ(rig.renderer.flush(), KVR::OK);
        for (size_t p = 0; p < kind.packets; ++p)
            ASSERT_EQ(kind.write(rig, p), KVR::OK);
        rig.renderer.setState(AudioState::Playing);
        EXPECT_EQ(rig.renderer.getState(), AudioState::Playing);
        const int starved = rig.input.count(InputEvents::OutOfSamples);
        std::vector<int16_t> chunk(1024);
        EXPECT_TRUE(audiotest::waitFor([&] {
            size_t written = 0;
            rig.renderer.renderSamples(chunk.size(), chunk.data(), written, 0);
            return rig.input.count(InputEvents::OutOfSamples) > starved || rig.events.paused > 1;
        }));
        EXPECT_EQ(rig.events.paused, 1) << "paused by itself";
        EXPECT_EQ(rig.renderer.getState(), AudioState::Playing);

        // The end marked now is this sound's.
        rig.renderer.setState(AudioState::EndOfInput);
        rig.pullToTheEnd();
        EXPECT_EQ(rig.renderer.getState(), AudioState::Paused);
        EXPECT_EQ(rig.events.paused, 2);
        EXPECT_EQ(rig.input.count(InputEvents::Consumed), int(tail + kind.packets));
    }
}

// The audio thread has found nothing left after the end of input and is about to pause there when
// a seek comes: the producer's pause (a state change it waits on the thread for) and flush, or a
// flush alone. The end belonged to the sound the flush drops: the thread does not pause for it, and
// the sound handed in after the flush plays. (The thread paused over the producer's state change
// and never acknowledged it: the producer waited its full 5 s and the owner heard of two pauses;
// after a flush alone it stayed paused, the new sound unplayed.)
TEST(AudioRenderer, AnEndTheThreadIsAboutToActOnGoesWithAFlush)
{
    for (const bool pauseFirst : { true, false }) {
        SCOPED_TRACE(pauseFirst ? "pause, then flush" : "flush alone");
        HeldRig held;
        Rig& rig = held.rig;
        ASSERT_EQ(rig.initOutput(), KVR::OK);
        ASSERT_EQ(rig.renderer.initializePCM(1, 2, 48000), KVR::OK);
        rig.ready();
        for (int p = 0; p < 4; ++p)
            ASSERT_EQ(rig.write(pattern(2048, p)), KVR::OK);
        rig.renderer.setState(AudioState::Playing);
        rig.renderer.setState(AudioState::EndOfInput);
        // All but the last block pulled: the thread, with nothing left to take, is held where it
        // acts on the end once that block is gone too.
        ASSERT_EQ(rig.pull(7 * 1024).size(), 7u * 1024);
        held.hold.arm();
        ASSERT_TRUE(audiotest::waitFor([&] { return held.hold.held(); }, 30.0 * testtime::scale()));
        ASSERT_EQ(rig.pull(1024).size(), 1024u);

        std::thread producer([&] {
            if (pauseFirst)
                rig.renderer.setState(AudioState::Paused);
            rig.renderer.flush();
        });
        // The thread goes on once the producer's first step has reached the renderer.
        const AudioState reached = pauseFirst ? AudioState::Changing : AudioState::Playing;
        audiotest::waitFor([&] { return rig.renderer.getState() == reached; }, 10.0 * testtime::scale());
        held.hold.letGo();
        producer.join();
        EXPECT_EQ(rig.events.paused, pauseFirst ? 1 : 0);

        for (int p = 0; p < 4; ++p)
            ASSERT_EQ(rig.write(pattern(2048, 10 + p)), KVR::OK);
        if (pauseFirst)
            rig.renderer.setState(AudioState::Playing);
        EXPECT_EQ(rig.renderer.getState(), AudioState::Playing);
        EXPECT_EQ(rig.pull(4 * 2048).size(), 4u * 2048);
        rig.renderer.setState(AudioState::EndOfInput);
        rig.pullToTheEnd();
        EXPECT_EQ(rig.events.paused, pauseFirst ? 2 : 1);
    }
}

} // namespace
