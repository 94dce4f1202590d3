// Stream manager: the parser's life, the stream lists and the forwarding to the parser.
#include "MediaStreamManager.h"

#include <kvr/MemorySystem.h>

#include <new>

namespace KVR {

// m_allocator is declared before the lists, so it is set before they are built with it.
MediaStreamManager::MediaStreamManager()
    : m_allocator(MemorySystem::DefaultHeapAllocator())
    , m_audioStreams(m_allocator)
    , m_videoStreams(m_allocator)
{
}

MediaStreamManager::~MediaStreamManager()
{
    destroyParser();
}

void MediaStreamManager::destroyParser()
{
    if (!m_parser)
        return;
    m_parser->~VMFParser();
    m_allocator->Free(m_parser);
    // Nulled so a second call, or the destructor after openInput, does nothing.
    m_parser = nullptr;
}

Error MediaStreamManager::openInput(const FixedString<1024>& path)
{
    destroyParser();
    void* block = m_allocator ? m_allocator->Allocate(sizeof(VMFParser), 8) : nullptr;
    if (!block)
        return OUT_OF_MEMORY;
    m_parser = new (block) VMFParser();
    // On failure the new parser stays in m_parser until the next openInput or destruction.
    const Error result = m_parser->openInput(path, m_audioStreams, m_videoStreams);
    if (result != OK)
        return result;
    // Audio activation results are not checked; those streams always stay.
    for (AudioStream* stream : m_audioStreams)
        stream->activate();
    // Video entries got their decoders as they were made; an entry left without one is dropped,
    // so that nothing feeds a decoder that does not exist.
    for (size_t i = 0; i < m_videoStreams.getSize();) {
        if (m_videoStreams[i]->activate() == OK) {
            ++i;
            continue;
        }
        VideoStream* stream = m_videoStreams[i];
        m_videoStreams.removeAt(i);
        deleteStream(stream);
    }
    // Audio streams alone still give NOT_AVAILABLE.
    return m_videoStreams.isEmpty() ? NOT_AVAILABLE : OK;
}

void MediaStreamManager::resetStreams()
{
    // Each stream is taken out of the list before it is deleted, so the list never holds a freed
    // pointer.
    while (!m_videoStreams.isEmpty()) {
        VideoStream* stream = m_videoStreams[0];
        stream->resetPackets();
        m_videoStreams.removeAt(0);
        deleteStream(stream);
    }
    while (!m_audioStreams.isEmpty()) {
        AudioStream* stream = m_audioStreams[0];
        stream->resetPackets();
        m_audioStreams.removeAt(0);
        deleteStream(stream);
    }
}

Array<AudioStream*>& MediaStreamManager::getAudioStreams()
{
    return m_audioStreams;
}

Array<VideoStream*>& MediaStreamManager::getVideoStreams()
{
    return m_videoStreams;
}

uint32_t MediaStreamManager::getNrStreams()
{
    return uint32_t(m_videoStreams.getSize() + m_audioStreams.getSize());
}

VMFMediaPacket* MediaStreamManager::getNextFrame(MediaStream* stream)
{
    if (!stream)
        return nullptr;
    // Reads at most one frame, only when nothing is waiting; the parser's segmentChanged flag is
    // discarded here.
    if (!stream->hasFilledPackets() && m_parser) {
        bool segmentChanged = false;
        m_parser->readFrame(stream, segmentChanged);
    }
    return stream->peekNextFilledPacket();
}

MetadataParser::ImageSourceMap& MediaStreamManager::getImageSourceMetadata()
{
    // Without a parser, the maps of the never-opened m_noMetadata are returned.
    return m_parser ? m_parser->getImageSourceMetadata() : m_noMetadata.getImageSourceMetadata();
}

MetadataParser::AudioSourceMap& MediaStreamManager::getAudioSourceMetadata()
{
    return m_parser ? m_parser->getAudioSourceMetadata() : m_noMetadata.getAudioSourceMetadata();
}

Error MediaStreamManager::updateVideoMetadata(VideoStream* stream)
{
    return m_parser ? m_parser->updateVideoMetadata(stream) : OK;
}

bool MediaStreamManager::seekToUs(int64_t& timeUs, SeekSyncFrame::Enum mode)
{
    return m_parser && m_parser->seekToUs(timeUs, m_audioStreams, m_videoStreams, mode);
}

bool MediaStreamManager::seekToFrame(int32_t frame, int64_t& timeUs)
{
    return m_parser && m_parser->seekToFrame(frame, timeUs, m_audioStreams, m_videoStreams);
}

int64_t MediaStreamManager::getNextVideoTimestampUs()
{
    if (!m_parser || m_videoStreams.isEmpty())
        return 0;
    return m_parser->getNextVideoTimestampUs(m_videoStreams[0]);
}

int64_t MediaStreamManager::findAndSeekSyncFrameMs(
    uint32_t timeMs, MediaStream* stream, SeekSyncFrame::Enum mode)
{
    if (!m_parser || !stream)
        return -1;
    uint32_t found = 0, sampleId = 0;
    // With no pair at or after timeMs, sample 0 is the starting point for the sync search.
    if (!stream->findSampleIdByTime(timeMs, found, sampleId))
        sampleId = 0;
    return m_parser->seekToSyncFrame(sampleId, stream, mode);
}

} // namespace KVR
