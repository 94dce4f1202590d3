// OpenAL Soft reads its configuration once per process, so the first test that opens a device
// fixes the output for the whole process: the null driver, no driver at all, or the wave driver
// recording into a WAV file at a given rate. ctest runs every test in a process of its own; a
// test run in the same process as one that chose another output skips.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace openaltest {

enum class Output { Null, Missing, Wave };

// True when this process plays to output (at rate, for Wave); wavPath receives the WAV file that
// every device opened in this process writes (truncated at each opening).
bool useOutput(Output output, int rate = 48000, std::string* wavPath = nullptr);

struct Wav {
    int channels = 0;
    int rate = 0;
    std::vector<float> samples; // interleaved
    size_t frames() const { return channels ? samples.size() / size_t(channels) : 0; }
};
// Reads the float WAV the wave driver writes; empty on failure.
Wav readWav(const std::string& path);
// Channel c of w as 16-bit samples (the driver writes sample / 32768).
std::vector<int16_t> channelAsInt16(const Wav& w, int c);
std::vector<int16_t> asInt16(const Wav& w);

} // namespace openaltest
