// Stream configuration and transport: AudioSpecificConfig, ADTS header search and parsing,
// ADIF header and program config elements.
#pragma once

#include <cstdint>

#include "bitstream.h"

namespace aac {

extern const int sample_rates[12];
// The sampling frequency mapping of ISO/IEC 14496-3 (rate in Hz to index 0 to 11).
int rateToIndex(int64_t rate);

struct PROGRAMCONFIG {
    int elementInstanceTag;
    int objectType;
    int samplingFrequencyIndex;
    int numFront, numSide, numBack, numLfe, numAssocData, numValidCc;
    int monoMixdownPresent, monoMixdownElement;
    int stereoMixdownPresent, stereoMixdownElement;
    int matrixMixdownIdxPresent, pseudoSurroundEnable, matrixMixdownIdx;
    int frontIsCpe[16], frontTagSelect[16];
    int sideIsCpe[16], sideTagSelect[16];
    int backIsCpe[16], backTagSelect[16];
    int lfeTagSelect[16];
    int assocDataTagSelect[16];
    int ccIsIndSw[16], ccTagSelect[16];
    int channels;  // as the element counts them: coupling elements count 2
    int commentFieldBytes;
    uint8_t comment[256];
};

struct MP4AUDIOCONFIG {
    int16_t profile;                 // audio object type - 1, or the PCE's object type
    int16_t samplingFrequencyIndex;  // the index the decoder uses
    PROGRAMCONFIG pce;
    int32_t audioObjectTypeLess1;
    uint8_t samplingFrequencyIndexRead;
    int32_t samplingFrequency;
    uint8_t channelConfiguration;
    int32_t frameLengthFlag;
    int32_t dependsOnCoreCoder;
    int16_t coreCoderDelay;
    int32_t extensionObjectTypeLess1;
    int16_t syncExtensionType;
    int32_t extensionSamplingFrequency;
    uint8_t extensionSamplingFrequencyIndex;
    uint8_t sbrPresent;
    int16_t channels;
};

struct MP2TRANSPORT {
    int16_t blockCrc;
    int32_t rawDataBlockPosition[3];
    int16_t headerCrc;
    int16_t syncLength;
    int16_t syncWord;
    int16_t syncMask;
    int32_t headerStored;
    int32_t oldSyntax;
    int16_t fixedHeaderBits;
    int16_t headerBytes;
    int32_t fixedHeader;
    int32_t reference;
    int32_t variableHeader;
    int32_t state;
    int16_t carryBits;
    int32_t partial;
    int32_t partialRegister;
    int32_t partialCount;
    int32_t needed;
    int32_t syncPosition;  // bit position in the input of the last sync word found
};

struct ADIFHEADER {
    int copyrightIdPresent;
    char copyrightId[10];
    int originalCopy;
    int home;
    int bitstreamType;
    int bitrate;
    int numProgramConfigElements;
    int adifBufferFullness;
    PROGRAMCONFIG pce;
};

// The channels a program config element lays out: front, side and back elements (2 for a
// pair) and LFE elements; coupling elements produce no output channel.
int programConfigOutputChannels(const PROGRAMCONFIG& pce);

// 1 when the configuration describes AAC LC (possibly inside SBR signalling) and holds every
// bit it declares, else 0.
int ReadMP4AudioConfig(const uint8_t* data, int length, MP4AUDIOCONFIG* config);

void mp2InitTransport(MP2TRANSPORT* t);
void mp2SetOldSyntax(MP2TRANSPORT* t);
int mp2IsOldMPEG4ADTS(const MP2TRANSPORT* t);
// Forgets a search or header left unfinished by the previous call (the function interface
// never resumes one: each call passes input that starts afresh).
void mp2RestartSearch(MP2TRANSPORT* t);
// 0 header found (frameLength, bitsUsed through the header and its CRC fields), 1 no sync
// word, 2 more input needed (t->needed bytes).
int mp2SyncTransport(MP2TRANSPORT* t, const uint8_t* data, int length, int16_t* frameLength, uint32_t* bitsUsed);

// Field accessors of the stored fixed header (new-syntax layout after the sync word).
int adtsProfile(const MP2TRANSPORT* t);
int adtsSamplingFrequencyIndex(const MP2TRANSPORT* t);
int adtsChannelConfiguration(const MP2TRANSPORT* t);
int adtsProtectionAbsent(const MP2TRANSPORT* t);
int adtsRawDataBlocks(const MP2TRANSPORT* t);  // number_of_raw_data_blocks_in_frame
int adtsFrameLength(const MP2TRANSPORT* t);
int adtsHeaderBytes(const MP2TRANSPORT* t);  // as GetADTSAACPayloadLength counts them

void kel_get_adif_header(ADIFHEADER* header, CBitstream& bs, int syntaxFlag);
int program_config_element(PROGRAMCONFIG* pce, CBitstream& bs);

}  // namespace aac
