// Helpers of the tests that decode AAC: test signals encoded by ffmpeg, running the peer
// decoders, splitting ADTS, reading MP4 access units, decoding with our library, aligning and
// comparing PCM.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace aactest {

// Most-significant-bit-first writer for hand-built bitstreams.
class BitWriter {
public:
    void put(uint32_t value, int bits)
    {
        for (int i = bits - 1; i >= 0; --i) {
            if (m_bits % 8 == 0) {
                bytes.push_back(0);
            }
            if ((value >> i) & 1u) {
                bytes.back() = static_cast<uint8_t>(bytes.back() | (0x80u >> (m_bits % 8)));
            }
            ++m_bits;
        }
    }
    void align()
    {
        while (m_bits % 8 != 0) {
            put(0, 1);
        }
    }
    size_t bits() const { return m_bits; }
    std::vector<uint8_t> bytes;

private:
    size_t m_bits = 0;
};

// An ADTS header (no CRC) for a payload of `payloadBytes`: AAC LC, the given index and
// channel configuration, `blocks` raw data blocks.
std::vector<uint8_t> adtsHeader(int sfIndex, int channelConfig, size_t payloadBytes, int blocks = 1);

// Test signals as ffmpeg lavfi sources: a distinct tone per channel (so channels can be told
// apart) with a faint wobbling high tone and noise that exercise many codebooks, or clicks,
// silence, a full-scale sine or strong noise.
enum class Signal { Tones, Clicks, Silence, FullScaleSine, Noise };
// ffmpeg's usual layout name for a channel count ("mono", "stereo", "4.0", "5.1", "7.1").
const char* defaultLayout(int channels);
std::string signalSource(Signal signal, int channels, int rate, const char* layout);
// Encodes seconds of source with ffmpeg's AAC encoder at bitrate ("128k"); the container follows
// out's extension (.aac ADTS, .m4a MP4).
bool encode(const std::string& source, double seconds, const char* bitrate, const std::vector<std::string>& options,
            const std::string& out);
// ffmpeg's decode of in as interleaved 16-bit PCM (through the file out); empty on failure.
std::vector<int16_t> ffmpegDecode(const std::string& in, const std::string& out);

// Runs argv[0] (searched in PATH) with the arguments, no shell; true when it exits with 0.
bool run(const std::vector<std::string>& argv);
std::vector<uint8_t> readFile(const std::string& path);
std::vector<int16_t> readPcm(const std::string& path);
// A fresh directory under the system's temporary folder, removed by the destructor.
struct TempDir {
    TempDir();
    ~TempDir();
    std::string path;
};

// The frames of an ADTS stream (each with its header), by their frame_length fields.
std::vector<std::vector<uint8_t>> splitAdts(const std::vector<uint8_t>& stream);

// The audio access units and the AudioSpecificConfig of an MP4 file (through libavformat).
bool readMp4Audio(const std::string& path, std::vector<std::vector<uint8_t>>* units, std::vector<uint8_t>* asc);

struct Decoded {
    std::vector<int16_t> pcm;  // interleaved
    int channels = 0;
    int sampleRate = 0;
    int failedFrames = 0;
};
// Decodes ADTS frames one call each (stream mode) or access units after a config-mode init.
Decoded decodeAdts(const std::vector<std::vector<uint8_t>>& frames);
Decoded decodeRaw(const std::vector<std::vector<uint8_t>>& units, const std::vector<uint8_t>& asc);

struct Comparison {
    bool ok = false;         // alignment and channel map found
    int offset = 0;          // peer sample index = ours + offset
    std::vector<int> map;    // peer channel of each of our channels
    int maxDiff = 0;
    double snrDb = 0;        // 999 when the reference is silent and matched exactly
    double worstBandDb = 0;  // largest per-band energy difference (dB)
    size_t frames = 0;       // compared sample frames
};
// Aligns `peer` to `ours` (same channel count), maps channels by least difference, and
// measures sample differences and per-band energies over the overlap.
Comparison compare(const std::vector<int16_t>& ours, const std::vector<int16_t>& peer, int channels,
                   int sampleRate);

}  // namespace aactest
