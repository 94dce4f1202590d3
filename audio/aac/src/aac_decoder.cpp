// The function interface over the core decoder: handle checks, the two input modes and the
// mapping of core results to interface codes.
#include "aac/aac_decoder.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "decoder.h"

namespace {

// Copied into each handle on creation; validHandle compares all 16 bytes, including the
// terminating NUL.
const char kTag[16] = "AAC Decoder API";
// Reported to the caller as bufferSize and used as the size of each handle's reserved buffer.
constexpr int32_t kBufferSize = 6144;

using DecodeRoutine = int32_t (*)(aac_decoder_handle*, const uint8_t*, int32_t, aac_decoder_frame_info*);

}  // namespace

// Allocated with calloc, so initialised, the payload fields and decode stay zero or null until an
// init call sets them.
struct aac_decoder_handle {
    char tag[16];
    uint8_t initialised;
    int32_t type;
    aac::CDecoder* core;
    _DECODERFRAMEINFO frameInfo;
    // 32 bits: the sync search may pass over almost 32 KB before the header.
    int32_t payloadOffset;
    int32_t payloadLength;
    uint8_t* reserved;
    int32_t reservedSize;
    uint64_t options[3];
    // Set by the last init call's mode, even when that init fails; aac_decoder_decode_stream
    // dispatches through it.
    DecodeRoutine decode;
};

namespace {

bool validHandle(const aac_decoder_handle* h)
{
    return h != nullptr && std::memcmp(h->tag, kTag, sizeof(kTag)) == 0;
}

void KELC_OptionsSetDefaults(uint64_t* options)
{
    options[0] = options[1] = options[2] = 0;
}

// Copies the core's frame record into the caller's; pcm and dataStream point into memory owned by
// the decoder, and the next call reuses it.
int32_t finishDecode(aac_decoder_handle* h, const int16_t* pcm, aac_decoder_frame_info* info)
{
    info->pcm = pcm;
    info->samples = h->frameInfo.samples;
    info->frameLength = h->frameInfo.frameLength;
    info->dataStream = h->frameInfo.dataStreamBytes;
    info->dataStreamLength = static_cast<int16_t>(h->frameInfo.dataStreamLength);
    return h->frameInfo.error != 0 ? AAC_DECODER_ERROR_DECODE : AAC_DECODER_OK;
}

int32_t aac_decoder_decode_adts(aac_decoder_handle* h, const uint8_t* data, int32_t length,
                                aac_decoder_frame_info* info);
int32_t aac_decoder_decode_raw(aac_decoder_handle* h, const uint8_t* data, int32_t length,
                               aac_decoder_frame_info* info);

// Each ADTS decode also runs this function, so every call finds and checks the header of its own
// frame and refreshes info.
int32_t aac_decoder_init_stream(aac_decoder_handle* h, const uint8_t* data, int32_t length,
                                aac_decoder_frame_info* info)
{
    h->decode = aac_decoder_decode_adts;
    if (h->type != 0) {
        return AAC_DECODER_ERROR_MODE;
    }
    // Input shorter than 8 bytes is refused before the core sees it.
    if (data == nullptr || length < 8) {
        return AAC_DECODER_ERROR_ARGUMENT;
    }
    int32_t offset = 0, needed = 0, frameBytes = 0, frameLength = 0, sync = 0;
    uint64_t rate = 0, channels = 0;
    if (h->core->Init(data, static_cast<uint64_t>(length), &offset, &needed, &frameBytes, &rate, &channels,
                      &frameLength, &sync) != 0) {
        return AAC_DECODER_ERROR_STREAM_INIT;
    }
    // The frame must lie inside the input (header start + frame_length <= length) and hold
    // its own header; the payload runs from the offset to the frame's end.
    const int32_t headerStart = h->core->adtsHeaderStart();
    // headerBytes runs from the header start to the payload. Example: header at byte 100, offset
    // 107, frameBytes 300 and length 500 give headerBytes 7; the check 300 <= 400 passes and
    // payloadLength is 293.
    const int32_t headerBytes = offset - headerStart;
    if (frameBytes < headerBytes || frameBytes > length - headerStart) {
        return AAC_DECODER_ERROR_STREAM_INIT;
    }
    h->initialised = 1;
    info->channels = static_cast<int16_t>(channels);
    info->sampleRate = static_cast<int32_t>(rate);
    info->frameLength = frameLength;
    info->adtsFrameLength = frameBytes;
    h->payloadOffset = offset;
    h->payloadLength = frameBytes - headerBytes;
    return AAC_DECODER_OK;
}

int32_t aac_decoder_init_config(aac_decoder_handle* h, const uint8_t* data, int32_t length,
                                aac_decoder_frame_info* info)
{
    // The raw routine is set before the checks, so later decodes use it whatever this init
    // returns.
    h->decode = aac_decoder_decode_raw;
    if (h->type != 0) {
        return AAC_DECODER_ERROR_MODE;
    }
    uint64_t rate = 0, channels = 0;
    int32_t frameLength = 0;
    // A negative length is refused here because the conversion to uint64_t would turn it into a
    // huge size.
    if (length < 0 || h->core->Init(data, static_cast<uint64_t>(length), &rate, &channels, &frameLength) < 0) {
        return AAC_DECODER_ERROR_CONFIG_INIT;
    }
    h->initialised = 1;
    info->channels = static_cast<int16_t>(channels);
    info->sampleRate = static_cast<int32_t>(rate);
    info->frameLength = frameLength;
    info->adtsFrameLength = -1;
    return AAC_DECODER_OK;
}

int32_t aac_decoder_decode_adts(aac_decoder_handle* h, const uint8_t* data, int32_t length,
                                aac_decoder_frame_info* info)
{
    const int32_t init = aac_decoder_init_stream(h, data, length, info);
    if (init != AAC_DECODER_OK) {
        return init;
    }
    // Only the payload of the one frame that was found is passed to the core, so the core never
    // reads past that frame's declared end.
    const int16_t* pcm = h->core->Decode(&h->frameInfo, data + h->payloadOffset,
                                         static_cast<size_t>(h->payloadLength));
    return finishDecode(h, pcm, info);
}

int32_t aac_decoder_decode_raw(aac_decoder_handle* h, const uint8_t* data, int32_t length,
                               aac_decoder_frame_info* info)
{
    // Channels and rate come from the config-mode init; a raw decode leaves them 0.
    const int16_t* pcm = h->core->Decode(&h->frameInfo, data, static_cast<size_t>(length));
    return finishDecode(h, pcm, info);
}

}  // namespace

