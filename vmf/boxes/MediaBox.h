// Media box "mdia" with the media header "mdhd", the handler "hdlr" and the media information
// "minf" (media-kind header, data information and sample table).
#pragma once

#include "vmf/boxes/DataInformationBox.h"
#include "vmf/boxes/SampleTableBox.h"

// Keeps the media header's times, time scale and duration; the two trailing 16-bit words of the
// box are not stored.
class MediaHeaderBox : public FullBox {
public:
    MediaHeaderBox();
    // Version 1 carries 64-bit times and duration, version 0 32-bit ones.
    uint64_t getCreationTime() const { return mCreationTime; }
    uint64_t getModificationTime() const { return mModificationTime; }
    // Ticks per second in which the duration is counted, as in the ISO base media file format; it
    // stays 0 until parseBox runs.
    uint32_t getTimeScale() const { return mTimeScale; }
    uint64_t getDuration() const { return mDuration; }
    void writeBox(BitStream& stream) override;
    void parseBox(BitStream& stream) override;

private:
    // Held in 64 bits so values of either version fit; all four fields start at 0.
    uint64_t mCreationTime = 0;
    uint64_t mModificationTime = 0;
    uint32_t mTimeScale = 0;
    uint64_t mDuration = 0;
};

class HandlerBox : public FullBox {
public:
    HandlerBox();
    // The movie box's track filter compares this value against codes such as fourCC("vide").
    FourCCInt getHandlerType() const { return mHandlerType; }
    const VMF::String& getName() const { return mName; }
    void writeBox(BitStream& stream) override;
    void parseBox(BitStream& stream) override;

private:
    FourCCInt mHandlerType = 0;
    // Read up to its zero terminator and written back with one.
    VMF::String mName;
};

// Stores no fields of its own; its four 16-bit words are dropped on parse and written as zeros.
class VideoMediaHeaderBox : public FullBox {
public:
    VideoMediaHeaderBox();
    void writeBox(BitStream& stream) override;
    void parseBox(BitStream& stream) override;
};

class SoundMediaHeaderBox : public FullBox {
public:
    SoundMediaHeaderBox();
    int16_t getBalance() const { return mBalance; }
    void writeBox(BitStream& stream) override;
    void parseBox(BitStream& stream) override;

private:
    // Signed, and 0 until an smhd child has been parsed.
    int16_t mBalance = 0;
};

// Carries nothing beyond the full-box header, on both read and write.
class NullMediaHeaderBox : public FullBox {
public:
    NullMediaHeaderBox();
    void writeBox(BitStream& stream) override;
    void parseBox(BitStream& stream) override;
};

// Keeps a member for every possible media-kind header, but writeBox emits only the one named by
// the recorded type.
class MediaInformationBox : public Box {
public:
    MediaInformationBox();
    const SampleTableBox& getSampleTableBox() const { return mSampleTableBox; }
    // The non-const overload lets callers change the sample table before writeBox serialises it.
    SampleTableBox& getSampleTableBox() { return mSampleTableBox; }
    const DataInformationBox& getDataInformationBox() const { return mDataInformationBox; }
    const SoundMediaHeaderBox& getSoundMediaHeaderBox() const { return mSoundMediaHeaderBox; }
    // The media-kind header that was read, e.g. "smhd"; 0 when none.
    FourCCInt getMediaHeaderType() const { return mMediaHeaderType; }

    // Writes the media-kind header that was read ("vmhd" when none), "dinf" and "stbl".
    void writeBox(BitStream& stream) override;
    void parseBox(BitStream& stream) override;

private:
    // parseBox sets this to the type of the last media-kind header it saw; writeBox branches on
    // it.
    FourCCInt mMediaHeaderType = 0;
    VideoMediaHeaderBox mVideoMediaHeaderBox;
    SoundMediaHeaderBox mSoundMediaHeaderBox;
    NullMediaHeaderBox mNullMediaHeaderBox;
    DataInformationBox mDataInformationBox;
    SampleTableBox mSampleTableBox;
};

// Owns its three children by value, so they are created and destroyed with the box.
class MediaBox : public Box {
public:
    MediaBox();
    const MediaHeaderBox& getMediaHeaderBox() const { return mMediaHeaderBox; }
    const HandlerBox& getHandlerBox() const { return mHandlerBox; }
    const MediaInformationBox& getMediaInformationBox() const { return mMediaInformationBox; }
    // The non-const access reaches the sample table through the information box for changes before
    // writing.
    MediaInformationBox& getMediaInformationBox() { return mMediaInformationBox; }
    void writeBox(BitStream& stream) override;
    void parseBox(BitStream& stream) override;

private:
    MediaHeaderBox mMediaHeaderBox;
    HandlerBox mHandlerBox;
    MediaInformationBox mMediaInformationBox;
};
