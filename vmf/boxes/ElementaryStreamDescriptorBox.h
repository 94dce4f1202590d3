// Elementary stream descriptor box "esds": the ES, decoder configuration and decoder specific
// information descriptors of an MPEG-4 audio or visual entry.
#pragma once

#include "vmf/boxes/Box.h"

class ElementaryStreamDescriptorBox : public FullBox {
public:
    ElementaryStreamDescriptorBox();

    // Replaces bytes by the decoder specific information and returns true; false (bytes
    // untouched) when the box had none.
    bool getOneParameterSet(VMF::Vector<uint8_t>& bytes) const;
    uint8_t getObjectTypeIndication() const { return mObjectTypeIndication; }
    uint8_t getStreamType() const { return mStreamType; }

    // Writes every descriptor with four-byte sizes and a predefined SL configuration
    // descriptor, the form muxers commonly use.
    void writeBox(BitStream& stream) override;
    // RuntimeError when the first two descriptor tags are not 3 and 4.
    void parseBox(BitStream& stream) override;

private:
    uint8_t mEsDescriptorTag = 3;
    uint32_t mEsDescriptorSize = 0;
    uint16_t mEsId = 0;
    uint8_t mEsFlags = 0;
    uint16_t mDependsOnEsId = 0;
    uint8_t mUrlLength = 0;
    VMF::String mUrl;
    uint16_t mOcrEsId = 0;
    uint8_t mDecoderConfigTag = 4;
    uint32_t mDecoderConfigSize = 0;
    uint8_t mObjectTypeIndication = 0;
    uint8_t mStreamType = 0;
    uint32_t mBufferSize = 0;
    uint32_t mMaxBitrate = 0;
    uint32_t mAverageBitrate = 0;
    uint8_t mDecoderSpecificInfoTag = 0;
    uint32_t mDecoderSpecificInfoSize = 0;
    VMF::Vector<uint8_t> mDecoderSpecificInfo;
};
