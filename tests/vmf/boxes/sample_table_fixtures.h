// Children of a sample table written into a BoxBytes, for the sample table and presentation
// time tests.
#pragma once

#include "box_bytes.h"

#include <array>
#include <utility>
#include <vector>

using Runs = std::vector<std::pair<uint32_t, uint32_t>>;

inline void addStts(BoxBytes& b, const Runs& entries)
{
    // Each run is a sample count and a sample delta, after the entry count.
    b.openFull("stts", 0, 0).u32(uint32_t(entries.size()));
    for (const auto& [count, delta] : entries) {
        b.u32(count).u32(delta);
    }
    b.close();
}

inline void addCtts(BoxBytes& b, uint8_t version, const Runs& entries)
{
    // Version 1 lets offsets such as uint32_t(-512) be read as signed.
    b.openFull("ctts", version, 0).u32(uint32_t(entries.size()));
    for (const auto& [count, offset] : entries) {
        b.u32(count).u32(offset);
    }
    b.close();
}

// Constant size when sizes is empty.
inline void addStsz(BoxBytes& b, uint32_t constantSize, uint32_t count, const std::vector<uint32_t>& sizes = {})
{
    // count is written as given, independent of sizes.size(), so callers listing sizes keep the
    // two equal.
    b.openFull("stsz", 0, 0).u32(constantSize).u32(count);
    for (uint32_t size : sizes) {
        b.u32(size);
    }
    b.close();
}

inline void addStsc(BoxBytes& b, const std::vector<std::array<uint32_t, 3>>& entries)
{
    b.openFull("stsc", 0, 0).u32(uint32_t(entries.size()));
    for (const auto& entry : entries) {
        // Each entry is first chunk, samples per chunk and description index.
        b.u32(entry[0]).u32(entry[1]).u32(entry[2]);
    }
    b.close();
}

inline void addStco(BoxBytes& b, const std::vector<uint32_t>& offsets)
{
    b.openFull("stco", 0, 0).u32(uint32_t(offsets.size()));
    for (uint32_t offset : offsets) {
        b.u32(offset);
    }
    b.close();
}

inline void addStss(BoxBytes& b, const std::vector<uint32_t>& numbers)
{
    b.openFull("stss", 0, 0).u32(uint32_t(numbers.size()));
    for (uint32_t number : numbers) {
        b.u32(number);
    }
    b.close();
}

inline void addSbgp(BoxBytes& b, const char (&groupingType)[5], const Runs& entries)
{
    // Version 0 has no grouping type parameter: each run is a sample count then a group
    // description index.
    b.openFull("sbgp", 0, 0).u32(fourCC(groupingType)).u32(uint32_t(entries.size()));
    for (const auto& [count, index] : entries) {
        b.u32(count).u32(index);
    }
    b.close();
}

// Edit list entries (segment duration, media time, rate integer), version 0.
inline void addElst(BoxBytes& b, const std::vector<std::array<int64_t, 3>>& entries, uint8_t version = 0)
{
    b.openFull("elst", version, 0).u32(uint32_t(entries.size()));
    for (const auto& entry : entries) {
        if (version == 1) {
            // Version 1 writes 64-bit duration and media time. Version 0 casts to 32 bits, so a
            // media time of -1 becomes 0xFFFFFFFF.
            b.u64(uint64_t(entry[0])).u64(uint64_t(entry[1]));
        } else {
            b.u32(uint32_t(entry[0])).u32(uint32_t(entry[1]));
        }
        // The rate fraction is always written as 0.
        b.u16(uint16_t(entry[2])).u16(0);
    }
    b.close();
}

// A sample table of count samples of 100 bytes, one per chunk, each lasting delta.
inline void addSimpleTable(BoxBytes& b, uint32_t count, uint32_t delta)
{
    b.open("stbl");
    addStts(b, {{count, delta}});
    addStsz(b, 100, count);
    addStsc(b, {{1, 1, 1}});
    std::vector<uint32_t> offsets;
    for (uint32_t i = 0; i < count; ++i) {
        // For count 3 the offsets are 1000, 1100 and 1200. Each 100-byte sample starts right where
        // the previous one ends, one per chunk.
        offsets.push_back(1000 + 100 * i);
    }
    addStco(b, offsets);
    b.close();
}
