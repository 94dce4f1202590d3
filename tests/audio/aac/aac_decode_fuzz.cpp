// Fuzzes aac_decoder_decode_stream in both modes with inputs up to 64 KB, long enough for the
// whole ADTS sync search. Byte 0 picks the mode. Config mode: byte 1 picks a fallback
// AudioSpecificConfig, bytes 2.. hold a 1-byte length and the fuzzed configuration, then access
// units with 2-byte big-endian lengths. Stream mode: the rest is an ADTS stream decoded frame
// by frame.
#include <cstddef>
#include <cstdint>

#include "aac/aac_decoder.h"

namespace {

const uint8_t kFallback[3][2] = {{0x12, 0x08}, {0x11, 0x90}, {0x11, 0xB0}};  // mono 44.1k, stereo 48k, 5.1 48k

void decodeRaw(aac_decoder_handle* h, const uint8_t* data, size_t size)
{
    if (size < 2) {
        return;
    }
    const uint8_t* fallback = kFallback[data[0] % 3];
    size_t ascLength = data[1] % 16;
    data += 2;
    size -= 2;
    if (ascLength > size) {
        ascLength = size;
    }
    aac_decoder_frame_info info{};
    if (aac_decoder_init(h, data, static_cast<int32_t>(ascLength), AAC_DECODER_MODE_CONFIG, &info) != 0) {
        aac_decoder_init(h, fallback, 2, AAC_DECODER_MODE_CONFIG, &info);
    }
    data += ascLength;
    size -= ascLength;
    for (int units = 0; size >= 2 && units < 64; ++units) {
        size_t len = (static_cast<size_t>(data[0]) << 8 | data[1]) & 0xFFF;
        data += 2;
        size -= 2;
        if (len > size) {
            len = size;
        }
        if (len > 0) {
            aac_decoder_decode_stream(h, data, static_cast<int32_t>(len), &info);
        }
        data += len;
        size -= len;
    }
}

void decodeAdts(aac_decoder_handle* h, const uint8_t* data, size_t size)
{
    aac_decoder_frame_info info{};
    if (aac_decoder_init(h, data, static_cast<int32_t>(size), AAC_DECODER_MODE_STREAM, &info) != 0) {
        return;
    }
    for (int frames = 0; size > 0 && frames < 64; ++frames) {
        const int32_t rc = aac_decoder_decode_stream(h, data, static_cast<int32_t>(size), &info);
        size_t advance = rc == AAC_DECODER_OK || rc == AAC_DECODER_ERROR_DECODE ? static_cast<size_t>(info.adtsFrameLength) : 1;
        if (advance == 0 || advance > size) {
            advance = 1;
        }
        data += advance;
        size -= advance;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 65536) {
        return 0;
    }
    aac_decoder_config config{0, 0};
    aac_decoder_handle* h = nullptr;
    if (aac_decoder_create(&h, &config) != 0) {
        return 0;
    }
    if (data[0] & 1) {
        decodeRaw(h, data + 1, size - 1);
    } else {
        decodeAdts(h, data + 1, size - 1);
    }
    aac_decoder_close(h);
    return 0;
}
