// Spatial-audio configuration box parse and write.
#include "vmf/boxes/SPACConfigBox.h"

namespace {

SPACConfigBox::Position readPosition(BitStream& stream)
{
    SPACConfigBox::Position position;
    // Each position is three 32-bit floats, 12 bytes, which is the 12 that fieldBytes counts per
    // position.
    position.x = stream.readFloat32();
    position.y = stream.readFloat32();
    position.z = stream.readFloat32();
    return position;
}

void writePosition(BitStream& stream, const SPACConfigBox::Position& position)
{
    stream.writeFloat32(position.x);
    stream.writeFloat32(position.y);
    stream.writeFloat32(position.z);
}

} // namespace

SPACConfigBox::SPACConfigBox() : FullBox(fourCC("spaC"), 0, 0) {}

void SPACConfigBox::parseBox(BitStream& stream)
{
    parseFullBoxHeader(stream);
    // The rest of the payload is first copied raw, then the stream is rewound to read the same
    // bytes as fields. mConfigData therefore holds the fields plus any bytes after the last group.
    const uint64_t payloadStart = stream.getPosition();
    mConfigData.clear();
    stream.read8BitsArray(mConfigData, stream.getRemainingBytes());
    stream.setPosition(payloadStart);

    mConfigWord1 = stream.read16Bits();
    // This reserved byte sits between the two words and is discarded; writeBox writes 0 in its
    // place.
    stream.readBits(8);
    mConfigWord2 = stream.read16Bits();
    // Positions are appended one by one: a count larger than the box fails at its first
    // missing byte, after at most 65535 small records.
    const uint16_t positionCount = stream.read16Bits();
    mPositions.clear();
    for (uint32_t i = 0; i < positionCount; ++i) {
        mPositions.push_back(readPosition(stream));
    }
    // Group and point counts are single bytes, so there are at most 255 groups of at most 255
    // points each.
    const uint8_t groupCount = stream.read8Bits();
    mPositionGroups.clear();
    for (uint32_t group = 0; group < groupCount; ++group) {
        const uint8_t pointCount = stream.read8Bits();
        PositionList points;
        for (uint32_t i = 0; i < pointCount; ++i) {
            points.push_back(readPosition(stream));
        }
        mPositionGroups.push_back(points);
    }
}

uint64_t SPACConfigBox::fieldBytes() const
{
    // This is the byte size of the fields exactly as writeBox emits them, not counting the full
    // box header. For example, one position and one group of two points gives 2+1+2+2+12+1 = 20,
    // plus 1+24 = 45.
    uint64_t bytes = 2 + 1 + 2 + 2 + 12 * uint64_t(mPositions.size()) + 1;
    for (const PositionList& group : mPositionGroups) {
        bytes += 1 + 12 * uint64_t(group.size());
    }
    return bytes;
}

void SPACConfigBox::writeBox(BitStream& stream)
{
    writeFullBoxHeader(stream);
    stream.write16Bits(mConfigWord1);
    stream.write8Bits(0);
    stream.write16Bits(mConfigWord2);
    // The counts are narrowed to the widths parseBox reads: 16 bits for positions and 8 bits for
    // groups and points.
    stream.write16Bits(static_cast<uint16_t>(mPositions.size()));
    for (const Position& position : mPositions) {
        writePosition(stream, position);
    }
    stream.write8Bits(static_cast<uint8_t>(mPositionGroups.size()));
    for (const PositionList& group : mPositionGroups) {
        stream.write8Bits(static_cast<uint8_t>(group.size()));
        for (const Position& position : group) {
            writePosition(stream, position);
        }
    }
    // Any part of mConfigData beyond the size of the fields is written after them. This keeps
    // bytes that followed the last group when the box was read.
    const uint64_t fields = fieldBytes();
    if (mConfigData.size() > fields) {
        stream.write8BitsArray(mConfigData, mConfigData.size() - fields, fields);
    }
    updateSize(stream);
}
