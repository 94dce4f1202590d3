// VR video metadata configuration box "vrvC": the list of 16-bit metadata package types a
// timed-metadata track carries. The values' meaning belongs to the player engine.
#pragma once

#include "vmf/boxes/Box.h"

class VRVideoMetadataConfigBox : public FullBox {
public:
    VRVideoMetadataConfigBox();
    VMF::Vector<uint16_t> getMetadataTypes() const { return mMetadataTypes; }
    void writeBox(BitStream& stream) override;
    // Reads 16-bit values while two bytes remain; a last odd byte stays unread.
    void parseBox(BitStream& stream) override;

private:
    VMF::Vector<uint16_t> mMetadataTypes;
};
