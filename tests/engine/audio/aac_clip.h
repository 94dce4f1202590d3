// AAC clips made by ffmpeg for the renderer tests: access units, AudioSpecificConfig and
// ffmpeg's own decode as the reference. Each clip is made once per process.
#pragma once

#include "aac_test_util.h"

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace audiotest {

struct AacClip {
    std::vector<std::vector<uint8_t>> units;
    std::vector<uint8_t> asc;
    std::vector<int16_t> reference; // ffmpeg's decode, interleaved
    int channels = 0;
    int rate = 0;
    bool ok = false;
};

// seconds of an ffmpeg source (a lavfi filter graph) of channels at rate, encoded without noise
// substitution so that decoders agree.
inline const AacClip& aacClipOf(const std::string& source, int channels, int rate, double seconds)
{
    static std::map<std::tuple<std::string, int, int, double>, AacClip> clips;
    AacClip& clip = clips[{ source, channels, rate, seconds }];
    if (clip.ok)
        return clip;
    static aactest::TempDir dir;
    const std::string name = dir.path + "/clip_" + std::to_string(clips.size());
    if (!aactest::encode(source, seconds, "192k", { "-aac_pns", "0" }, name + ".m4a"))
        return clip;
    if (!aactest::readMp4Audio(name + ".m4a", &clip.units, &clip.asc))
        return clip;
    clip.reference = aactest::ffmpegDecode(name + ".m4a", name + ".raw");
    clip.channels = channels;
    clip.rate = rate;
    clip.ok = !clip.reference.empty();
    return clip;
}

// seconds of the AAC tests' tone signal.
inline const AacClip& aacClip(int channels, int rate, double seconds)
{
    return aacClipOf(
        aactest::signalSource(aactest::Signal::Tones, channels, rate, aactest::defaultLayout(channels)),
        channels, rate, seconds);
}

} // namespace audiotest
