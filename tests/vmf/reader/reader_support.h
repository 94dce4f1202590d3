// Test helpers for the reader: a stream over bytes in memory and an owning reader handle.
#pragma once

#include "vmf/reader/VMFFileReaderImpl.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

// A StreamInterface over a copy of some bytes; size() may be told to report unknown.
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
        if (size <= 0 || mPosition >= int64_t(mBytes.size())) {
            return 0;
        }
        const int64_t count = std::min<int64_t>(size, int64_t(mBytes.size()) - mPosition);
        std::memcpy(buffer, mBytes.data() + mPosition, size_t(count));
        mPosition += count;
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

private:
    std::vector<uint8_t> mBytes;
    bool mKnownSize;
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
