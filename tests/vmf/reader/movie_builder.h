// Small movies, initialization segments and media segments built byte by byte for the reader
// tests: a few tracks with their sample entries, tables and sample bytes.
#pragma once

#include "tests/vmf/boxes/box_bytes.h"
#include "tests/vmf/boxes/sample_table_fixtures.h"

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;
using EntryWriter = std::function<void(BoxBytes&)>;

inline void visualEntryFields(BoxBytes& b, uint16_t width, uint16_t height)
{
    b.raw({ 0, 0, 0, 0, 0, 0 }).u16(1).u16(0).u16(0).u32(0).u32(0).u32(0).u16(width).u16(height);
    b.u32(0x00480000).u32(0x00480000).u32(0).u16(1).u8(0).raw(Bytes(31, 0)).u16(24).u16(0xFFFF);
}

// "avc1" with an "avcC" of the given parameter sets and NAL unit length size.
inline EntryWriter avc1Entry(std::vector<Bytes> sps = { { 0x67, 0x64, 0x1F } },
    std::vector<Bytes> pps = { { 0x68, 0xEF } }, uint8_t lengthSize = 4, uint16_t width = 640,
    uint16_t height = 320)
{
    return [=](BoxBytes& b) {
        b.open("avc1");
        visualEntryFields(b, width, height);
        b.open("avcC")
            .u8(1)
            .u8(66)
            .u8(0)
            .u8(30)
            .u8(uint8_t(0xFC | (lengthSize - 1)))
            .u8(uint8_t(0xE0 | sps.size()));
        for (const Bytes& set : sps) {
            b.u16(uint16_t(set.size())).raw(set);
        }
        b.u8(uint8_t(pps.size()));
        for (const Bytes& set : pps) {
            b.u16(uint16_t(set.size())).raw(set);
        }
        b.close().close();
    };
}

// "mp4a" with an "esds" holding the decoder specific information (none when empty) and,
// when given, a "chnl" of stream structure 1 with that defined layout and these speakers.
inline EntryWriter mp4aEntry(Bytes specificInfo = { 0x11, 0x90 },
    std::optional<uint8_t> definedLayout = std::nullopt, std::vector<std::array<uint8_t, 3>> speakers = {})
{
    return [=](BoxBytes& b) {
        b.open("mp4a").raw({ 0, 0, 0, 0, 0, 0 }).u16(1).u16(0).u16(0).u32(0);
        b.u16(uint16_t(speakers.empty() ? 2 : speakers.size())).u16(16).u16(0).u16(0).u32(48000u << 16);
        if (definedLayout) {
            b.openFull("chnl", 0, 0).u8(1).u8(*definedLayout);
            if (*definedLayout == 0) {
                for (const auto& speaker : speakers) {
                    b.u8(speaker[0]);
                    if (speaker[0] == 126) {
                        b.u16(speaker[1]).u8(speaker[2]);
                    }
                }
            } else {
                b.u64(0);
            }
            b.close();
        }
        const uint8_t infoSize = uint8_t(specificInfo.empty() ? 0 : specificInfo.size() + 2);
        b.openFull("esds", 0, 0).u8(3).u8(uint8_t(3 + 15 + infoSize)).u16(1).u8(0);
        b.u8(4).u8(uint8_t(13 + infoSize)).u8(0x40).u8(0x15).raw({ 0, 0, 0 }).u32(128000).u32(128000);
        if (!specificInfo.empty()) {
            b.u8(5).u8(uint8_t(specificInfo.size())).raw(specificInfo);
        }
        b.close().close();
    };
}

// "urim" of a URN with a "uriI" holding one box (written by init) when given.
inline EntryWriter urimEntry(const std::string& urn, EntryWriter init = nullptr)
{
    return [=](BoxBytes& b) {
        b.open("urim").raw({ 0, 0, 0, 0, 0, 0 }).u16(1);
        b.openFull("uri ", 0, 0).text(urn).close();
        if (init) {
            b.openFull("uriI", 0, 0);
            init(b);
            b.close();
        }
        b.close();
    };
}

// An entry of a type the box model does not read ("ac-3", "sowt", "gpmd", "tx3g"...), with the
// bytes of an audio entry's fields.
inline EntryWriter unknownEntry(const std::string& type)
{
    return [=](BoxBytes& b) { b.u32(8 + 28).text(type, false).raw(Bytes(28, 0)); };
}

