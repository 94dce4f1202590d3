// Visual sample entries: the generic entry with its clean aperture "clap", the AVC ("avc1") and
// HEVC ("hvc1", "hev1") entries with their configuration and coding constraints "ccst", and
// the MPEG-4 visual entry "mp4v".
#pragma once

#include "vmf/boxes/AvcConfigurationBox.h"
#include "vmf/boxes/ElementaryStreamDescriptorBox.h"
#include "vmf/boxes/HevcConfigurationBox.h"
#include "vmf/boxes/SampleEntryBox.h"

#include <memory>
#include <utility>

class CleanAperture : public Box {
public:
    // Numerator and denominator as stored; the offset numerators are two's-complement values.
    using Fraction = std::pair<uint32_t, uint32_t>;

    CleanAperture();
    Fraction getWidth() const { return mWidth; }
    Fraction getHeight() const { return mHeight; }
    Fraction getHorizOffset() const { return mHorizOffset; }
    Fraction getVertOffset() const { return mVertOffset; }
    void writeBox(BitStream& stream) override;
    void parseBox(BitStream& stream) override;

private:
    Fraction mWidth {0, 1};
    Fraction mHeight {0, 1};
    Fraction mHorizOffset {0, 1};
    Fraction mVertOffset {0, 1};
};

class CodingConstraintsBox : public FullBox {
public:
    CodingConstraintsBox();
    bool getAllRefPicsIntra() const { return mAllRefPicsIntra; }
    bool getIntraPredUsed() const { return mIntraPredUsed; }
    uint8_t getMaxRefPerPic() const { return mMaxRefPerPic; }
    void writeBox(BitStream& stream) override;
    void parseBox(BitStream& stream) override;

private:
    bool mAllRefPicsIntra = false;
    bool mIntraPredUsed = false;
    uint8_t mMaxRefPerPic = 0;
};

class VisualSampleEntryBox : public SampleEntryBox {
public:
    VisualSampleEntryBox(FourCCInt boxType, const VMF::String& compressorName);

    uint16_t getWidth() const { return mWidth; }
    uint16_t getHeight() const { return mHeight; }
    // The clean aperture when a "clap" stood first among the children, else null.
    std::shared_ptr<const CleanAperture> getClap() const { return mClap; }
    // Null here and for "mp4v"; the AVC and HEVC entries return theirs when a "ccst" was read.
    virtual const CodingConstraintsBox* getCodingConstraintsBox() const { return nullptr; }

    // Writes the clean aperture first among the children when the entry has one.
    void writeBox(BitStream& stream) override;
    // Leaves the stream at the first child that is not a leading "clap". RuntimeError for a
    // compressor name longer than 31 bytes.
    void parseBox(BitStream& stream) override;

private:
    uint16_t mWidth = 0;
    uint16_t mHeight = 0;
    VMF::String mCompressorName;
    std::shared_ptr<CleanAperture> mClap;
};

// The AVC and HEVC entries: a decoder configuration box and optional coding constraints.
template <class ConfigurationBox>
class CodedVisualSampleEntry : public VisualSampleEntryBox {
public:
    const CodingConstraintsBox* getCodingConstraintsBox() const override
    {
        return mHasCodingConstraints ? &mCodingConstraintsBox : nullptr;
    }
    void writeBox(BitStream& stream) override;
    // Other children are skipped with a warning ending in warningEnding.
    void parseBox(BitStream& stream) override;

protected:
    CodedVisualSampleEntry(FourCCInt boxType, const char* compressorName, const char* warningEnding)
        : VisualSampleEntryBox(boxType, compressorName), mWarningEnding(warningEnding)
    {
    }
    ConfigurationBox mConfigurationBox;

private:
    const char* mWarningEnding;
    CodingConstraintsBox mCodingConstraintsBox;
    bool mHasCodingConstraints = false;
};

class AvcSampleEntry : public CodedVisualSampleEntry<AvcConfigurationBox> {
public:
    AvcSampleEntry();
    const AvcConfigurationBox& getAvcConfigurationBox() const { return mConfigurationBox; }
};

// Serves "hvc1" and "hev1"; the type read replaces the constructor's.
class HevcSampleEntry : public CodedVisualSampleEntry<HevcConfigurationBox> {
public:
    HevcSampleEntry();
    const HevcConfigurationBox& getHevcConfigurationBox() const { return mConfigurationBox; }
};

class MP4VisualSampleEntryBox : public VisualSampleEntryBox {
public:
    MP4VisualSampleEntryBox();
    const ElementaryStreamDescriptorBox& getESDBox() const { return mEsdBox; }
    void writeBox(BitStream& stream) override;
    void parseBox(BitStream& stream) override;

private:
    ElementaryStreamDescriptorBox mEsdBox;
};
