// ffprobe's view of a file, for comparing the reader with it: per track the time base, the
// decoder configuration bytes (extradata) and every packet in decoding order.
#pragma once

#include "tests/vmf/boxes/ffprobe.h"

#include <openssl/evp.h>

#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

// One packet as ffprobe lists it. pts is in the stream's time base and is 0 when hasPts is false
// (ffprobe gave "N/A" or nothing). pos is 0 for "N/A", and key and discard come from 'K' and 'D'
// in the flags.
struct ProbePacket {
    bool hasPts = false;
    int64_t pts = 0;
    int64_t duration = 0;
    uint64_t size = 0;
    uint64_t pos = 0;
    bool key = false;
    bool discard = false;
    std::string md5; // empty when ffprobe gives none
};

// Keyed by the hexadecimal stream "id" that probeStreams reads, with packets in the order ffprobe
// prints them.
struct ProbeStream {
    uint32_t trackId = 0;
    std::string codecType;
    int64_t timeBaseNum = 1;
    int64_t timeBaseDen = 1;
    std::vector<uint8_t> extradata;
    std::vector<ProbePacket> packets;

    // The presentation time the reader gives a packet: max(0, pts) in whole milliseconds.
    int64_t milliseconds(const ProbePacket& packet) const
    {
        const int64_t pts = packet.pts < 0 ? 0 : packet.pts;
        // Worked example: pts 3003 at time base 1/30000 gives 3003 * 1000 / 30000 = 100 ms, with
        // 100.1 truncated. A pts of -500 clamps to 0 first.
        return pts * 1000 * timeBaseNum / timeBaseDen;
    }
};

// Splits a compact line on '|', and each field at its first '=', so a value may itself contain
// '='. Fields without '=' are dropped, and a repeated key keeps the later value.
// "stream_index=0|pts=512" gives {stream_index: 0, pts: 512}.
inline std::map<std::string, std::string> keyValues(const std::string& line)
{
    std::map<std::string, std::string> values;
    std::stringstream fields(line);
    for (std::string field; std::getline(fields, field, '|');) {
        const size_t equals = field.find('=');
        if (equals != std::string::npos) {
            values[field.substr(0, equals)] = field.substr(equals + 1);
        }
    }
    return values;
}

// The bytes of ffprobe's "-show_data" hex dump lines ("00000000: 0164 000d ...  ascii").
inline void appendHexDump(const std::string& line, std::vector<uint8_t>& bytes)
{
    // A dump line starts with eight hex digits of offset and a ':'. Anything else adds nothing.
    if (line.size() < 10 || line[8] != ':') {
        return;
    }
    // Columns 10 to 49 hold up to eight space-separated groups of four hex digits, and the text
    // column after them is left out. A short last line is clamped by substr.
    const std::string hex = line.substr(10, 40);
    std::string digits;
    for (char c : hex) {
        if (c != ' ') {
            digits += c;
        }
    }
    // Takes digits two at a time, and an odd digit left at the end is dropped.
    for (size_t i = 0; i + 1 < digits.size(); i += 2) {
        bytes.push_back(uint8_t(std::stoul(digits.substr(i, 2), nullptr, 16)));
    }
}