// On every failure *handle stays null and everything allocated so far is freed.
int32_t aac_decoder_create(aac_decoder_handle** handle, aac_decoder_config* config)
{
    *handle = nullptr;
    if (config == nullptr) {
        return AAC_DECODER_ERROR_ARGUMENT;
    }
    auto* h = static_cast<aac_decoder_handle*>(std::calloc(1, sizeof(aac_decoder_handle)));
    if (h == nullptr) {
        return AAC_DECODER_ERROR_ALLOC;
    }
    std::memcpy(h->tag, kTag, sizeof(kTag));
    // Type 0 owns a core decoder. Type 1 gets a handle without one: init refuses it with the mode
    // error, and reset and close accept it.
    if (config->type == 0) {
        IDecoder* core = nullptr;
        if (AACCD_CreateDecoder(&core) != 0 || core == nullptr) {
            std::free(h);
            return AAC_DECODER_ERROR_ALLOC;
        }
        // AACCD_CreateDecoder always constructs a CDecoder, so this downcast matches the object.
        h->core = static_cast<aac::CDecoder*>(core);
    } else if (config->type != 1) {
        std::free(h);
        return AAC_DECODER_ERROR_MODE;
    }
    KELC_OptionsSetDefaults(h->options);
    h->options[2] = 1;
    h->reserved = static_cast<uint8_t*>(std::calloc(kBufferSize, 1));
    if (h->reserved == nullptr) {
        // core is null for type 1, and AACCD_ReleaseDecoder returns early on null.
        IDecoder* core = h->core;
        AACCD_ReleaseDecoder(&core);
        std::free(h);
        return AAC_DECODER_ERROR_ALLOC;
    }
    h->reservedSize = kBufferSize;
    h->type = config->type;
    config->bufferSize = kBufferSize;
    *handle = h;
    return AAC_DECODER_OK;
}

int32_t aac_decoder_init(aac_decoder_handle* handle, const uint8_t* data, int32_t length, int32_t mode,
                         aac_decoder_frame_info* info)
{
    if (!validHandle(handle)) {
        return AAC_DECODER_ERROR_HANDLE;
    }
    if (info == nullptr) {
        return AAC_DECODER_ERROR_ARGUMENT;
    }
    // info is cleared before the mode is checked, so an unknown mode still leaves it zeroed.
    std::memset(info, 0, sizeof(*info));
    if (mode == AAC_DECODER_MODE_STREAM) {
        return aac_decoder_init_stream(handle, data, length, info);
    }
    if (mode == AAC_DECODER_MODE_CONFIG) {
        return aac_decoder_init_config(handle, data, length, info);
    }
    return AAC_DECODER_ERROR_MODE;
}

int32_t aac_decoder_decode_stream(aac_decoder_handle* handle, const uint8_t* data, int32_t length,
                                  aac_decoder_frame_info* info)
{
    if (!validHandle(handle)) {
        return AAC_DECODER_ERROR_HANDLE;
    }
    if (data == nullptr || length <= 0 || info == nullptr) {
        return AAC_DECODER_ERROR_ARGUMENT;
    }
    // initialised is only ever set, never cleared, so one earlier successful init is enough to
    // pass this check.
    if (!handle->initialised) {
        return AAC_DECODER_ERROR_NOT_INITIALIZED;
    }
    std::memset(info, 0, sizeof(*info));
    // The stored routine runs either ADTS resynchronisation and decode, or a raw decode.
    return handle->decode(handle, data, length, info);
}

int32_t aac_decoder_reset(aac_decoder_handle* handle)
{
    if (!validHandle(handle)) {
        return AAC_DECODER_ERROR_HANDLE;
    }
    // A type 1 handle has no core, so reset changes nothing for it.
    if (handle->core != nullptr) {
        handle->core->Reset();
    }
    return AAC_DECODER_OK;
}

int32_t aac_decoder_close(aac_decoder_handle* handle)
{
    if (handle == nullptr) {
        return AAC_DECODER_OK;
    }
    if (!validHandle(handle)) {
        return AAC_DECODER_ERROR_HANDLE;
    }
    IDecoder* core = handle->core;
    AACCD_ReleaseDecoder(&core);
    std::free(handle->reserved);
    std::memset(handle->tag, 0, sizeof(handle->tag));
    std::free(handle);
    return AAC_DECODER_OK;
}
