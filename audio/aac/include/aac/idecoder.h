// The AAC core decoder interface behind the function interface: frame info and
// configuration records, and the abstract decoder created by AACCD_CreateDecoder.
#pragma once

#include <cstddef>
#include <cstdint>

struct _DECODERFRAMEINFO {
    int32_t bytes;       // input bytes consumed; 0 after a failed decode
    int32_t samples;     // PCM values of the frame
    int32_t channels;
    int32_t sampleRate;  // Hz
    int32_t error;       // frame error code, 0 when the frame decoded
    int32_t reserved;
    int32_t frameLength;  // 1024 after a successful decode
    uint8_t dataStreamBytes[512];
    int32_t dataStreamLength;
};

struct _DECODERCONF {
    int32_t reserved0;
    int32_t factor1;  // fixed at 1
    int32_t factor2;  // fixed at 1
    int16_t profile;  // 0 Main, 1 LC, 2 SSR, 3 LTP
    uint64_t sampleRate;
    int32_t outputFormat;  // 1: interleaved 16-bit integers
    int32_t reserved1;
};

class IDecoder {
public:
    virtual ~IDecoder() = default;
    virtual const char* GetErrorMessage(int32_t code) = 0;
    virtual int32_t Open() = 0;
    virtual _DECODERCONF* GetCurrentConfiguration() = 0;
    virtual int32_t SetConfiguration(const _DECODERCONF* conf) = 0;
    virtual void Close() = 0;
    // Decodes one frame of at most `length` bytes; returns the PCM buffer (silence on error).
    virtual int16_t* Decode(_DECODERFRAMEINFO* info, const uint8_t* data, size_t length) = 0;
    virtual void Reset() = 0;
    // Stream initialisation (ADTS or ADIF); 0 on success.
    virtual int32_t Init(const uint8_t* data, uint64_t length, int32_t* offset, int32_t* needed,
                         int32_t* frameBytes, uint64_t* sampleRate, uint64_t* channels, int32_t* frameLength,
                         int32_t* syncResult) = 0;
    virtual int32_t SeekSync(const uint8_t* data, uint64_t length, int32_t* offset, int32_t* needed,
                             int32_t* frameBytes) = 0;
    virtual int32_t GetNumFrameBytes(_DECODERFRAMEINFO* info, const uint8_t* data, size_t length) = 0;
    virtual int32_t GetFrameLength() = 0;
    virtual int32_t GetNumPayloads() = 0;
    // AudioSpecificConfig initialisation; 0 on success, -1 when refused.
    virtual int32_t Init(const uint8_t* config, uint64_t length, uint64_t* sampleRate, uint64_t* channels,
                         int32_t* frameLength) = 0;
    virtual int32_t IsSeekable() = 0;
    virtual void SetOldSyntax() = 0;
    virtual int32_t GetStreamType() = 0;  // 0 ADIF, 1 ADTS, 2 other
    virtual int32_t GetADTSSyntaxDefinition() = 0;
    virtual int32_t GetADTSAACPayloadLength() = 0;
    virtual int32_t CountFrameBytes(_DECODERFRAMEINFO* info, const uint8_t* data, size_t length) = 0;
};

// 0 and *decoder set, or -1 when it could not be created.
extern "C" int32_t AACCD_CreateDecoder(IDecoder** decoder);
// Closes and destroys *decoder (null allowed); the caller's pointer is left as it was.
extern "C" int32_t AACCD_ReleaseDecoder(IDecoder** decoder);
