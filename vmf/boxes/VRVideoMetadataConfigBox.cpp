// VR video metadata configuration box parse and write.
#include "vmf/boxes/VRVideoMetadataConfigBox.h"

VRVideoMetadataConfigBox::VRVideoMetadataConfigBox() : FullBox(fourCC("vrvC"), 0, 0) {}

void VRVideoMetadataConfigBox::parseBox(BitStream& stream)
{
    parseFullBoxHeader(stream);
    mMetadataTypes.clear();
    // Clearing first keeps a second parse from appending to the list of an earlier one.
    mMetadataTypes.reserve(stream.getRemainingBytes() / 2);
    // Reserve one slot per two remaining bytes, the most the loop can read; with 7 bytes left, 3
    // values are read and 1 byte stays.
    while (stream.getRemainingBytes() >= 2) {
        mMetadataTypes.push_back(stream.read16Bits());
    }
}

void VRVideoMetadataConfigBox::writeBox(BitStream& stream)
{
    writeFullBoxHeader(stream);
    for (uint16_t type : mMetadataTypes) {
        stream.write16Bits(type);
    }
    updateSize(stream);
}
