// The reader's byte source over an engine file stream, which seeks relative to its position.
#include "MP4FileStreamer.h"

#include <kvr/FileSystem.h>

namespace KVR {

// Runs close() so an open stream is handed back to FileSystem before the object goes away.
MP4FileStreamer::~MP4FileStreamer()
{
    close();
}

Error MP4FileStreamer::open(const FixedString<1024>& path)
{
    // Closing first means a second open() does not leave the earlier stream behind; the member is
    // then set to whatever the engine returned.
    close();
    m_stream = FileSystem::open(path, FileSystem::Read);
    return m_stream ? OK : FILE_NOT_FOUND;
}

void MP4FileStreamer::close()
{
    FileSystem::close(m_stream);
    // Cleared so that read, absoluteSeek, tell and size all take their closed-stream branch
    // afterwards.
    m_stream = nullptr;
}

int64_t MP4FileStreamer::read(char* buffer, int64_t size)
{
    if (!m_stream || !buffer || size <= 0)
        return 0;
    return m_stream->read(buffer, size_t(size));
}

bool MP4FileStreamer::absoluteSeek(int64_t offset)
{
    if (!m_stream || offset < 0)
        return false;
    // The engine stream seeks relative to its position, so the distance from the current position
    // is passed: at 100, absoluteSeek(40) seeks by -60.
    return m_stream->seek(offset - m_stream->tell());
}

int64_t MP4FileStreamer::tell()
{
    return m_stream ? m_stream->tell() : -1;
}

int64_t MP4FileStreamer::size()
{
    return m_stream ? m_stream->getSize() : -1;
}

} // namespace KVR
