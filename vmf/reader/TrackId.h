// Splitting and forming the public track ids of the reader.
#pragma once

#include "vmf/reader/VMFErrorCodes.h"

#include <cstdint>

namespace VMF {

inline uint32_t initSegmentIdOf(uint32_t publicTrackId)
{
    return publicTrackId >> 16;
}

inline uint32_t localTrackIdOf(uint32_t publicTrackId)
{
    return publicTrackId & 0xFFFF;
}

// A track's own id of 65536 or more cannot be represented: FileReaderException code 2.
inline uint32_t makePublicTrackId(uint32_t initSegmentId, uint32_t ownTrackId)
{
    if (ownTrackId >= 65536) {
        throw FileReaderException(FILE_HEADER_ERROR);
    }
    return (initSegmentId << 16) | ownTrackId;
}

} // namespace VMF
