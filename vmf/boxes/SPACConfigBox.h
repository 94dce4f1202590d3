// Spatial-audio configuration box "spaC": two configuration words, microphone positions and
// position groups, and the whole payload kept as bytes for the spatial-audio decoder.
#pragma once

#include "vmf/boxes/Box.h"

class SPACConfigBox : public FullBox {
public:
    struct Position {
        float x = 0.0f;
        float y = 0.0f;
        float z = 0.0f;
    };
    using PositionList = VMF::Vector<Position>;

    SPACConfigBox();

    uint16_t getConfigWord1() const { return mConfigWord1; }
    uint16_t getConfigWord2() const { return mConfigWord2; }
    PositionList getPositions() const { return mPositions; }
    VMF::Vector<PositionList> getPositionGroups() const { return mPositionGroups; }
    // Replaces bytes by the payload after the full box header, as read.
    void getConfigData(VMF::Vector<uint8_t>& bytes) const { bytes = mConfigData; }

    // Writes the fields, then any payload bytes that followed the last group when read.
    void writeBox(BitStream& stream) override;
    void parseBox(BitStream& stream) override;

private:
    uint64_t fieldBytes() const;

    uint16_t mConfigWord1 = 0;
    uint16_t mConfigWord2 = 0;
    PositionList mPositions;
    VMF::Vector<PositionList> mPositionGroups;
    VMF::Vector<uint8_t> mConfigData;
};
