// Audio sample entries, sampling rate and channel layout boxes.
#include "vmf/boxes/AudioSampleEntryBox.h"

#include "vmf/reader/base/Exceptions.h"

SamplingRateBox::SamplingRateBox() : FullBox(fourCC("srat"), 0, 0) {}

void SamplingRateBox::parseBox(BitStream& stream)
{
    parseFullBoxHeader(stream);
    // A plain 32-bit integer here, unlike the 16.16 rate in the entry itself.
    mSamplingRate = stream.read32Bits();
}

void SamplingRateBox::writeBox(BitStream& stream)
{
    writeFullBoxHeader(stream);
    stream.write32Bits(mSamplingRate);
    updateSize(stream);
}

ChannelLayoutBox::ChannelLayoutBox() : FullBox(fourCC("chnl"), 0, 0) {}

void ChannelLayoutBox::parseBox(BitStream& stream)
{
    parseFullBoxHeader(stream);
    // Bit 1 selects the channel part and bit 2 the object part; with value 3 both are present,
    // channel part first.
    mStreamStructure = stream.read8Bits();
    mChannelLayout.clear();
    if (mStreamStructure & ChannelStructured) {
        mDefinedLayout = stream.read8Bits();
        // Non-zero names a predefined layout, and only the 64-bit map of omitted channels follows;
        // zero means one record per channel, counted by the channel number given before parsing.
        if (mDefinedLayout != 0) {
            mOmittedChannelsMap = stream.read64Bits();
        } else {
            // Each record takes at least one byte.
            requireEntryBytes(stream, mChannelCount, 1, "ChannelLayoutBox channel count exceeds the box");
            // Reserved only after the byte check above, so an impossible count cannot reserve
            // memory.
            mChannelLayout.reserve(mChannelCount);
            for (uint32_t i = 0; i < mChannelCount; ++i) {
                ChannelLayout layout;
                layout.speakerPosition = stream.read8Bits();
                // Position 126 adds a signed 16-bit azimuth and a signed 8-bit elevation, so that
                // record takes 4 bytes instead of 1.
                if (layout.speakerPosition == kExplicitPosition) {
                    // The casts read the raw bits as two's complement, for example 0xFFA6 becomes
                    // -90.
                    layout.azimuth = static_cast<int16_t>(stream.read16Bits());
                    layout.elevation = static_cast<int8_t>(stream.read8Bits());
                }
                mChannelLayout.push_back(layout);
            }
        }
    }
    if (mStreamStructure & ObjectStructured) {
        // The object count comes after any channel part.
        mObjectCount = stream.read8Bits();
    }
}

void ChannelLayoutBox::writeBox(BitStream& stream)
{
    writeFullBoxHeader(stream);
    stream.write8Bits(mStreamStructure);
    if (mStreamStructure & ChannelStructured) {
        stream.write8Bits(mDefinedLayout);
        if (mDefinedLayout != 0) {
            stream.write64Bits(mOmittedChannelsMap);
        } else {
            // The reader takes the record count from the entry's channel count, not from the box,
            // so a different number of records could not be read back.
            if (mChannelLayout.size() != mChannelCount) {
                throw RuntimeError("ChannelLayoutBox mChannelCount doesn't match mChannelLayout.size()");
            }
            for (const ChannelLayout& layout : mChannelLayout) {
                stream.write8Bits(layout.speakerPosition);
                if (layout.speakerPosition == kExplicitPosition) {
                    // Casting back to the raw bits lets a parsed box write the same bytes it read.
                    stream.write16Bits(static_cast<uint16_t>(layout.azimuth));
                    stream.write8Bits(static_cast<uint8_t>(layout.elevation));
                }
            }
        }
    }
    if (mStreamStructure & ObjectStructured) {
        stream.write8Bits(mObjectCount);
    }
    updateSize(stream);
}

