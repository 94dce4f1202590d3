// The AAC LC core decoder: stream initialisation and the frame driver that runs the syntax,
// spectral tools and filter bank over each raw data block.
#pragma once

#include <memory>
#include <vector>

#include "aac/idecoder.h"
#include "bitstream.h"
#include "filterbank.h"
#include "pcm_output.h"
#include "ics.h"
#include "spectral_tools.h"
#include "transport.h"

namespace aac {

constexpr int kMaxSlots = 64;
constexpr int kMaxChannelElements = 24;
constexpr int kMaxFrameChannels = 32;

class CDecoder final : public IDecoder {
public:
    CDecoder();
    ~CDecoder() override;

    const char* GetErrorMessage(int32_t code) override;
    int32_t Open() override;
    _DECODERCONF* GetCurrentConfiguration() override;
    int32_t SetConfiguration(const _DECODERCONF* conf) override;
    void Close() override;
    int16_t* Decode(_DECODERFRAMEINFO* info, const uint8_t* data, size_t length) override;
    void Reset() override;
    int32_t Init(const uint8_t* data, uint64_t length, int32_t* offset, int32_t* needed, int32_t* frameBytes,
                 uint64_t* sampleRate, uint64_t* channels, int32_t* frameLength, int32_t* syncResult) override;
    int32_t SeekSync(const uint8_t* data, uint64_t length, int32_t* offset, int32_t* needed,
                     int32_t* frameBytes) override;
    int32_t GetNumFrameBytes(_DECODERFRAMEINFO* info, const uint8_t* data, size_t length) override;
    int32_t GetFrameLength() override;
    int32_t GetNumPayloads() override;
    int32_t Init(const uint8_t* config, uint64_t length, uint64_t* sampleRate, uint64_t* channels,
                 int32_t* frameLength) override;
    int32_t IsSeekable() override;
    void SetOldSyntax() override;
    int32_t GetStreamType() override;
    int32_t GetADTSSyntaxDefinition() override;
    int32_t GetADTSAACPayloadLength() override;
    int32_t CountFrameBytes(_DECODERFRAMEINFO* info, const uint8_t* data, size_t length) override;

    // Byte of the input where the last ADTS header found by Init starts.
    int32_t adtsHeaderStart() const { return m_transport.syncPosition / 8; }

private:
    struct Slot {
        int prevWindowShape = 0;
        std::unique_ptr<float[]> overlap;  // 1024, zeroed at first use
        std::unique_ptr<float[]> time;     // 1024
        std::unique_ptr<float[]> spec;     // 1024
    };

    void useConfiguredRate(uint64_t* sampleRate);
    void ensureSlot(int slot);
    int parseBlock(int* channels, bool decodeSpectra, _DECODERFRAMEINFO* info);
    int readChannelElement(int id, int* channels);
    void runTools(int numElements);
    int data_stream_element(_DECODERFRAMEINFO* info);
    int fill_element();
    int extension_payload(int count);
    void ensurePcm(size_t samples, int blocks);
    bool readLayoutFromFirstBlock(const uint8_t* payload, size_t length);
    void outputOrder(const float** time);

    CBitstream m_bs;
    int m_adts = 0;
    int m_adif = 0;
    int m_sfIndex = 4;
    int m_profile = 1;
    int m_channels = 2;
    int m_frameLengthFlag = 0;
    int m_blocksPerFrame = 1;
    int m_adtsSyntaxDefinition = 1;
    int m_adifSyntax = 1;
    MP2TRANSPORT m_transport{};
    MP4AUDIOCONFIG m_asc{};
    ADIFHEADER m_adifHeader{};
    Slot m_slots[kMaxSlots];
    std::vector<int16_t> m_pcm;
    int m_pcmBlocks = 1;
    DRCINFO m_drc{};
    const FILTERBANKINFO& m_filterBank;  // process-wide constant tables
    int64_t m_noiseSeed = 0;
    int64_t m_bandStates[kMaxBands] = {};
    const SpectralTables& m_tables;
    _DECODERCONF m_conf{};
    ChannelElement m_elements[kMaxChannelElements];
    int m_numElements = 0;
    int16_t m_quant[2][1024];
    PROGRAMCONFIG m_scratchPce{};
    // The program config element that lays out a stream of channel configuration 0 (from the
    // AudioSpecificConfig, or from the first raw data block of an ADTS stream).
    PROGRAMCONFIG m_layout{};
    bool m_hasLayout = false;
};

}  // namespace aac