inline EntryWriter vrvcBox(std::vector<uint16_t> types)
{
    return [=](BoxBytes& b) {
        b.openFull("vrvC", 0, 0);
        for (uint16_t type : types) {
            b.u16(type);
        }
        b.close();
    };
}

constexpr char kVideoUrn[] = "urn:kelto:vr:metadata:video:1:0";
constexpr char kSpatialUrn[] = "urn:kelto:vr:metadata:spac:1:0";
constexpr char kOrientationUrn[] = "urn:kelto:vr:metadata:orientation:1:0";

struct TrackSpec {
    uint32_t id = 1;
    std::string handler = "vide";
    uint32_t timeScale = 1000;
    uint16_t alternateGroup = 0;
    uint32_t width = 640u << 16; // 16.16
    uint32_t height = 320u << 16;
    std::vector<EntryWriter> entries = { avc1Entry() };
    std::vector<Bytes> samples;
    Runs durations = {}; // stts runs; empty: every sample lasts 100
    std::optional<std::vector<uint32_t>> syncSamples; // stss numbers, 1-based
    // stsc entries; empty: all samples in one chunk of description 1.
    std::vector<std::array<uint32_t, 3>> chunkMap;
    // Sample counts per chunk when chunkMap is given (chunks follow each other in the file).
    std::vector<uint32_t> chunkSizes;
    std::vector<std::array<int64_t, 3>> edits;
    std::vector<std::pair<std::string, std::vector<uint32_t>>> references;
    Runs sampleGroups; // "roll" sbgp runs when not empty
    std::vector<int32_t> compositionOffsets; // per sample, "ctts" version 1; empty: none
    std::optional<uint64_t> headerDuration; // a version 1 "tkhd" with this duration
    // (count, size) in place of samples: that many samples of one size in one chunk, lasting
    // 100 each unless durations say otherwise. movieFile puts the chunk at the media data's
    // start and gives it no bytes of its own; sparseMovie gives each such track its own bytes.
    std::optional<std::pair<uint32_t, uint32_t>> uniformSamples;
};

// Sample bytes k of a track: tag, index and filler, size bytes in all.
inline Bytes sampleBytes(uint8_t tag, uint32_t index, uint32_t size)
{
    Bytes bytes(size, uint8_t(index));
    if (size > 0) {
        bytes[0] = tag;
    }
    return bytes;
}

inline void writeTrack(BoxBytes& b, const TrackSpec& track, uint64_t dataStart)
{
    b.open("trak");
    if (track.headerDuration) {
        b.openFull("tkhd", 1, 3).u64(0).u64(0).u32(track.id).u32(0).u64(*track.headerDuration);
    } else {
        b.openFull("tkhd", 0, 3).u32(0).u32(0).u32(track.id).u32(0).u32(uint32_t(track.samples.size() * 100));
    }
    b.u32(0).u32(0).u16(0).u16(track.alternateGroup).u16(0).u16(0);
    for (uint32_t value : { 0x10000u, 0u, 0u, 0u, 0x10000u, 0u, 0u, 0u, 0x40000000u }) {
        b.u32(value);
    }
    b.u32(track.width).u32(track.height).close();
    if (!track.references.empty()) {
        b.open("tref");
        for (const auto& [type, ids] : track.references) {
            char name[5] = {};
            std::copy(type.begin(), type.begin() + 4, name);
            b.open(name);
            for (uint32_t id : ids) {
                b.u32(id);
            }
            b.close();
        }
        b.close();
    }
    if (!track.edits.empty()) {
        b.open("edts");
        addElst(b, track.edits);
        b.close();
    }
    b.open("mdia");
    b.openFull("mdhd", 0, 0).u32(0).u32(0).u32(track.timeScale).u32(0).u16(0).u16(0).close();
    b.openFull("hdlr", 0, 0)
        .u32(0)
        .raw(Bytes(track.handler.begin(), track.handler.end()))
        .u32(0)
        .u32(0)
        .u32(0);
    b.text("handler").close();
    b.open("minf");
    if (track.handler == "vide") {
        b.openFull("vmhd", 0, 1).u16(0).u16(0).u16(0).u16(0).close();
    } else if (track.handler == "soun") {
        b.openFull("smhd", 0, 0).u16(0).u16(0).close();
    } else {
        b.openFull("nmhd", 0, 0).close();
    }
    b.open("dinf").openFull("dref", 0, 0).u32(1).openFull("url ", 0, 1).close().close().close();
    b.open("stbl");
    b.openFull("stsd", 0, 0).u32(uint32_t(track.entries.size()));
    for (const EntryWriter& entry : track.entries) {
        entry(b);
    }
    b.close();
    const uint32_t count = uint32_t(track.samples.size());
    if (track.uniformSamples) {
        const auto [uniformCount, size] = *track.uniformSamples;
        addStts(b, track.durations.empty() ? Runs { { uniformCount, 100 } } : track.durations);
        addStsc(b, { { 1, uniformCount, 1 } });
        addStco(b, { uint32_t(dataStart) });
        addStsz(b, size, uniformCount);
    } else {
        addStts(b, track.durations.empty() ? Runs { { count, 100 } } : track.durations);
        std::vector<uint32_t> offsets;
        if (track.chunkMap.empty()) {
            addStsc(b,
                count == 0 ? std::vector<std::array<uint32_t, 3>> {}
                           : std::vector<std::array<uint32_t, 3>> { { 1, count, 1 } });
            if (count != 0) {
                offsets.push_back(uint32_t(dataStart));
            }
        } else {
            addStsc(b, track.chunkMap);
            uint64_t at = dataStart;
            uint32_t sample = 0;
            for (uint32_t inChunk : track.chunkSizes) {
                offsets.push_back(uint32_t(at));
                for (uint32_t k = 0; k < inChunk; ++k) {
                    at += track.samples.at(sample++).size();
                }
            }
        }
        addStco(b, offsets);
        std::vector<uint32_t> sizes;
        for (const Bytes& sample : track.samples) {
            sizes.push_back(uint32_t(sample.size()));
        }
        addStsz(b, 0, count, sizes);
    }
    if (!track.compositionOffsets.empty()) {
        Runs offsets;
        for (int32_t offset : track.compositionOffsets) {
            offsets.emplace_back(1, uint32_t(offset));
        }
        addCtts(b, 1, offsets);
    }
    if (track.syncSamples) {
        addStss(b, *track.syncSamples);
    }
    if (!track.sampleGroups.empty()) {
        addSbgp(b, "roll", track.sampleGroups);
    }
    b.close().close().close().close();
}

