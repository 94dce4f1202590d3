// Pool of media packets with a filled side and an empty side, implemented by every media stream.
// An audio packet reaches the timed-metadata packets that belong to it through this interface.
#pragma once

namespace KVR {

class VMFMediaPacket;

class VMFMediaPacketQueue {
public:
    virtual bool hasFilledPackets() = 0;
    // Removes and returns the oldest filled packet; null when there is none.
    virtual VMFMediaPacket* getNextFilledPacket() = 0;
    // The oldest filled packet without removing it; null when there is none.
    virtual VMFMediaPacket* peekNextFilledPacket() = 0;
    // Removes the packet peekNextFilledPacket answers; false on an empty side.
    virtual bool popFirstFilledPacket() = 0;
    virtual void storeFilledPacket(VMFMediaPacket* packet) = 0;
    // An empty packet to fill; null when none can be made.
    virtual VMFMediaPacket* getNextEmptyPacket() = 0;
    // Gives a packet back as empty (its data size becomes 0).
    virtual void returnEmptyPacket(VMFMediaPacket* packet) = 0;
    // Moves every filled packet to the empty side.
    virtual void resetPackets() = 0;

protected:
    // Streams own their queues; nobody deletes through this interface.
    ~VMFMediaPacketQueue() = default;
};

} // namespace KVR
