// Audio sample entries (versions 0 and 1) with the sampling rate box "srat" and the channel
// layout box "chnl", and the MPEG-4 audio entry "mp4a" with its "esds".
#pragma once

#include "vmf/boxes/ElementaryStreamDescriptorBox.h"
#include "vmf/boxes/SampleEntryBox.h"

class SamplingRateBox : public FullBox {
public:
    SamplingRateBox();
    uint32_t getSamplingRate() const { return mSamplingRate; }
    void writeBox(BitStream& stream) override;
    void parseBox(BitStream& stream) override;

private:
    uint32_t mSamplingRate = 0;
};

class ChannelLayoutBox : public FullBox {
public:
    enum StreamStructure : uint8_t { ChannelStructured = 1, ObjectStructured = 2 };
    // A speaker position of 126 carries an explicit azimuth and elevation.
    static constexpr uint8_t kExplicitPosition = 126;

    struct ChannelLayout {
        uint8_t speakerPosition = 0;
        int16_t azimuth = 0;
        int8_t elevation = 0;
    };

    ChannelLayoutBox();

    // Number of speaker records a listed layout holds; set from the audio entry before parsing.
    void setChannelNumber(uint16_t count) { mChannelCount = count; }
    uint16_t getChannelNumber() const { return mChannelCount; }
    uint8_t getStreamStructure() const { return mStreamStructure; }
    uint8_t getDefinedLayout() const { return mDefinedLayout; }
    uint64_t getOmittedChannelsMap() const { return mOmittedChannelsMap; }
    uint8_t getObjectCount() const { return mObjectCount; }
    VMF::Vector<ChannelLayout> getChannelLayouts() const { return mChannelLayout; }

    // RuntimeError when a listed layout holds another number of records than the channel number.
    void writeBox(BitStream& stream) override;
    // RuntimeError when a listed layout's channel number cannot fit in the box.
    void parseBox(BitStream& stream) override;

private:
    uint8_t mStreamStructure = 0;
    uint8_t mDefinedLayout = 0;
    uint64_t mOmittedChannelsMap = 0;
    uint8_t mObjectCount = 0;
    uint16_t mChannelCount = 0;
    VMF::Vector<ChannelLayout> mChannelLayout;
};

class AudioSampleEntryBox : public SampleEntryBox {
public:
    explicit AudioSampleEntryBox(FourCCInt boxType);

    uint16_t getChannelCount() const { return mChannelCount; }
    uint16_t getSampleSize() const { return mSampleSize; }
    // Integer part of the 16.16 rate.
    uint32_t getSampleRate() const { return mSampleRate; }
    bool hasChannelLayoutBox() const { return mHasChannelLayoutBox; }
    const ChannelLayoutBox& getChannelLayoutBox() const { return mChannelLayoutBox; }
    bool hasSamplingRateBox() const { return mHasSamplingRateBox; }
    const SamplingRateBox& getSamplingRateBox() const { return mSamplingRateBox; }

    void writeBox(BitStream& stream) override;
    // Leaves the stream at the last "esds" child when there is one, so that the "mp4a" entry
    // reads it; otherwise at the end. RuntimeError for an entry version above 1.
    void parseBox(BitStream& stream) override;

private:
    uint16_t mEntryVersion = 0;
    uint16_t mChannelCount = 0;
    uint16_t mSampleSize = 0;
    uint32_t mSampleRate = 0;
    bool mHasChannelLayoutBox = false;
    bool mHasSamplingRateBox = false;
    ChannelLayoutBox mChannelLayoutBox;
    SamplingRateBox mSamplingRateBox;
};

class MP4AudioSampleEntryBox : public AudioSampleEntryBox {
public:
    MP4AudioSampleEntryBox();

    const ElementaryStreamDescriptorBox& getESDBox() const { return mEsdBox; }

    void writeBox(BitStream& stream) override;
    void parseBox(BitStream& stream) override;

private:
    ElementaryStreamDescriptorBox mEsdBox;
};