// ftyp and moov (with trex records for every track when extends is set) of a movie whose media
// data starts at dataStart and holds every track's samples, track after track; uniform tracks
// take their count x size bytes there only when spread. marker adds the maker's user data.
inline BoxBytes movieHead(const std::vector<TrackSpec>& tracks, uint64_t dataStart, bool extends, bool marker,
    const std::vector<std::string>& brands, bool spreadUniform)
{
    BoxBytes b;
    b.open("ftyp").text("isom", false).u32(512);
    for (const std::string& brand : brands) {
        b.text(brand, false);
    }
    b.close();
    b.open("moov");
    b.openFull("mvhd", 0, 0).u32(0).u32(0).u32(1000).u32(3000).u32(0x10000).u16(0x100).u16(0).u32(0).u32(0);
    for (uint32_t value : { 0x10000u, 0u, 0u, 0u, 0x10000u, 0u, 0u, 0u, 0x40000000u }) {
        b.u32(value);
    }
    b.raw(Bytes(24, 0)).u32(uint32_t(tracks.size() + 1)).close();
    if (extends) {
        b.open("mvex");
        for (const TrackSpec& track : tracks) {
            b.openFull("trex", 0, 0).u32(track.id).u32(1).u32(100).u32(0).u32(0).close();
        }
        b.close();
    }
    uint64_t at = dataStart;
    for (const TrackSpec& track : tracks) {
        writeTrack(b, track, at);
        for (const Bytes& sample : track.samples) {
            at += sample.size();
        }
        if (spreadUniform && track.uniformSamples) {
            at += uint64_t(track.uniformSamples->first) * track.uniformSamples->second;
        }
    }
    if (marker) {
        b.open("udta").open("name").text("KeltoPC").close().close();
    }
    b.close();
    return b;
}

// movieHead and one mdat holding every track's samples.
inline Bytes movieFile(const std::vector<TrackSpec>& tracks, bool extends = false, bool marker = false,
    const std::vector<std::string>& brands = { "isom", "kvr1" })
{
    const uint64_t headerSize = movieHead(tracks, 0, extends, marker, brands, false).bytes().size();
    BoxBytes file = movieHead(tracks, headerSize + 8, extends, marker, brands, false);
    file.open("mdat");
    for (const TrackSpec& track : tracks) {
        for (const Bytes& sample : track.samples) {
            file.raw(sample);
        }
    }
    file.close();
    return file.bytes();
}