AudioSampleEntryBox::AudioSampleEntryBox(FourCCInt boxType) : SampleEntryBox(boxType) {}

void AudioSampleEntryBox::parseBox(BitStream& stream)
{
    SampleEntryBox::parseBox(stream);
    mEntryVersion = stream.read16Bits();
    if (mEntryVersion > 1) {
        throw RuntimeError("AudioSampleEntryV1Box::parseBox Error: trying to read version other than 0 or 1");
    }
    // The 16-bit and 32-bit fields after the version are read and dropped; writeBox writes zeros
    // in their place.
    stream.read16Bits();
    stream.read32Bits();
    mChannelCount = stream.read16Bits();
    mSampleSize = stream.read16Bits();
    // Two more 16-bit fields are dropped here and written as zero.
    stream.read16Bits();
    stream.read16Bits();
    // The rate is 16.16 fixed point, and shifting right by 16 keeps the integer part, for example
    // 0xAC440000 gives 44100.
    mSampleRate = stream.read32Bits() >> 16;

    bool esdsSeen = false;
    uint64_t esdsStart = 0;
    while (stream.getRemainingBytes() > 0) {
        // Taken before the child's header, so rewinding to it replays the whole esds box.
        const uint64_t childStart = stream.getPosition();
        FourCCInt type = 0;
        BitStream child = stream.readSubBoxBitStream(type);
        // srat counts only in a version 1 entry; in version 0 it is passed over like any other
        // child.
        if (type == fourCC("srat") && mEntryVersion == 1) {
            mHasSamplingRateBox = true;
            mSamplingRateBox.parseBox(child);
        } else if (type == fourCC("chnl")) {
            mHasChannelLayoutBox = true;
            // The listed layout holds no count of its own, so the entry's channel count must be
            // set first.
            mChannelLayoutBox.setChannelNumber(mChannelCount);
            mChannelLayoutBox.parseBox(child);
        } else if (type == fourCC("esds")) {
            esdsSeen = true;
            // A later esds replaces the recorded start, so the last one wins.
            esdsStart = childStart;
        }
    }
    if (esdsSeen) {
        // Rewinding leaves the esds box and the children after it for the mp4a entry; otherwise
        // the stream stays at the end.
        stream.setPosition(esdsStart);
    }
}

void AudioSampleEntryBox::writeBox(BitStream& stream)
{
    SampleEntryBox::writeBox(stream);
    stream.write16Bits(mEntryVersion);
    stream.write16Bits(0);
    stream.write32Bits(0);
    stream.write16Bits(mChannelCount);
    stream.write16Bits(mSampleSize);
    stream.write16Bits(0);
    stream.write16Bits(0);
    // Only the low 16 bits of the rate fit in the integer part, with a zero fraction.
    stream.write32Bits(mSampleRate << 16);
    if (mHasSamplingRateBox) {
        mSamplingRateBox.writeBox(stream);
    }
    if (mHasChannelLayoutBox) {
        mChannelLayoutBox.writeBox(stream);
    }
    updateSize(stream);
}

MP4AudioSampleEntryBox::MP4AudioSampleEntryBox() : AudioSampleEntryBox(fourCC("mp4a")) {}

void MP4AudioSampleEntryBox::parseBox(BitStream& stream)
{
    AudioSampleEntryBox::parseBox(stream);
    // Starts where the base left the stream: at the last esds, or at the end, in which case the
    // loop does nothing.
    while (stream.getRemainingBytes() > 0) {
        FourCCInt type = 0;
        BitStream child = stream.readSubBoxBitStream(type);
        if (type == fourCC("esds")) {
            mEsdBox.parseBox(child);
        }
    }
}

void MP4AudioSampleEntryBox::writeBox(BitStream& stream)
{
    AudioSampleEntryBox::writeBox(stream);
    // esds is always written, after any srat and chnl, even when none was parsed.
    mEsdBox.writeBox(stream);
    updateSize(stream);
}
