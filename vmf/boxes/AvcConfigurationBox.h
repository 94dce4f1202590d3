// AVC decoder configuration record and its box "avcC" (sample entry child and item property).
#pragma once

#include "vmf/boxes/Box.h"
#include "vmf/boxes/NalUnitArrays.h"

class AvcDecoderConfigurationRecord {
public:
    static constexpr uint8_t kSequenceParameterSet = 7;
    static constexpr uint8_t kPictureParameterSet = 8;
    static constexpr uint8_t kSequenceParameterSetExtension = 13;

    // Reads the record from the byte position to the end of the stream.
    void parseConfig(BitStream& stream);
    void writeConfig(BitStream& stream) const;

    // Appends 00 00 00 01 and the first NAL unit of the type; nothing when the record has none.
    void getOneParameterSet(VMF::Vector<uint8_t>& bytes, uint8_t nalUnitType) const;
    void addNalUnit(const VMF::Vector<uint8_t>& nalUnit, uint8_t nalUnitType, uint8_t arrayCompleteness);

    uint8_t getConfigurationVersion() const { return mConfigurationVersion; }
    uint8_t getProfileIndication() const { return mProfileIndication; }
    uint8_t getProfileCompatibility() const { return mProfileCompatibility; }
    uint8_t getLevelIndication() const { return mLevelIndication; }
    uint8_t getLengthSizeMinusOne() const { return mLengthSizeMinusOne; }
    uint8_t getChromaFormat() const { return mChromaFormat; }
    uint8_t getBitDepthLumaMinus8() const { return mBitDepthLumaMinus8; }
    uint8_t getBitDepthChromaMinus8() const { return mBitDepthChromaMinus8; }
    const NalUnitArrays& getNalUnitArrays() const { return mArrays; }

private:
    // Profiles whose record carries chroma format, bit depths and SPS extensions.
    bool hasExtensionFields() const;

    uint8_t mConfigurationVersion = 1;
    uint8_t mProfileIndication = 66;
    uint8_t mProfileCompatibility = 128;
    uint8_t mLevelIndication = 30;
    uint8_t mLengthSizeMinusOne = 3;
    uint8_t mChromaFormat = 0;
    uint8_t mBitDepthLumaMinus8 = 0;
    uint8_t mBitDepthChromaMinus8 = 0;
    NalUnitArrays mArrays;
};

class AvcConfigurationBox : public Box {
public:
    AvcConfigurationBox();
    const AvcDecoderConfigurationRecord& getConfiguration() const { return mConfiguration; }
    void writeBox(BitStream& stream) override;
    // A second parse adds its NAL units to those already held.
    void parseBox(BitStream& stream) override;

private:
    AvcDecoderConfigurationRecord mConfiguration;
};
