// Where the sound written since a load or a seek begins, and the clock's time for it: rows of the
// packet times that ffmpeg's files and cuts give the provider, and times no file should hold.
#include "SoundStart.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace {

struct Packet {
    int64_t timeUs;
    int64_t durationUs;
};

struct Row {
    const char* name;
    std::vector<Packet> written;
    int64_t pictureUs;
    int64_t clockUs;
};

TEST(SoundStart, ClockRows)
{
    const std::vector<Row> rows = {
        { "no sound leaves the clock at the picture", {}, 66000, 66000 },
        { "an edit list's priming frame shows at the edit's start beside the first frame it shows",
            { { 0, 21000 }, { 0, 21000 }, { 21000, 21000 }, { 42000, 21000 } }, 0, -21000 },
        { "without an edit list the first frame is stretched to the first picture",
            { { 0, 66000 }, { 66000, 21000 }, { 88000, 21000 } }, 66000, 45000 },
        { "a cut keeps frames from before its start, all shown at 0",
            { { 0, 21000 }, { 0, 21000 }, { 0, 21000 }, { 0, 21000 }, { 5000, 21000 } }, 0, -79000 },
        { "sound cut between key frames begins before the first picture",
            { { 12000, 21000 }, { 33000, 21000 } }, 33000, 12000 },
        { "after a seek the sound starts at the frame after the landing",
            { { 2018000, 23000 }, { 2041000, 23000 } }, 2000000, 2018000 },
        { "sound that begins a frame after the picture or later leaves the clock there",
            { { 500000, 21000 }, { 521000, 21000 } }, 0, 0 },
        { "one frame alone begins at its time", { { 12000, 21000 } }, 33000, 12000 },
        { "frames past the limit that share one time begin at it",
            std::vector<Packet>(size_t(KVR::SoundStart::MaxLeadingPackets + 1), Packet { 7000, 21000 }),
            33000, 7000 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        KVR::SoundStart sound;
        sound.written(1000, 1000); // from an earlier place
        sound.reset();
        for (const Packet& packet : row.written)
            sound.written(packet.timeUs, packet.durationUs);
        EXPECT_EQ(sound.clockBaseUs(row.pictureUs), row.clockUs);
    }
}

// Times no file should hold: nothing overflows (the sanitizers watch), and the order of the sound
// and the picture holds.
TEST(SoundStart, TimesFromTheFileStayInRange)
{
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    KVR::SoundStart sound;
    sound.written(kMax, kMax);
    sound.written(-kMax, kMax);
    EXPECT_LT(sound.clockBaseUs(0), 0);
    EXPECT_EQ(sound.clockBaseUs(-kMax), -kMax);
    sound.reset();
    sound.written(kMax, -kMax);
    sound.written(kMax, kMax);
    EXPECT_EQ(sound.clockBaseUs(-kMax), -kMax);
    EXPECT_LT(sound.clockBaseUs(kMax), kMax);
}

} // namespace
