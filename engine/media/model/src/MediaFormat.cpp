// Track format: plain fields, copies of the decoder configuration records and their joined bytes.
#include <kvr/MediaFormat.h>

#include <kvr/Memory.h>
#include <kvr/MemorySystem.h>

#include "vmf/reader/base/Exceptions.h"

#include <cstring>
#include <new>

namespace KVR {

const MimeType MIMETYPE_VIDEO_AVC("video/avc");
const MimeType MIMETYPE_VIDEO_HEVC("video/hevc");
const MimeType MIMETYPE_AUDIO_AAC("audio/mp4a-latm");
const MimeType MIMETYPE_AUDIO_MPEG("audio/mpeg");
const MimeType MIMETYPE_AUDIO_VORBIS("audio/vorbis");
const MimeType MIMETYPE_VIDEO_UNKNOWN("video/unknown");
const MimeType MIMETYPE_AUDIO_UNKNOWN("audio/unknown");
const MimeType MIMETYPE_NONE("");

namespace {

bool codeIs(const VMF::FourCC& code, const char* text)
{
    // Compares exactly four bytes of the code with the first four of text. Text must have at least
    // four characters, and no terminator is checked.
    return std::memcmp(code.value, text, 4) == 0;
}

} // namespace

MediaFormat::MediaFormat(uint32_t features, const VMF::FourCC& code, const MimeType* mime)
    : m_allocator(MemorySystem::DefaultHeapAllocator())
    , m_code(code)
    , m_features(features)
    , m_mime(mime ? mime : &MIMETYPE_NONE)
{
}

MediaFormat::~MediaFormat()
{
    // Releases the joined bytes left by the last getDecoderConfigInfo call, which this format
    // owns.
    if (m_allocator)
        m_allocator->Free(m_joined);
}

int64_t MediaFormat::durationUs() const
{
    return m_durationUs;
}
float MediaFormat::frameRate() const
{
    return m_frameRate;
}
int32_t MediaFormat::width() const
{
    return m_width;
}
int32_t MediaFormat::height() const
{
    return m_height;
}
void MediaFormat::setDuration(int64_t durationUs)
{
    m_durationUs = durationUs;
}
void MediaFormat::setFrameRate(float framesPerSecond)
{
    m_frameRate = framesPerSecond;
}
void MediaFormat::setWidth(int32_t width)
{
    m_width = width;
}
void MediaFormat::setHeight(int32_t height)
{
    m_height = height;
}

MimeType MediaFormat::getMimeType() const
{
    // An explicit type wins. Otherwise the type comes from the track kind, with audio checked
    // before video, and the four-character code. For example, mp4a whose first record holds 2
    // decoder-specific bytes gives audio/mp4a-latm; with no records or empty bytes it gives
    // audio/mpeg.
    if (!m_mime->isEmpty())
        return *m_mime;
    if (m_features & VMF::IsAudioTrack) {
        if (codeIs(m_code, "mp4a"))
            return m_records.size > 0 && m_records[0].decSpecInfoData.size > 0 ? MIMETYPE_AUDIO_AAC
                                                                               : MIMETYPE_AUDIO_MPEG;
        return MIMETYPE_AUDIO_UNKNOWN;
    }
    if (m_features & VMF::IsVideoTrack) {
        if (codeIs(m_code, "hev1") || codeIs(m_code, "hvc1"))
            return MIMETYPE_VIDEO_HEVC;
        if (codeIs(m_code, "avc1"))
            return MIMETYPE_VIDEO_AVC;
        return MIMETYPE_VIDEO_UNKNOWN;
    }
    return MIMETYPE_NONE;
}

const uint8_t* MediaFormat::getDecoderConfigInfo(uint64_t& size)
{
    // Every call frees the previous joined buffer first, so a pointer returned earlier becomes
    // invalid. size stays 0 on every failure path below.
    if (m_allocator)
        m_allocator->Free(m_joined);
    m_joined = nullptr;
    m_joinedSize = 0;
    size = 0;
    uint64_t total = 0;
    for (const VMF::DecoderSpecificInfo& record : m_records)
        total += record.decSpecInfoData.size;
    // Null with size 0 when no record has bytes, when there is no allocator, or when the total
    // cannot fit in size_t.
    if (total == 0 || !m_allocator || total > SIZE_MAX)
        return nullptr;
    m_joined = static_cast<uint8_t*>(m_allocator->Allocate(static_cast<size_t>(total), 1));
    if (!m_joined)
        return nullptr;
    uint64_t offset = 0;
    // Records are joined in array order with nothing between them, and empty ones are skipped. For
    // example, records of 3, 0 and 5 bytes give 8 bytes, the third starting at offset 3.
    for (const VMF::DecoderSpecificInfo& record : m_records) {
        if (record.decSpecInfoData.size == 0)
            continue;
        MemoryCopy(m_joined + offset, record.decSpecInfoData.elements,
            static_cast<size_t>(record.decSpecInfoData.size));
        offset += record.decSpecInfoData.size;
    }
    m_joinedSize = total;
    size = total;
    return m_joined;
}

const MediaFormat::ConfigRecords& MediaFormat::getDecoderConfigInfoArray() const
{
    return m_records;
}

bool MediaFormat::setDecoderConfigInfo(const ConfigRecords& records, uint32_t configId)
{
    // The id is stored before the copy, so it changes even when the copy fails and false is
    // returned.
    m_configId = configId;
    try {
        m_records = records;
    } catch (const Exception&) {
        // A copy cut short by exhausted memory leaves no records (emptied without allocating).
        m_records.~ConfigRecords();
        new (&m_records) ConfigRecords();
        return false;
    }
    return true;
}

uint32_t MediaFormat::getDecoderConfigInfoId() const
{
    return m_configId;
}

void MediaFormat::setOptimizedViewport(float startYaw, float endYaw)
{
    // Stored as given: no range and no order between start and end is enforced.
    m_viewportStart = startYaw;
    m_viewportEnd = endYaw;
}

void MediaFormat::getOptimizedViewport(float& startYaw, float& endYaw) const
{
    startYaw = m_viewportStart;
    endYaw = m_viewportEnd;
}

} // namespace KVR
