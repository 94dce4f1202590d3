// AVC decoder configuration record and its box "avcC" (sample entry child and item property).
#pragma once

#include "vmf/boxes/DecoderConfigurationBox.h"
#include "vmf/boxes/NalUnitArrays.h"

class AvcDecoderConfigurationRecord : public NalUnitRecord {
public:
    static constexpr uint8_t kSequenceParameterSet = 7;
    static constexpr uint8_t kPictureParameterSet = 8;
    static constexpr uint8_t kSequenceParameterSetExtension = 13;

    // Reads the record from the byte position to the end of the stream.
    void parseConfig(BitStream& stream);
    void writeConfig(BitStream& stream) const;

    uint8_t getConfigurationVersion() const { return mConfigurationVersion; }
    uint8_t getProfileIndication() const { return mProfileIndication; }
    uint8_t getProfileCompatibility() const { return mProfileCompatibility; }
    uint8_t getLevelIndication() const { return mLevelIndication; }
    uint8_t getLengthSizeMinusOne() const { return mLengthSizeMinusOne; }

private:
    // Profiles whose record carries chroma format, bit depths and SPS extensions.
    bool hasExtensionFields() const;

    uint8_t mConfigurationVersion = 1;
    uint8_t mProfileIndication = 66;
    uint8_t mProfileCompatibility = 128;
    uint8_t mLevelIndication = 30;
    uint8_t mLengthSizeMinusOne = 3;
};

class AvcConfigurationBox : public DecoderConfigurationBox<AvcDecoderConfigurationRecord> {
public:
    AvcConfigurationBox() : DecoderConfigurationBox(fourCC("avcC")) {}
};
