// The byte source the file reader reads a movie through: the reader's stream interface over an
// engine file stream ("file://" URIs). Used by one thread at a time.
#pragma once

#include <kvr/Error.h>
#include <kvr/FileStream.h>
#include <kvr/FixedString.h>

#include "vmf/reader/StreamInterface.h"

#include <cstdint>

namespace KVR {

class MP4FileStreamer final : public VMF::StreamInterface {
public:
    MP4FileStreamer() = default;
    ~MP4FileStreamer() override;

    MP4FileStreamer(const MP4FileStreamer&) = delete;
    MP4FileStreamer& operator=(const MP4FileStreamer&) = delete;

    // Opens path for reading (a stream already open is closed first); FILE_NOT_FOUND when the
    // engine cannot open it.
    Error open(const FixedString<1024>& path);
    // Nothing when none is open.
    void close();

    // 0 when closed or for a size below 1.
    int64_t read(char* buffer, int64_t size) override;
    // To offset bytes from the start; false when closed or the position cannot be reached.
    bool absoluteSeek(int64_t offset) override;
    // -1 when closed.
    int64_t tell() override;
    // -1 when closed.
    int64_t size() override;

private:
    FileStream* m_stream = nullptr;
};

} // namespace KVR
