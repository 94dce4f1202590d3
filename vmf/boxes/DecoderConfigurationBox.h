// A box holding one decoder configuration record ("avcC", "hvcC"): the record reads and writes
// everything after the box header.
#pragma once

#include "vmf/boxes/Box.h"

template <class Record>
class DecoderConfigurationBox : public Box {
public:
    const Record& getConfiguration() const { return mConfiguration; }

    void writeBox(BitStream& stream) override
    {
        writeBoxHeader(stream);
        mConfiguration.writeConfig(stream);
        updateSize(stream);
    }
    // A second parse adds its NAL units to those already held.
    void parseBox(BitStream& stream) override
    {
        parseBoxHeader(stream);
        mConfiguration.parseConfig(stream);
    }

protected:
    explicit DecoderConfigurationBox(FourCCInt boxType) : Box(boxType) {}

private:
    Record mConfiguration;
};
