// Function interface of the AAC LC decoder library: create a handle, initialise it from an
// ADTS stream or an AudioSpecificConfig, decode one frame per call into interleaved 16-bit
// PCM, close. A handle is used by one thread at a time; calls never read past `length`.
#pragma once

#include <cstdint>

enum {
    AAC_DECODER_OK = 0,
    AAC_DECODER_ERROR_ALLOC = -1,
    AAC_DECODER_ERROR_MODE = -2,
    AAC_DECODER_ERROR_HANDLE = -3,
    AAC_DECODER_ERROR_ARGUMENT = -4,
    AAC_DECODER_ERROR_STREAM_INIT = -5,
    AAC_DECODER_ERROR_NOT_INITIALIZED = -6,
    AAC_DECODER_ERROR_DECODE = -7,
    AAC_DECODER_ERROR_CONFIG_INIT = -8,
};

enum {
    AAC_DECODER_MODE_STREAM = 0,  // input is ADTS: every decode call starts at (or before) a header
    AAC_DECODER_MODE_CONFIG = 1,  // init takes an AudioSpecificConfig; decode takes raw access units
};

struct aac_decoder_config {
    int32_t type;        // 0: with a core decoder; 1: a handle without one
    int32_t bufferSize;  // out: 6144, a starting capacity in bytes for queued frames
};

struct aac_decoder_frame_info {
    const int16_t* pcm;            // interleaved PCM, owned by the decoder, valid until the next call
    int32_t samples;               // PCM values of the frame, all channels and blocks together
    int16_t channels;              // set by init, and by decode in stream mode only
    int32_t sampleRate;            // Hz; set like channels
    const uint8_t* dataStream;     // payload of the frame's last data stream element
    int16_t dataStreamLength;      // 0 to 510
    int32_t adtsFrameLength;       // bytes incl. header; -1 after a config-mode init, 0 after its decode
    int32_t frameLength;           // samples per channel of one raw data block; 0 after a failed decode
};

struct aac_decoder_handle;

int32_t aac_decoder_create(aac_decoder_handle** handle, aac_decoder_config* config);
// -5 for ADTS input without a usable header, -8 for a refused AudioSpecificConfig
// (not AAC LC, sampling frequency index 12 to 14, shorter than it declares, 960-sample frames).
int32_t aac_decoder_init(aac_decoder_handle* handle, const uint8_t* data, int32_t length, int32_t mode,
                         aac_decoder_frame_info* info);
// -7 when the frame failed: info then describes a frame of silence of the configured size.
int32_t aac_decoder_decode_stream(aac_decoder_handle* handle, const uint8_t* data, int32_t length,
                                  aac_decoder_frame_info* info);
// Forgets what the last frame left for the next (its overlap, window shape and noise states), so
// that the next frame decodes as a stream's first: for a jump in the input, such as a seek.
int32_t aac_decoder_reset(aac_decoder_handle* handle);
int32_t aac_decoder_close(aac_decoder_handle* handle);  // null is allowed
