// Sample entry base parse and write.
#include "vmf/boxes/SampleEntryBox.h"

SampleEntryBox::SampleEntryBox(FourCCInt boxType) : Box(boxType) {}

void SampleEntryBox::parseBox(BitStream& stream)
{
    parseBoxHeader(stream);
    // The six reserved bytes are read and discarded. writeBox always writes zeros in their place,
    // so their stored values do not survive a rewrite.
    for (int i = 0; i < 6; ++i) {
        stream.read8Bits();
    }
    mDataReferenceIndex = stream.read16Bits();
}

void SampleEntryBox::writeBox(BitStream& stream)
{
    writeBoxHeader(stream);
    for (int i = 0; i < 6; ++i) {
        stream.write8Bits(0);
    }
    stream.write16Bits(mDataReferenceIndex);
    updateSize(stream);
}
