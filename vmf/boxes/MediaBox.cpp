// Media, media header, handler and media information boxes.
#include "vmf/boxes/MediaBox.h"

MediaHeaderBox::MediaHeaderBox() : FullBox(fourCC("mdhd"), 0, 0) {}

void MediaHeaderBox::parseBox(BitStream& stream)
{
    parseFullBoxHeader(stream);
    mCreationTime = readVersionedTime(stream);
    mModificationTime = readVersionedTime(stream);
    mTimeScale = stream.read32Bits();
    mDuration = readVersionedTime(stream);
    // The two 16-bit words after the duration are read only to move past them; nothing keeps them,
    // so writing the box back puts zeros there.
    stream.read16Bits();
    stream.read16Bits();
}

void MediaHeaderBox::writeBox(BitStream& stream)
{
    writeFullBoxHeader(stream);
    writeVersionedTime(stream, mCreationTime);
    writeVersionedTime(stream, mModificationTime);
    stream.write32Bits(mTimeScale);
    writeVersionedTime(stream, mDuration);
    // Writes zero for both words that parseBox dropped, so the written layout matches the one
    // parseBox reads.
    stream.write16Bits(0);
    stream.write16Bits(0);
    // Every writer in these files calls updateSize only after its last field, so the recorded size
    // covers the whole body written before it.
    updateSize(stream);
}

HandlerBox::HandlerBox() : FullBox(fourCC("hdlr"), 0, 0) {}

void HandlerBox::parseBox(BitStream& stream)
{
    parseFullBoxHeader(stream);
    // Neither the word before the handler type nor the three words after it are kept; writeBox
    // emits zeros for all four.
    stream.read32Bits();
    mHandlerType = stream.read32Bits();
    for (int i = 0; i < 3; ++i) {
        stream.read32Bits();
    }
    // The name ends at its zero byte. Reading it last means any bytes after the terminator stay
    // unread in the child stream.
    stream.readZeroTerminatedString(mName);
}

void HandlerBox::writeBox(BitStream& stream)
{
    writeFullBoxHeader(stream);
    stream.write32Bits(0);
    stream.write32Bits(mHandlerType);
    for (int i = 0; i < 3; ++i) {
        stream.write32Bits(0);
    }
    stream.writeZeroTerminatedString(mName);
    updateSize(stream);
}

// Unlike the other media-kind headers here, the third constructor argument is 1 rather than 0.
VideoMediaHeaderBox::VideoMediaHeaderBox() : FullBox(fourCC("vmhd"), 0, 1) {}

void VideoMediaHeaderBox::parseBox(BitStream& stream)
{
    parseFullBoxHeader(stream);
    // The four 16-bit fields are read only to skip them. writeBox writes zeros, so whatever values
    // they held are lost on rewrite.
    for (int i = 0; i < 4; ++i) {
        stream.read16Bits();
    }
}

void VideoMediaHeaderBox::writeBox(BitStream& stream)
{
    writeFullBoxHeader(stream);
    for (int i = 0; i < 4; ++i) {
        stream.write16Bits(0);
    }
    updateSize(stream);
}

SoundMediaHeaderBox::SoundMediaHeaderBox() : FullBox(fourCC("smhd"), 0, 0) {}

void SoundMediaHeaderBox::parseBox(BitStream& stream)
{
    parseFullBoxHeader(stream);
    // The raw word is taken as signed: 0xFF00 read here becomes a balance of -256.
    mBalance = static_cast<int16_t>(stream.read16Bits());
    stream.read16Bits();
}

void SoundMediaHeaderBox::writeBox(BitStream& stream)
{
    writeFullBoxHeader(stream);
    stream.write16Bits(static_cast<uint16_t>(mBalance));
    stream.write16Bits(0);
    updateSize(stream);
}

NullMediaHeaderBox::NullMediaHeaderBox() : FullBox(fourCC("nmhd"), 0, 0) {}

void NullMediaHeaderBox::parseBox(BitStream& stream)
{
    parseFullBoxHeader(stream);
}

void NullMediaHeaderBox::writeBox(BitStream& stream)
{
    writeFullBoxHeader(stream);
    updateSize(stream);
}

MediaInformationBox::MediaInformationBox() : Box(fourCC("minf")) {}

void MediaInformationBox::parseBox(BitStream& stream)
{
    parseBoxHeader(stream);
    // Children are handled until the body is used up. Each media-kind header overwrites the
    // recorded type, so if both vmhd and smhd appear, the one read last decides what writeBox
    // emits.
    while (stream.getRemainingBytes() > 0) {
        FourCCInt type = 0;
        BitStream child = stream.readSubBoxBitStream(type);
        if (type == fourCC("vmhd")) {
            mVideoMediaHeaderBox.parseBox(child);
            mMediaHeaderType = type;
        } else if (type == fourCC("smhd")) {
            mSoundMediaHeaderBox.parseBox(child);
            mMediaHeaderType = type;
        } else if (type == fourCC("nmhd")) {
            mNullMediaHeaderBox.parseBox(child);
            mMediaHeaderType = type;
        } else if (type == fourCC("dinf")) {
            mDataInformationBox.parseBox(child);
        } else if (type == fourCC("stbl")) {
            mSampleTableBox.parseBox(child);
        } else {
            logSkippedBox(type, "' inside MediaInformationBox.");
        }
    }
}

void MediaInformationBox::writeBox(BitStream& stream)
{
    writeBoxHeader(stream);
    // Exactly one media-kind header is written. The recorded type picks it, and any other value,
    // including 0 when none was read, falls through to the video header.
    if (mMediaHeaderType == fourCC("smhd")) {
        mSoundMediaHeaderBox.writeBox(stream);
    } else if (mMediaHeaderType == fourCC("nmhd")) {
        mNullMediaHeaderBox.writeBox(stream);
    } else {
        mVideoMediaHeaderBox.writeBox(stream);
    }
    // Data information and the sample table always follow the media-kind header, whatever order
    // they had in the input.
    mDataInformationBox.writeBox(stream);
    mSampleTableBox.writeBox(stream);
    updateSize(stream);
}

MediaBox::MediaBox() : Box(fourCC("mdia")) {}

void MediaBox::parseBox(BitStream& stream)
{
    parseBoxHeader(stream);
    // A repeated mdhd, hdlr or minf is parsed again into the same member rather than being kept as
    // a separate box.
    while (stream.getRemainingBytes() > 0) {
        FourCCInt type = 0;
        BitStream child = stream.readSubBoxBitStream(type);
        if (type == fourCC("mdhd")) {
            mMediaHeaderBox.parseBox(child);
        } else if (type == fourCC("hdlr")) {
            mHandlerBox.parseBox(child);
        } else if (type == fourCC("minf")) {
            mMediaInformationBox.parseBox(child);
        } else {
            logSkippedBox(type, "' inside MediaBox.");
        }
    }
}

void MediaBox::writeBox(BitStream& stream)
{
    writeBoxHeader(stream);
    // The three children are written in a fixed order (header, handler, information), independent
    // of the order they were read in.
    mMediaHeaderBox.writeBox(stream);
    mHandlerBox.writeBox(stream);
    mMediaInformationBox.writeBox(stream);
    updateSize(stream);
}
