// Test helpers for the reader: streams over bytes in memory and an owning reader handle.
#pragma once

#include "vmf/reader/VMFFileReaderImpl.h"
#include "vmf/reader/base/CustomAllocator.h"

#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

// A StreamInterface over a copy of some bytes; size() may be told to report unknown. Counts its
// calls and the bytes it delivers; with failFrom set it delivers no byte from that offset on,
// while size() still reports them all.
class MemoryStream : public VMF::StreamInterface {
public:
    explicit MemoryStream(std::vector<uint8_t> bytes, bool knownSize = true)
        : mBytes(std::move(bytes))
        , mKnownSize(knownSize)
    {
    }
    int64_t read(char* buffer, int64_t size) override
    {
        ++reads;
        const int64_t end
            = failFrom >= 0 ? std::min(failFrom, int64_t(mBytes.size())) : int64_t(mBytes.size());
        if (size <= 0 || mPosition >= end) {
            return 0;
        }
        const int64_t count = std::min<int64_t>(size, end - mPosition);
        std::memcpy(buffer, mBytes.data() + mPosition, size_t(count));
        mPosition += count;
        bytesRead += count;
        return count;
    }
    bool absoluteSeek(int64_t offset) override
    {
        ++seeks;
        if (offset < 0) {
            return false;
        }
        mPosition = offset;
        return true;
    }
    int64_t tell() override { return mPosition; }
    int64_t size() override { return mKnownSize ? int64_t(mBytes.size()) : -1; }

    std::vector<uint8_t>& bytes() { return mBytes; }
    int reads = 0;
    int seeks = 0;
    int64_t bytesRead = 0;
    int64_t failFrom = -1;

private:
    std::vector<uint8_t> mBytes;
    bool mKnownSize;
    int64_t mPosition = 0;
};

// A StreamInterface over pieces of bytes and runs of zeros that are not held: a file of
// hundreds of megabytes whose media data is never read costs the test only its boxes.
class SparseStream : public VMF::StreamInterface {
public:
    // Appends bytes, or count zeros.
    SparseStream& bytes(const std::vector<uint8_t>& bytes)
    {
        if (!bytes.empty()) {
            mPieces.push_back({ mSize, bytes });
            mSize += int64_t(bytes.size());
        }
        return *this;
    }
    SparseStream& zeros(uint64_t count)
    {
        mSize += int64_t(count);
        return *this;
    }
    // A media data box (64-bit size) of count zeros.
    SparseStream& mediaData(uint64_t count)
    {
        const uint64_t size = 16 + count;
        std::vector<uint8_t> header = { 0, 0, 0, 1, 'm', 'd', 'a', 't' };
        for (int shift = 56; shift >= 0; shift -= 8) {
            header.push_back(uint8_t(size >> shift));
        }
        return bytes(header).zeros(count);
    }

    int64_t read(char* buffer, int64_t size) override
    {
        if (size <= 0 || mPosition >= mSize) {
            return 0;
        }
        const int64_t count = std::min<int64_t>(size, mSize - mPosition);
        std::memset(buffer, 0, size_t(count));
        // The first piece that ends after the position, and those after it within the range.
        auto piece = std::upper_bound(mPieces.begin(), mPieces.end(), mPosition,
            [](int64_t at, const Piece& p) { return at < p.offset + int64_t(p.bytes.size()); });
        for (; piece != mPieces.end() && piece->offset < mPosition + count; ++piece) {
            const int64_t from = std::max(mPosition, piece->offset);
            const int64_t to = std::min(mPosition + count, piece->offset + int64_t(piece->bytes.size()));
            std::memcpy(buffer + (from - mPosition), piece->bytes.data() + (from - piece->offset), size_t(to - from));
        }
        mPosition += count;
        bytesRead += count;
        return count;
    }
    bool absoluteSeek(int64_t offset) override
    {
        if (offset < 0) {
            return false;
        }
        mPosition = offset;
        return true;
    }
    int64_t tell() override { return mPosition; }
    int64_t size() override { return mSize; }
    int64_t bytesRead = 0;

private:
    struct Piece {
        int64_t offset;
        std::vector<uint8_t> bytes;
    };
    std::vector<Piece> mPieces;
    int64_t mSize = 0;
    int64_t mPosition = 0;
};

