// Common part of every sample description entry: six reserved bytes and the data reference index.
#pragma once

#include "vmf/boxes/Box.h"

class SampleEntryBox : public Box {
public:
    explicit SampleEntryBox(FourCCInt boxType);

    uint16_t getDataReferenceIndex() const { return mDataReferenceIndex; }

    // Derived entries call these first and then read or write their own fields.
    void writeBox(BitStream& stream) override;
    void parseBox(BitStream& stream) override;

private:
    uint16_t mDataReferenceIndex = 0;
};
