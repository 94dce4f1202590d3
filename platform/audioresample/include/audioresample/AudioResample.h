// Our sample-rate conversion layer on Debian (libswresample): a converter made for one channel count
// and one pair of rates takes interleaved 16-bit frames in blocks of any length and gives the frames
// they make at the other rate, keeping the filter's history from block to block.
#pragma once

#include <cstdint>

namespace audioresample {

enum Status : int32_t {
    Ok = 0,
    BadParameter = -1, // a null converter or buffer, or a count or rate out of range
    OutOfMemory = -2,
    Failed = -3, // the library refused the conversion
};

constexpr int MaxChannels = 32;
constexpr int MinRate = 1000; // Hz
constexpr int MaxRate = 384000;

struct Converter;

// *converter is null on failure.
Status createConverter(int channels, int inputRate, int outputRate, Converter** converter);
// Accepts null.
void destroyConverter(Converter* converter);

// The most frames the next convert can give for inputFrames more input frames (what the converter
// holds included); a negative Status for bad arguments.
int maxOutputFrames(const Converter* converter, int inputFrames);

// Converts inputFrames frames of in and writes at most outputCapacity frames to out; returns the
// frames written, or a negative Status. Output beyond outputCapacity is kept for the next call.
int convert(Converter* converter, const int16_t* in, int inputFrames, int16_t* out, int outputCapacity);
// The end of the input: writes what the converter still holds (its filter's tail) and starts over.
int drain(Converter* converter, int16_t* out, int outputCapacity);
// Drops what the converter holds; the next input starts a new stream.
void reset(Converter* converter);

} // namespace audioresample