struct ReaderDeleter {
    void operator()(VMF::VMFFileReaderInterface* reader) const
    {
        if (reader != nullptr) {
            reader->close();
        }
        VMF::VMFFileReaderInterface::destroy(reader);
    }
};
using ReaderPtr = std::unique_ptr<VMF::VMFFileReaderInterface, ReaderDeleter>;

inline ReaderPtr makeReader()
{
    return ReaderPtr(VMF::VMFFileReaderInterface::create());
}

inline VMF::VMFFileReaderImpl& implOf(const ReaderPtr& reader)
{
    return static_cast<VMF::VMFFileReaderImpl&>(*reader);
}

inline std::string fourCCText(const VMF::FourCC& code)
{
    return std::string(code.value, strnlen(code.value, 4));
}

// What a reader answers of everything it read, as text: the brands of an initialization
// segment, every track and, of each sample, its record, times, duration and bytes.
inline std::string answersOf(VMF::VMFFileReaderInterface& reader, uint32_t initSegmentId = 0)
{
    std::ostringstream out;
    VMF::DynArray<VMF::FourCC> brands;
    out << "brands " << reader.getCompatibleBrands(brands, initSegmentId);
    for (const VMF::FourCC& brand : brands) {
        out << ' ' << fourCCText(brand);
    }
    VMF::DynArray<VMF::TrackInformation> tracks;
    out << "\ntracks " << reader.getTrackInformations(tracks) << '\n';
    std::vector<char> data;
    for (const VMF::TrackInformation& track : tracks) {
        out << "track " << track.trackId << " group " << track.alternateGroupId << " features "
            << track.features << '/' << track.vrFeatures << " largest " << track.maxSampleSize << '\n';
        for (const VMF::SampleInformation& sample : track.sampleProperties) {
            out << sample.sampleId << ' ' << fourCCText(sample.sampleEntryType) << ' '
                << sample.sampleDescriptionIndex << ' ' << sample.sampleType << ' ' << sample.segmentId << ' '
                << sample.earliestTimestamp << " times";
            VMF::DynArray<uint32_t> times;
            reader.getTimestampsOfSample(track.trackId, sample.sampleId, times);
            for (uint32_t time : times) {
                out << ' ' << time;
            }
            uint32_t duration = 0;
            uint32_t size = 0;
            reader.getSampleDuration(track.trackId, sample.sampleId, duration);
            reader.getTrackSampleData(track.trackId, sample.sampleId, nullptr, size, false);
            data.resize(size);
            const int32_t read
                = reader.getTrackSampleData(track.trackId, sample.sampleId, data.data(), size, false);
            out << " duration " << duration << " data " << read << ' '
                << std::hash<std::string>()(std::string(data.data(), size)) << '\n';
        }
    }
    return out.str();
}

// Stray bytes as download tools and recorders leave them after a file's last box: 1 to 8 zero
// bytes (too few for a box header, then a header of size 0) and 64 random bytes, named.
inline std::vector<std::pair<std::string, std::vector<uint8_t>>> strayTails()
{
    std::vector<std::pair<std::string, std::vector<uint8_t>>> tails;
    for (size_t count = 1; count <= 8; ++count) {
        tails.emplace_back(std::to_string(count) + " zero bytes", std::vector<uint8_t>(count, 0));
    }
    // Its first eight bytes: a size of 0x25EB8C48 and a type of bytes no box type is made of.
    std::mt19937 random(1);
    std::vector<uint8_t> noise(64);
    for (uint8_t& byte : noise) {
        byte = uint8_t(random());
    }
    tails.emplace_back("64 random bytes", noise);
    return tails;
}

// The C heap, remembering the most bytes held at once.
class PeakAllocator : public VMF::CustomAllocator {
public:
    void* allocate(uint64_t count, uint64_t size) override
    {
        if (size != 0 && count > UINT64_MAX / size) {
            return nullptr;
        }
        void* block = std::malloc(count * size);
        if (block != nullptr) {
            live += malloc_usable_size(block);
            peak = std::max(peak, live);
        }
        return block;
    }
    void free(void* block) override
    {
        if (block != nullptr) {
            live -= malloc_usable_size(block);
        }
        std::free(block);
    }
    uint64_t live = 0;
    uint64_t peak = 0;
};

class AllocatorScope {
public:
    explicit AllocatorScope(VMF::CustomAllocator* allocator)
        : mPrevious(VMF::setCustomAllocator(allocator))
    {
    }
    ~AllocatorScope() { VMF::setCustomAllocator(mPrevious); }

private:
    VMF::CustomAllocator* mPrevious;
};
