// Spatial-audio test streams: AAC transport channels made by ffmpeg from independent pink noise
// (one noise per microphone of a transmitting array), the SPAC configuration payload with the
// array's directions in our decoder's channel order, and packets that carry a frame's metadata
// samples in their metadata queue, as the media pipeline hands them over.
#pragma once

#include "aac_test_util.h"
#include "audio_test_util.h"

#include "support/spac_payload.h"

#include <kvr/VMFMediaPacket.h>
#include <kvr/VMFMediaPacketQueue.h>

#include <cmath>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace audiotest {

// Filled metadata packets in order; returned ones are kept on the empty side.
class MetaQueue : public KVR::VMFMediaPacketQueue {
public:
    ~MetaQueue() = default;
    void add(const std::vector<uint8_t>& bytes)
    {
        owned.push_back(packetOf(bytes));
        filled.push_back(owned.back().get());
    }
    bool hasFilledPackets() override { return !filled.empty(); }
    KVR::VMFMediaPacket* getNextFilledPacket() override
    {
        if (filled.empty())
            return nullptr;
        KVR::VMFMediaPacket* p = filled.front();
        filled.pop_front();
        return p;
    }
    KVR::VMFMediaPacket* peekNextFilledPacket() override { return filled.empty() ? nullptr : filled.front(); }
    bool popFirstFilledPacket() override { return getNextFilledPacket() != nullptr; }
    void storeFilledPacket(KVR::VMFMediaPacket* packet) override { filled.push_back(packet); }
    KVR::VMFMediaPacket* getNextEmptyPacket() override { return nullptr; }
    void returnEmptyPacket(KVR::VMFMediaPacket* packet) override { empty.push_back(packet); }
    void resetPackets() override { filled.clear(); }

    std::vector<std::unique_ptr<KVR::VMFMediaPacket>> owned;
    std::deque<KVR::VMFMediaPacket*> filled;
    std::vector<KVR::VMFMediaPacket*> empty;
};

// One access unit with its metadata samples.
struct SpatialPacket {
    SpatialPacket(const std::vector<uint8_t>& unit, const std::vector<std::vector<uint8_t>>& metadata)
    {
        for (const auto& m : metadata)
            queue.add(m);
        packet = std::make_unique<KVR::VMFMediaPacket>(unit.size(), &queue);
        if (!unit.empty())
            std::memcpy(packet->getData(), unit.data(), unit.size());
        packet->setDataSize(unit.size());
    }
    MetaQueue queue;
    std::unique_ptr<KVR::VMFMediaPacket> packet;
};

struct SpatialClip {
    std::vector<std::vector<uint8_t>> units;
    std::vector<uint8_t> asc;
    std::vector<int> inputOfChannel; // the ffmpeg input each decoded channel carries
    int channels = 0;
    bool ok = false;
};

inline const char* spatialLayout(int channels)
{
    return channels == 8 ? "octagonal" : channels == 4 ? "4.0" : "stereo";
}

// One source per input joined into the layout: pink noise with its own seed, or a tone of
// 300 + 100·i Hz.
inline std::string joinedSource(int channels, bool tones)
{
    std::string graph, labels;
    for (int i = 0; i < channels; ++i) {
        const std::string label = "[a" + std::to_string(i) + "]";
        graph += tones
            ? "sine=frequency=" + std::to_string(300 + 100 * i) + ":sample_rate=48000" + label + ";"
            : "anoisesrc=color=pink:amplitude=0.25:sample_rate=48000:seed=" + std::to_string(7 + i) + label
                + ";";
        labels += label;
    }
    return graph + labels + "join=inputs=" + std::to_string(channels)
        + ":channel_layout=" + spatialLayout(channels) + "[out0]";
}

// The decoded channel order of the layout: each channel's strongest tone names its input.
inline std::vector<int> decodedOrder(int channels, const std::string& dir)
{
    const std::string file = dir + "/tones_" + std::to_string(channels) + ".m4a";
    std::vector<std::vector<uint8_t>> units;
    std::vector<uint8_t> asc;
    if (!aactest::encode(joinedSource(channels, true), 0.5, "512k", { "-aac_pns", "0" }, file)
        || !aactest::readMp4Audio(file, &units, &asc))
        return {};
    const aactest::Decoded decoded = aactest::decodeRaw(units, asc);
    if (decoded.channels != channels)
        return {};
    std::vector<int> order;
    const size_t frames = decoded.pcm.size() / size_t(channels);
    for (int c = 0; c < channels; ++c) {
        int best = -1;
        double bestPower = 0;
        for (int i = 0; i < channels; ++i) {
            double re = 0, im = 0;
            const double w = 2 * M_PI * (300 + 100 * i) / 48000.0;
            for (size_t n = 0; n < frames; ++n) {
                re += decoded.pcm[n * size_t(channels) + size_t(c)] * std::cos(w * double(n));
                im += decoded.pcm[n * size_t(channels) + size_t(c)] * std::sin(w * double(n));
            }
            if (re * re + im * im > bestPower) {
                bestPower = re * re + im * im;
                best = i;
            }
        }
        order.push_back(best);
    }
    return order;
}

// seconds of independent pink noise per channel (8: octagonal, 4: 4.0, 2: stereo), at 96 kbit/s
// per channel without noise substitution.
inline const SpatialClip& spatialClip(int channels, double seconds)
{
    static std::map<std::pair<int, double>, SpatialClip> clips;
    SpatialClip& clip = clips[{ channels, seconds }];
    if (clip.ok)
        return clip;
    static aactest::TempDir dir;
    const std::string file
        = dir.path + "/noise_" + std::to_string(channels) + "_" + std::to_string(clips.size()) + ".m4a";
    const std::string rate = std::to_string(96 * channels) + "k";
    if (!aactest::encode(joinedSource(channels, false), seconds, rate.c_str(), { "-aac_pns", "0" }, file)
        || !aactest::readMp4Audio(file, &clip.units, &clip.asc))
        return clip;
    clip.inputOfChannel = decodedOrder(channels, dir.path);
    clip.channels = channels;
    clip.ok = int(clip.inputOfChannel.size()) == channels;
    return clip;
}

// The configuration payload: the array's microphone of input i on the channel that carries it.
inline std::vector<uint8_t> spatialConfig(const SpatialClip& clip, int blockLength)
{
    const std::vector<vexotest::SpacChannel> array = vexotest::spacArray(clip.channels);
    std::vector<vexotest::SpacChannel> ordered;
    for (int input : clip.inputOfChannel)
        ordered.push_back(array[size_t(input)]);
    return vexotest::spacConfigPayload(blockLength, 1, vexotest::spacBands(), { ordered });
}

} // namespace audiotest
