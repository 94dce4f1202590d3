// The metadata a movie brings when it opens: VR video packages of its metadata tracks, the
// suite's package, spatial-audio and loudspeaker configurations, or layouts chosen by file name.
#include "VMFParser.h"

#include "VideoStreamAltGroup.h"

#include <kvr/StringFunctions.h>

namespace KVR {

namespace {

bool pathHas(const FixedString<1024>& path, const char* tag)
{
    // The tag may match anywhere in the path, directory names included.
    return StringFindFirst(path, tag, 0) != InvalidPosition;
}

struct Viewport {
    float start, end;
};

// The part of the sphere each alternate of a multi-resolution cube map serves, by track id.
Viewport multiResolutionViewport(uint32_t trackId)
{
    // The alternate's track id picks a start and end pair; track 1's pair wraps (start 315 above
    // end 45), and every id other than 1, 2 and 3 gets 45 to 135.
    switch (trackId) {
    case 1:
        return { 315.0f, 45.0f };
    case 2:
        return { 225.0f, 315.0f };
    case 3:
        return { 135.0f, 225.0f };
    default:
        return { 45.0f, 135.0f };
    }
}

void addSources(VideoStream* stream, uint8_t first, int count = 1)
{
    // Adds ids first through first+count-1; with the default count, only first.
    for (int i = 0; i < count; ++i)
        stream->addSource(uint8_t(first + i));
}

} // namespace

Error VMFParser::readInitialMetadata(const FixedString<1024>& path, AudioList& audio, VideoList& video)
{
    bool lacksVideoMetadata = false;
    // There are three exclusive paths: VR metadata tracks, the suite's package, or neither, and
    // the last always ends in file-name defaults.
    if (m_hasMetadataTracks) {
        for (VideoStream* stream : video)
            lacksVideoMetadata = !readKVRVideoMetadata(stream) || lacksVideoMetadata;
        bool spatialMissing = false;
        for (AudioStream* stream : audio)
            spatialMissing = !readVexoAudioMetadata(stream) || spatialMissing;
        // One audio stream without spatial metadata is enough to fall back to the first audio
        // stream's loudspeaker layout, and the movie is refused if that fails. The audio list is
        // non-empty here, because spatialMissing can only be set inside the loop.
        if (spatialMissing && !readAACAudioMetadata(audio[0]))
            return CONTENT_NOT_SUPPORTED;
    } else if (m_fileFormat == FileFormatType::VEXO && m_packageTrackId != UINT32_MAX) {
        // The package path returns here: its streams get their sources from the package and never
        // from file-name defaults.
        return readPackageMetadata(audio, video);
    } else {
        // A file without audio skips the audio check.
        if (!audio.isEmpty() && !readAACAudioMetadata(audio[0]))
            return CONTENT_NOT_SUPPORTED;
        lacksVideoMetadata = true;
    }
    // An empty path ends here with NOT_CHANGED after the metadata was read but before any default
    // is chosen, because the defaults depend on the name.
    if (StringByteLength(path) == 0)
        return NOT_CHANGED;
    if (lacksVideoMetadata && !video.isEmpty())
        setDefaultVideoMetadata(path, video);
    return OK;
}

Error VMFParser::readPackageMetadata(AudioList& audio, VideoList& video)
{
    // The buffer has a fixed capacity; size passes that capacity in and comes back as the number
    // of bytes read.
    uint8_t* buffer = static_cast<uint8_t*>(m_allocator->Allocate(PackageBufferSize, 8));
    if (!buffer)
        return OUT_OF_MEMORY;
    uint32_t size = PackageBufferSize;
    if (m_reader->getTrackSampleData(m_packageTrackId, 0, reinterpret_cast<char*>(buffer), size, true)
        != VMF::OK) {
        m_allocator->Free(buffer);
        return INVALID_ARGUMENT;
    }
    // The metadata parser keeps the buffer.
    m_metadata.parseVexoVistelMetadataPackage(buffer, size);

    // Each image-source record goes to the first video stream that has its stream id or has none
    // yet (255). A stream without an id takes the record's, so later records with that id join it.
    // Example: records (stream 3, source 0) and (3, 1) with one unassigned stream give it id 3 and
    // sources 0 and 1.
    for (const auto& entry : m_metadata.getImageSourceMetadata()) {
        const VideoMetadataContainer* record = entry.second;
        for (VideoStream* stream : video) {
            if (stream->getStreamId() == record->getStreamId() || stream->getStreamId() == 255) {
                if (stream->getStreamId() == 255)
                    stream->setStreamId(record->getStreamId());
                stream->addSource(record->getSourceId());
                break;
            }
        }
    }
    // Every audio stream still at 255 takes the stream id of the first audio record; later records
    // find no stream left to change.
    for (const auto& entry : m_metadata.getAudioSourceMetadata()) {
        for (AudioStream* stream : audio) {
            if (stream->getStreamId() == 255)
                stream->setStreamId(entry.second->getStreamId());
        }
    }
    return OK;
}

void VMFParser::setDefaultVideoMetadata(const FixedString<1024>& path, VideoList& video)
{
    // Only the first stream gets a layout, except in the two-stream eye split.
    VideoStream* stream = video[0];
    const MediaFormat* format = stream->getFormat();
    const int32_t w = format ? format->width() : 0;
    const int32_t h = format ? format->height() : 0;
    MetadataParser& m = m_metadata;
    const LensType::Enum equirectangular = LensType::Equirectangular;

    struct Stereo {
        const char* tag;
        uint8_t first, second;
        Direction::Enum direction;
        LensType::Enum lens;
    };
    static const Stereo kStereo[] = {
        { "_TB.", 0, 1, Direction::TOP_BOTTOM, LensType::Equirectangular },
        { "_BT.", 1, 0, Direction::BOTTOM_TOP, LensType::Equirectangular },
        { "_LR.", 0, 1, Direction::LEFT_RIGHT, LensType::Equirectangular },
        { "_RL.", 1, 0, Direction::RIGHT_LEFT, LensType::Equirectangular },
    };
    // Tags are tried in order and the first one found wins, so "_TB." outranks every later tag;
    // each stereo layout gives the stream sources 0 and 1.
    for (const Stereo& row : kStereo) {
        if (pathHas(path, row.tag)) {
            m.setDefaultVideoMetadataPackageStereo(row.first, row.second, row.direction, w, h, row.lens);
            addSources(stream, 0, 2);
            return;
        }
    }
    const bool twoStreams = video.getSize() == 2;
    // The eye split needs exactly two video streams; with any other count these tags fall through
    // to the checks below.
    if (twoStreams && (pathHas(path, "_2LR.") || pathHas(path, "_2RL."))) {
        // Each stream is one eye; the first stream shows the left eye with "_2LR.".
        const bool leftFirst = pathHas(path, "_2LR.");
        VideoStream* other = video[1];
        const MediaFormat* otherFormat = other->getFormat();
        const int32_t w1 = otherFormat ? otherFormat->width() : 0;
        const int32_t h1 = otherFormat ? otherFormat->height() : 0;
        // Example: "_2RL." gives the first stream source 1 and the second stream source 0.
        const uint8_t firstId = leftFirst ? 0 : 1;
        m.setDefaultVideoMetadataPackageMono(firstId, w, h, leftFirst, equirectangular);
        m.setDefaultVideoMetadataPackageMono(uint8_t(1 - firstId), w1, h1, !leftFirst, equirectangular);
        stream->addSource(firstId);
        other->addSource(uint8_t(1 - firstId));
        return;
    }
    if (pathHas(path, "_M.")) {
        m.setDefaultVideoMetadataPackageMono(0, w, h, true, equirectangular);
    } else if (pathHas(path, "_MC.")) {
        m.setDefaultVideoMetadataPackageMonoCubemap(0, w, h, true);
    } else if (pathHas(path, "_UDC.")) {
        m.setDefaultVideoMetadataPackageStereoCubemap(0, 1, Direction::TOP_BOTTOM, w, h);
        addSources(stream, 0, 2);
        return;
    } else if (pathHas(path, "_UDL.")) {
        m.setDefaultVideoMetadataPackageStereo(0, 1, Direction::LEFT_RIGHT, w, h, LensType::Lambert);
        addSources(stream, 0, 2);
        return;
    } else if (pathHas(path, "_ML.")) {
        m.setDefaultVideoMetadataPackageMono(0, w, h, true, LensType::LambertAlternate);
    } else if (pathHas(path, "_MRC")) {
        m.setDefaultVideoMetadataPackageFBMonoMultiResCubemap(0, true);
        if (stream->hasAlternates()) {
            auto* group = static_cast<VideoStreamAltGroup*>(stream);
            for (int32_t i = 0; i < group->getNrAltStreams(); ++i) {
                VideoStream* alternate = group->getAltStream(i);
                const Viewport viewport = multiResolutionViewport(alternate->getTrackId());
                alternate->getFormat()->setOptimizedViewport(viewport.start, viewport.end);
            }
        }
    } else if (w == h) {
        m.setDefaultVideoMetadataPackageStereo(0, 1, Direction::TOP_BOTTOM, w, h, equirectangular);
        addSources(stream, 0, 2);
        return;
    } else {
        m.setDefaultVideoMetadataPackageMono(0, w, h, true, equirectangular);
    }
    // Every mono branch ends here with the single source 0.
    stream->addSource(0);
}

bool VMFParser::readKVRVideoMetadata(VideoStream* stream)
{
    MediaStream* metadata = stream->getMetadataStream();
    VMF::TimestampIDPair sample {};
    // Without a metadata stream, or without a next sample in it, there is no package, and
    // readInitialMetadata then chooses defaults.
    if (!metadata || metadata->getNextSampleTs(sample) != OK)
        return false;
    VMF::DynArray<uint16_t> entries;
    if (m_reader->getPropertyVRVideoConfig(metadata->getTrackId(), sample.itemId, entries) != VMF::OK)
        return false;
    // The package cannot be larger than the file that holds it.
    uint64_t capacity = stream->getMaxSampleSize();
    // The capacity is the smaller of the stream's largest sample and the file size; 0 refuses the
    // read, since nothing could fit.
    if (capacity > m_fileSize)
        capacity = m_fileSize;
    if (capacity == 0)
        return false;
    uint8_t* buffer = static_cast<uint8_t*>(m_allocator->Allocate(capacity, 8));
    if (!buffer)
        return false;
    uint32_t size = uint32_t(capacity);
    bool read = m_reader->getTrackSampleData(
                    metadata->getTrackId(), sample.itemId, reinterpret_cast<char*>(buffer), size, true)
        == VMF::OK;
    // Every package must fit and every source find a place before any is taken: a package short
    // of its type, or one source too many, fails the whole read, and the defaults apply.
    uint64_t end = 0;
    // Each package starts with a big-endian 16-bit type whose length kvrPackageLength gives; the
    // walk checks that both the type and the whole package fit in the bytes read. Example: with
    // 100 bytes read, two 40-byte packages end at 80 and pass, but a third would need 120 and
    // fails.
    for (uint64_t i = 0; read && i < entries.size; ++i) {
        read = size - end >= 2
            && size - end >= MetadataParser::kvrPackageLength(uint16_t(buffer[end] << 8 | buffer[end + 1]));
        if (read)
            end += MetadataParser::kvrPackageLength(uint16_t(buffer[end] << 8 | buffer[end + 1]));
    }
    // Example: a stream already holding 7 sources cannot take 2 more, since 9 exceeds
    // MaxSourcesPerStream.
    read = read && stream->getSources().getSize() + entries.size <= MaxSourcesPerStream;
    uint64_t offset = 0;
    for (uint64_t i = 0; read && i < entries.size; ++i) {
        // The source id is the entry's low byte.
        const uint8_t sourceId = uint8_t(entries[i] & 0xFF);
        uint64_t consumed = 0;
        // The parser reports how many bytes it used, which moves offset to the next package; a
        // failed parse or a refused source ends the loop.
        read = m_metadata.parseKVRMetadataPackage(sourceId, buffer + offset, size - offset, consumed)
            && stream->addSource(sourceId);
        offset += consumed;
    }
    // The buffer is freed on every path after the allocation.
    m_allocator->Free(buffer);
    return read;
}

bool VMFParser::readVexoAudioMetadata(AudioStream* stream)
{
    MediaStream* metadata = stream->getMetadataStream();
    uint32_t metadataSample = 0;
    // Only spatial-audio streams with a metadata stream qualify; for a plain stream the false
    // result is read by readInitialMetadata as missing spatial metadata.
    if (!stream->isVexoAudioType() || !metadata || metadata->peekNextSample(metadataSample) != OK)
        return false;
    const uint32_t metadataTrack = metadata->getTrackId();
    VMF::SpatialAudioProperty property {};
    // Exactly one position group is accepted.
    if (m_reader->getPropertySpatialAudio(metadataTrack, metadataSample, property) != VMF::OK
        || property.positionGroups.size != 1)
        return false;
    VMF::DynArray<VMF::DecoderSpecificInfo> configuration;
    if (m_reader->getDecoderConfiguration(metadataTrack, metadataSample, configuration) != VMF::OK)
        return false;
    // The metadata format takes the configuration only when it is a single spatial-audio
    // configuration; otherwise the format is left as it is and the read continues.
    if (configuration.size == 1 && configuration[0].decSpecInfoType == VMF::SpatialAudioConfig
        && metadata->getFormat())
        metadata->getFormat()->setDecoderConfigInfo(configuration, metadata->getConfigId());
    uint32_t audioSample = 0;
    uint32_t audioMs = 0, metadataMs = 0;
    if (stream->peekNextSample(audioSample) != OK
        || m_reader->getSampleDuration(stream->getTrackId(), audioSample, audioMs) != VMF::OK
        || m_reader->getSampleDuration(metadataTrack, metadataSample, metadataMs) != VMF::OK)
        return false;
    // A metadata sample of no duration gives no ratio.
    if (metadataMs == 0)
        return false;
    // Integer division gives metadata samples per audio sample: 40 ms of audio over 10 ms of
    // metadata gives 4, and over 30 ms gives 1. The unsigned quotient is capped to fit in int32.
    stream->setMetaPerAudio(int32_t(audioMs / metadataMs > INT32_MAX ? INT32_MAX : audioMs / metadataMs));
    return true;
}

bool VMFParser::readAACAudioMetadata(AudioStream* stream)
{
    // A spatial stream with its own metadata stream is refused here.
    if (stream->isVexoAudioType() && stream->getMetadataStream())
        return false;
    uint32_t sample = 0;
    if (stream->peekNextSample(sample) != OK)
        return false;
    VMF::chnlProperty layout {};
    // The loudspeaker layout for the stream's next sample is used when the track has one;
    // otherwise the default audio package is set with argument 0.
    if (m_reader->getPropertyChnl(stream->getTrackId(), sample, layout) == VMF::OK)
        m_metadata.parseAudioLoudspeakerConfig(layout);
    else
        m_metadata.setDefaultAudioMetadataPackage(0);
    // Once a next sample exists, the result is true whichever layout was set.
    return true;
}

MetadataParser::ImageSourceMap& VMFParser::getImageSourceMetadata()
{
    return m_metadata.getImageSourceMetadata();
}

MetadataParser::AudioSourceMap& VMFParser::getAudioSourceMetadata()
{
    return m_metadata.getAudioSourceMetadata();
}

Error VMFParser::updateVideoMetadata(VideoStream* stream)
{
    // A null stream is ignored, and so is a stream described by its own metadata track.
    if (!stream || (m_hasMetadataTracks && stream->getMetadataStream()))
        return OK;
    // Only groups rotate, turning the package to the group's viewport yaw; a plain stream returns
    // unchanged.
    if (stream->hasAlternates())
        m_metadata.rotateVideoMetadata(static_cast<VideoStreamAltGroup*>(stream)->getViewportYaw());
    return OK;
}

} // namespace KVR