// Streams by track id.
inline std::map<uint32_t, ProbeStream> probeStreams(const std::string& path)
{
    std::map<uint32_t, ProbeStream> streams;
    std::map<int, uint32_t> trackOfIndex;
    // First run: one block per stream between [STREAM] and [/STREAM], one key=value per line, and
    // the extradata as a hex dump after its "extradata=" line.
    std::stringstream info(runProgram({ "ffprobe", "-v", "error", "-show_entries",
        "stream=index,id,time_base,codec_type,extradata", "-show_data", "-of", "default", path }));
    std::map<std::string, std::string> block;
    std::vector<uint8_t> extradata;
    bool inExtradata = false;
    for (std::string line; std::getline(info, line);) {
        if (line == "[STREAM]") {
            block.clear();
            extradata.clear();
            inExtradata = false;
            continue;
        }
        if (line == "[/STREAM]") {
            // The id is printed like "0x1". stoul with base 16 accepts the "0x" prefix.
            const uint32_t trackId = uint32_t(std::stoul(block["id"], nullptr, 16));
            ProbeStream& stream = streams[trackId];
            stream.trackId = trackId;
            stream.codecType = block["codec_type"];
            const std::string& timeBase = block["time_base"];
            const size_t slash = timeBase.find('/');
            stream.timeBaseNum = std::stoll(timeBase.substr(0, slash));
            stream.timeBaseDen = std::stoll(timeBase.substr(slash + 1));
            stream.extradata = extradata;
            // The second run names streams by index, so the index has to map back to the track id
            // here.
            trackOfIndex[std::stoi(block["index"])] = trackId;
            continue;
        }
        // Only while inside the extradata dump do lines shaped like a dump line add bytes.
        if (inExtradata && line.size() > 8 && line[8] == ':') {
            appendHexDump(line, extradata);
            continue;
        }
        const size_t equals = line.find('=');
        if (equals != std::string::npos) {
            block[line.substr(0, equals)] = line.substr(equals + 1);
            // Any later key=value line ends the dump.
            inExtradata = line.substr(0, equals) == "extradata";
        }
    }
    std::stringstream packets(runProgram({ "ffprobe", "-v", "error", "-show_entries",
        "packet=stream_index,pts,duration,size,pos,flags,data_hash", "-show_data_hash", "MD5", "-of",
        "compact=p=0", path }));
    for (std::string line; std::getline(packets, line);) {
        std::map<std::string, std::string> values = keyValues(line);
        // Lines without a stream_index carry no packet and are skipped.
        if (values.count("stream_index") == 0) {
            continue;
        }
        ProbePacket packet;
        packet.hasPts = values["pts"] != "N/A" && !values["pts"].empty();
        packet.pts = packet.hasPts ? std::stoll(values["pts"]) : 0;
        packet.duration
            = values["duration"] == "N/A" || values["duration"].empty() ? 0 : std::stoll(values["duration"]);
        packet.size = std::stoull(values["size"]);
        packet.pos = values["pos"] == "N/A" ? 0 : std::stoull(values["pos"]);
        packet.key = values["flags"].find('K') != std::string::npos;
        packet.discard = values["flags"].find('D') != std::string::npos;
        const std::string& hash = values["data_hash"];
        // ffprobe prints the hash as "MD5:" followed by the hex digits. Any other form leaves md5
        // empty, and comparisons then skip it.
        packet.md5 = hash.rfind("MD5:", 0) == 0 ? hash.substr(4) : std::string();
        // at() throws for a stream index that the first run did not list.
        streams[trackOfIndex.at(std::stoi(values["stream_index"]))].packets.push_back(packet);
    }
    return streams;
}

// The lowercase hex of the MD5 digest, 32 characters, in the same form as ffprobe's hash text.
inline std::string md5Hex(const char* data, size_t size)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(data, size, digest, &length, EVP_md5(), nullptr);
    static const char kHex[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        text += kHex[digest[i] >> 4];
        text += kHex[digest[i] & 15];
    }
    return text;
}

// The parameter sets of an "avcC" or "hvcC" record as the reader hands them out: per NAL unit
// type, 00 00 00 01 and the first unit of that type.
inline std::map<uint32_t, std::vector<uint8_t>> parameterSetsOf(const std::vector<uint8_t>& record, bool hevc)
{
    std::map<uint32_t, std::vector<uint8_t>> sets;
    size_t p = 0;
    auto u16 = [&]() {
        uint16_t v = uint16_t(record.at(p) << 8 | record.at(p + 1));
        p += 2;
        return v;
    };
    // Stores 00 00 00 01 and the first unit of a type only. Later units of that type are skipped,
    // but p still moves past them.
    auto take = [&](uint32_t type) {
        const uint16_t length = u16();
        if (sets.count(type) == 0) {
            std::vector<uint8_t> unit = { 0, 0, 0, 1 };
            unit.insert(unit.end(), record.begin() + long(p), record.begin() + long(p + length));
            sets[type] = unit;
        }
        p += length;
    };
    if (hevc) {
        // Pre-creates VPS, SPS and PPS (types 32 to 34) so that each key exists even if the record
        // has no unit of that type.
        for (uint32_t type : { 32u, 33u, 34u }) {
            sets[type];
        }
        // The count of arrays sits at byte 22, after the fixed part of the "hvcC" record.
        p = 22;
        const uint8_t arrays = record.at(p++);
        for (uint8_t a = 0; a < arrays; ++a) {
            // The low six bits of an array's first byte are the NAL unit type.
            const uint32_t type = record.at(p++) & 0x3F;
            const uint16_t count = u16();
            for (uint16_t n = 0; n < count; ++n) {
                if (type < 32 || type > 34) {
                    p += u16();
                    continue;
                }
                // Drops the empty placeholder so that take stores this unit as the first of its
                // type.
                if (sets[type].empty()) {
                    sets.erase(type);
                }
                take(type);
            }
        }
        return sets;
    }
    // In "avcC", the low five bits of byte 5 count the SPS units, and one byte after them counts
    // the PPS units.
    p = 5;
    const uint8_t spsCount = record.at(p++) & 0x1F;
    for (uint8_t n = 0; n < spsCount; ++n) {
        take(7);
    }
    const uint8_t ppsCount = record.at(p++);
    for (uint8_t n = 0; n < ppsCount; ++n) {
        take(8);
    }
    // Types 7 and 8 are present even when the record has none of them, with an empty value.
    sets[7];
    sets[8];
    return sets;
}
