// Spatial-audio (SPAC) payloads for tests: a writer of the configuration and sample payloads with
// the codes they carry, and the transmitting arrays the tests use. Tests only.
#pragma once

#include <dsp/band_tables.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace vexotest {

struct SpacChannel {
    float azimuth = 0, elevation = 0, distance = 1; // radians
};

struct SpacBand {
    float upperHz = 0, ambientGain = 1, directGain = 1;
};

struct SpacEntry {
    float azimuth = 0, elevation = 0, ratio = 1; // radians, direct-to-total
};

class PayloadWriter {
public:
    void u8(unsigned v) { bytes.push_back(uint8_t(v)); }
    void u16(unsigned v)
    {
        u8(v >> 8);
        u8(v);
    }
    void f32(float v)
    {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        u16(bits >> 16);
        u16(bits & 0xFFFF);
    }
    std::vector<uint8_t> bytes;
};

// The 32 bands of the parametric renderers: each ends half a bin above its last bin of a 1024-point
// FFT at 48 kHz; equaliser gains 1.
inline std::vector<SpacBand> spacBands()
{
    std::vector<SpacBand> bands;
    for (int k = 0; k < kSpatialBands; ++k)
        bands.push_back({ (float(kSpatialBandLimits[k]) + 0.5f) * 48000.0f / 1024.0f, 1.0f, 1.0f });
    return bands;
}

// Transmitting arrays by channel count: the cube's corners, a tetrahedron, two ears.
inline std::vector<SpacChannel> spacArray(int channels)
{
    const float d = float(M_PI) / 180.0f, up = 35.26439f * d;
    if (channels == 8)
        return { { 45 * d, up }, { -45 * d, up }, { 135 * d, up }, { -135 * d, up }, { 45 * d, -up },
            { -45 * d, -up }, { 135 * d, -up }, { -135 * d, -up } };
    if (channels == 4)
        return { { 45 * d, up }, { -45 * d, -up }, { 135 * d, -up }, { -135 * d, up } };
    if (channels == 2)
        return { { 90 * d, 0 }, { -90 * d, 0 } };
    return std::vector<SpacChannel>(size_t(channels > 0 ? channels : 0));
}

// frame size (16), reserved (8), time slots (16), band count (16), band triples, group count (8),
// per group its channel count (8) and channel triples.
inline std::vector<uint8_t> spacConfigPayload(int frameSize, int timeSlots,
    const std::vector<SpacBand>& bands, const std::vector<std::vector<SpacChannel>>& groups)
{
    PayloadWriter w;
    w.u16(unsigned(frameSize));
    w.u8(0);
    w.u16(unsigned(timeSlots));
    w.u16(unsigned(bands.size()));
    for (const SpacBand& b : bands) {
        w.f32(b.upperHz);
        w.f32(b.ambientGain);
        w.f32(b.directGain);
    }
    w.u8(unsigned(groups.size()));
    for (const auto& g : groups) {
        w.u8(unsigned(g.size()));
        for (const SpacChannel& c : g) {
            w.f32(c.azimuth);
            w.f32(c.elevation);
            w.f32(c.distance);
        }
    }
    return w.bytes;
}

inline std::vector<uint8_t> spacConfigPayload(int frameSize, int channels, int timeSlots = 1)
{
    return spacConfigPayload(frameSize, timeSlots, spacBands(), { spacArray(channels) });
}

// Codes as the sample payload carries them: azimuth 9 bits of π/256, elevation 7 bits of
// (π/2)/63, ratio 8 bits of 1/255 (rounded, limited to their ranges).
inline uint32_t spacEntryBits(const SpacEntry& e)
{
    const auto code = [](double v, int lo, int hi) {
        const long c = std::lround(v);
        return int(c < lo ? lo : (c > hi ? hi : c));
    };
    const int az = code(e.azimuth / M_PI * 256, -256, 255);
    const int el = code(e.elevation / (M_PI / 2) * 63, -64, 63);
    const int ratio = code(e.ratio * 255, 0, 255);
    return (uint32_t(az) & 0x1FF) << 15 | (uint32_t(el) & 0x7F) << 8 | uint32_t(ratio);
}

// One sample payload: per time slot, per band, a 24-bit entry.
inline std::vector<uint8_t> spacSamplePayload(const std::vector<std::vector<SpacEntry>>& slots)
{
    PayloadWriter w;
    for (const auto& slot : slots)
        for (const SpacEntry& e : slot) {
            const uint32_t bits = spacEntryBits(e);
            w.u8(bits >> 16);
            w.u8(bits >> 8);
            w.u8(bits);
        }
    return w.bytes;
}

// The same entry in every band of `slots` time slots.
inline std::vector<uint8_t> spacSamplePayload(const SpacEntry& e, int slots = 1)
{
    return spacSamplePayload(
        std::vector<std::vector<SpacEntry>>(size_t(slots), std::vector<SpacEntry>(kSpatialBands, e)));
}

} // namespace vexotest
