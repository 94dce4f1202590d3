// The ".meta" debug trace group the spatial processors share: per metadata entry (input channel
// or band) its azimuth and elevation before and after the listener rotation.
#pragma once

#include <cstdint>

class FIO_TRACE;
struct SpatialMetaData;

namespace vrprocessor {

constexpr char kMetaTraceType = 'm';
constexpr uint32_t kMetaTraceRate = 94; // frames per second at 48 kHz and 512 samples

// Registers ".azi.wav", ".ele.wav", ".rotatedAzi.wav" and ".rotatedEle.wav" for `entries` entries.
void addDirectionTraces(FIO_TRACE* trace, SpatialMetaData* metadata, int entries);

} // namespace vrprocessor
