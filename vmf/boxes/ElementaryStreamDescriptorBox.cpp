// Elementary stream descriptor parse and write.
#include "vmf/boxes/ElementaryStreamDescriptorBox.h"

#include "vmf/reader/base/Exceptions.h"

namespace {

constexpr uint8_t kEsDescriptorTag = 3;
constexpr uint8_t kDecoderConfigTag = 4;
constexpr uint8_t kDecoderSpecificInfoTag = 5;
constexpr uint8_t kSlConfigTag = 6;
// These are bits of the ES flags byte. Each set bit adds one optional field after the flags, in
// this order.
constexpr uint8_t kStreamDependenceFlag = 0x80;
constexpr uint8_t kUrlFlag = 0x40;
constexpr uint8_t kOcrStreamFlag = 0x20;

// Descriptor size in the expandable form: 7 bits per byte while the top bit is set.
uint32_t readDescriptorSize(BitStream& stream)
{
    uint32_t size = 0;
    uint8_t byte = 0;
    // For example, bytes 0x81 0x48 give (1 << 7) | 0x48 = 200.
    do {
        byte = stream.read8Bits();
        size = (size << 7) | (byte & 0x7Fu);
    } while (byte & 0x80u);
    return size;
}

// The size is always written in the four-byte expandable form, with the continuation bit set on
// the first three bytes, so 28 bits of size fit. For example, 200 is written as 0x80 0x80 0x81
// 0x48, which is why writeBox counts each descriptor header as 5 bytes.
void writeDescriptorHeader(BitStream& stream, uint8_t tag, uint32_t size)
{
    stream.write8Bits(tag);
    stream.write8Bits(static_cast<uint8_t>(0x80u | ((size >> 21) & 0x7Fu)));
    stream.write8Bits(static_cast<uint8_t>(0x80u | ((size >> 14) & 0x7Fu)));
    stream.write8Bits(static_cast<uint8_t>(0x80u | ((size >> 7) & 0x7Fu)));
    stream.write8Bits(static_cast<uint8_t>(size & 0x7Fu));
}

} // namespace

ElementaryStreamDescriptorBox::ElementaryStreamDescriptorBox() : FullBox(fourCC("esds"), 0, 0) {}

bool ElementaryStreamDescriptorBox::getOneParameterSet(VMF::Vector<uint8_t>& bytes) const
{
    // Only a parse that found a descriptor with tag 5 sets this tag, so a default-constructed
    // object reports none.
    if (mDecoderSpecificInfoTag != kDecoderSpecificInfoTag) {
        return false;
    }
    bytes = mDecoderSpecificInfo;
    return true;
}

void ElementaryStreamDescriptorBox::parseBox(BitStream& stream)
{
    parseFullBoxHeader(stream);
    mEsDescriptorTag = stream.read8Bits();
    if (mEsDescriptorTag != kEsDescriptorTag) {
        throw RuntimeError("ElementaryStreamDescritorBox ES_Descriptor.ES_DescrTag not valid");
    }
    mEsDescriptorSize = readDescriptorSize(stream);
    mEsId = stream.read16Bits();
    mEsFlags = stream.read8Bits();
    if (mEsFlags & kStreamDependenceFlag) {
        mDependsOnEsId = stream.read16Bits();
    }
    if (mEsFlags & kUrlFlag) {
        mUrlLength = stream.read8Bits();
        // A zero length reads no URL bytes and leaves mUrl as it was.
        if (mUrlLength != 0) {
            stream.readString(mUrl, mUrlLength);
        }
    }
    if (mEsFlags & kOcrStreamFlag) {
        mOcrEsId = stream.read16Bits();
    }

    mDecoderConfigTag = stream.read8Bits();
    if (mDecoderConfigTag != kDecoderConfigTag) {
        throw RuntimeError("ElementaryStreamDescritorBox DecoderConfigDescriptor.DecoderConfigDescrTag not valid");
    }
    mDecoderConfigSize = readDescriptorSize(stream);
    mObjectTypeIndication = stream.read8Bits();
    // Only the top six bits of this byte are kept; the up-stream flag and the reserved bit are
    // dropped.
    mStreamType = static_cast<uint8_t>((stream.read8Bits() >> 2) & 0x3F);
    mBufferSize = stream.read24Bits();
    mMaxBitrate = stream.read32Bits();
    mAverageBitrate = stream.read32Bits();

    // The decoder specific information is optional. The box may end here, or the next tag may
    // belong to another descriptor; in that case its tag byte is consumed and the rest is left
    // unread.
    if (stream.getRemainingBytes() == 0) {
        return;
    }
    if (stream.read8Bits() != kDecoderSpecificInfoTag) {
        return;
    }
    mDecoderSpecificInfoSize = readDescriptorSize(stream);
    mDecoderSpecificInfoTag = kDecoderSpecificInfoTag;
    // Cleared before reading so that a second parse does not keep old bytes.
    mDecoderSpecificInfo.clear();
    stream.read8BitsArray(mDecoderSpecificInfo, mDecoderSpecificInfoSize);
}

