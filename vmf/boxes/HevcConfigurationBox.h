// HEVC decoder configuration record and its box "hvcC" (sample entry child and item property).
#pragma once

#include "vmf/boxes/DecoderConfigurationBox.h"
#include "vmf/boxes/NalUnitArrays.h"

#include <array>

// Holds the fixed fields of the record that parseConfig reads and writeConfig writes back; the
// getters expose the profile, level and NAL length-size fields.
class HevcDecoderConfigurationRecord : public NalUnitRecord {
public:
    // NAL unit type values of the HEVC video, sequence and picture parameter sets.
    static constexpr uint8_t kVideoParameterSet = 32;
    static constexpr uint8_t kSequenceParameterSet = 33;
    static constexpr uint8_t kPictureParameterSet = 34;

    // Reads the record from the byte position on.
    void parseConfig(BitStream& stream);
    void writeConfig(BitStream& stream) const;

    uint8_t getGeneralProfileIdc() const { return mGeneralProfileIdc; }
    uint8_t getGeneralLevelIdc() const { return mGeneralLevelIdc; }
    // Each NAL unit in a sample is prefixed by a length field of this value plus one bytes.
    uint8_t getLengthSizeMinusOne() const { return mLengthSizeMinusOne; }

private:
    // Defaults to configuration version 1 for records built without parsing.
    uint8_t mConfigurationVersion = 1;
    uint8_t mGeneralProfileSpace = 0;
    uint8_t mGeneralTierFlag = 0;
    uint8_t mGeneralProfileIdc = 0;
    // One flag bit per profile, 32 in all.
    uint32_t mGeneralProfileCompatibilityFlags = 0;
    // The 48 constraint indicator bits, held as six bytes.
    std::array<uint8_t, 6> mGeneralConstraintIndicatorFlags {};
    uint8_t mGeneralLevelIdc = 0;
    uint16_t mMinSpatialSegmentationIdc = 0;
    uint8_t mParallelismType = 0;
    uint16_t mAvgFrameRate = 0;
    uint8_t mConstantFrameRate = 0;
    uint8_t mNumTemporalLayers = 0;
    uint8_t mTemporalIdNested = 0;
    uint8_t mLengthSizeMinusOne = 0;
};

class HevcConfigurationBox : public DecoderConfigurationBox<HevcDecoderConfigurationRecord> {
public:
    // Fixes the box type to "hvcC"; the record handling comes from the base template.
    HevcConfigurationBox() : DecoderConfigurationBox(fourCC("hvcC")) {}
};