// A movie of uniform tracks whose media data is not held: ftyp, moov and the header of an mdat
// (64-bit size) that claims every track's count x size bytes, track after track, to be read
// as zeros (SparseStream). Chunk offsets take 32 bits.
struct SparseMovie {
    Bytes head;
    uint64_t mediaBytes = 0;
};

inline SparseMovie sparseMovie(const std::vector<TrackSpec>& tracks)
{
    const std::vector<std::string> brands = { "isom", "kvr1" };
    SparseMovie movie;
    for (const TrackSpec& track : tracks) {
        movie.mediaBytes += uint64_t(track.uniformSamples->first) * track.uniformSamples->second;
    }
    const uint64_t headerSize = movieHead(tracks, 0, false, false, brands, true).bytes().size();
    BoxBytes head = movieHead(tracks, headerSize + 16, false, false, brands, true);
    head.u32(1).u32(fourCC("mdat")).u64(16 + movie.mediaBytes);
    movie.head = head.bytes();
    return movie;
}

struct RunSpec {
    std::vector<Bytes> samples;
    uint32_t duration = 100;
    std::vector<uint32_t> flags; // per sample; empty: none written (the defaults apply)
    std::vector<int32_t> compositionOffsets; // per sample, version 1; empty: none
    bool dataOffset = true;
    std::optional<int32_t> dataOffsetOverride; // written instead of the true offset
};

struct TrafSpec {
    uint32_t trackId = 1;
    std::optional<uint64_t> decodeTime;
    std::vector<RunSpec> runs;
};

inline RunSpec runOf(std::vector<Bytes> samples, uint32_t duration = 100)
{
    RunSpec run;
    run.samples = std::move(samples);
    run.duration = duration;
    return run;
}

inline TrafSpec trafOf(uint32_t trackId, std::optional<uint64_t> decodeTime, std::vector<RunSpec> runs)
{
    TrafSpec traf;
    traf.trackId = trackId;
    traf.decodeTime = decodeTime;
    traf.runs = std::move(runs);
    return traf;
}

// A moof (default base is the moof) and its mdat, the samples of every run back to back.
inline Bytes movieFragment(uint32_t sequence, const std::vector<TrafSpec>& trafs)
{
    auto build = [&](uint64_t moofSize) {
        BoxBytes b;
        b.open("moof");
        b.openFull("mfhd", 0, 0).u32(sequence).close();
        uint64_t data = moofSize + 8;
        for (const TrafSpec& traf : trafs) {
            b.open("traf");
            b.openFull("tfhd", 0, 0x020000).u32(traf.trackId).close();
            if (traf.decodeTime) {
                b.openFull("tfdt", 1, 0).u64(*traf.decodeTime).close();
            }
            for (const RunSpec& run : traf.runs) {
                const bool flags = !run.flags.empty();
                const bool offsets = !run.compositionOffsets.empty();
                b.openFull("trun", 1,
                    (run.dataOffset ? 0x1 : 0) | 0x100 | 0x200 | (flags ? 0x400 : 0) | (offsets ? 0x800 : 0));
                b.u32(uint32_t(run.samples.size()));
                if (run.dataOffset) {
                    b.u32(uint32_t(run.dataOffsetOverride ? *run.dataOffsetOverride : int32_t(data)));
                }
                for (size_t i = 0; i < run.samples.size(); ++i) {
                    b.u32(run.duration).u32(uint32_t(run.samples[i].size()));
                    if (flags) {
                        b.u32(run.flags[i]);
                    }
                    if (offsets) {
                        b.u32(uint32_t(run.compositionOffsets[i]));
                    }
                    data += run.samples[i].size();
                }
                b.close();
            }
            b.close();
        }
        b.close();
        return b;
    };
    BoxBytes file = build(build(0).bytes().size());
    file.open("mdat");
    for (const TrafSpec& traf : trafs) {
        for (const RunSpec& run : traf.runs) {
            for (const Bytes& sample : run.samples) {
                file.raw(sample);
            }
        }
    }
    file.close();
    return file.bytes();
}

inline Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// n samples of size bytes each, tagged.
inline std::vector<Bytes> samplesOf(uint8_t tag, uint32_t count, uint32_t size = 10)
{
    std::vector<Bytes> samples;
    for (uint32_t i = 0; i < count; ++i) {
        samples.push_back(sampleBytes(tag, i, size));
    }
    return samples;
}