void ElementaryStreamDescriptorBox::writeBox(BitStream& stream)
{
    const bool hasInfo = mDecoderSpecificInfoTag == kDecoderSpecificInfoTag;
    const uint32_t infoSize = static_cast<uint32_t>(mDecoderSpecificInfo.size());
    // The fixed decoder configuration fields take 13 bytes: 1 object type, 1 stream type, 3 buffer
    // size, and 4 each for the two bitrates. A 5-byte header plus the information bytes are added
    // when the information is present.
    const uint32_t decoderConfigSize = 13 + (hasInfo ? 5 + infoSize : 0);
    // The ES size counts ES_ID and flags (3), the decoder configuration header (5) and its body,
    // and the SL configuration header (5) with its single byte. For example, 2 information bytes
    // and no flags give 13 + 7 = 20, and 3 + 5 + 20 + 6 = 34.
    uint32_t esSize = 3 + 5 + decoderConfigSize + 5 + 1;
    esSize += (mEsFlags & kStreamDependenceFlag) ? 2 : 0;
    esSize += (mEsFlags & kUrlFlag) ? 1 + static_cast<uint32_t>(mUrl.size()) : 0;
    esSize += (mEsFlags & kOcrStreamFlag) ? 2 : 0;

    writeFullBoxHeader(stream);
    writeDescriptorHeader(stream, kEsDescriptorTag, esSize);
    stream.write16Bits(mEsId);
    stream.write8Bits(mEsFlags);
    if (mEsFlags & kStreamDependenceFlag) {
        stream.write16Bits(mDependsOnEsId);
    }
    if (mEsFlags & kUrlFlag) {
        stream.write8Bits(static_cast<uint8_t>(mUrl.size()));
        if (!mUrl.empty()) {
            stream.writeString(mUrl);
        }
    }
    if (mEsFlags & kOcrStreamFlag) {
        stream.write16Bits(mOcrEsId);
    }
    writeDescriptorHeader(stream, kDecoderConfigTag, decoderConfigSize);
    stream.write8Bits(mObjectTypeIndication);
    // Up-stream flag 0, reserved bit 1.
    stream.write8Bits(static_cast<uint8_t>((mStreamType << 2) | 1u));
    stream.write24Bits(mBufferSize);
    stream.write32Bits(mMaxBitrate);
    stream.write32Bits(mAverageBitrate);
    if (hasInfo) {
        writeDescriptorHeader(stream, kDecoderSpecificInfoTag, infoSize);
        stream.write8BitsArray(mDecoderSpecificInfo, infoSize);
    }
    // SL configuration: predefined MP4 form.
    writeDescriptorHeader(stream, kSlConfigTag, 1);
    stream.write8Bits(2);
    updateSize(stream);
}
