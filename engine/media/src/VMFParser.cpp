// Opening a movie: the reader's walk, the brand check and the streams made from its tracks.
#include "VMFParser.h"

#include "VideoStreamAltGroup.h"

#include <kvr/MemorySystem.h>

#include <cmath>
#include <new>

namespace KVR {

namespace {

// The comparison builds a FourCC from the text, so the text is expected to hold the four
// characters of a brand or code.
bool isBrand(const VMF::FourCC& brand, const char* text)
{
    return brand == VMF::FourCC(text);
}

bool isPlayableBrand(const VMF::FourCC& brand)
{
    // A brand counts as playable only when it equals one of these; prepareFile needs at least one
    // of the file's compatible brands to match.
    static const char* const kPlayable[] = { "avc1", "dash", "isom", "iso2", "iso3", "iso4", "iso5", "iso6",
        "iso7", "iso8", "iso9", "mp41", "mp42" };
    for (const char* text : kPlayable) {
        if (isBrand(brand, text))
            return true;
    }
    return false;
}

bool isVideoCode(const VMF::FourCC& code)
{
    // Only these three sample codes make a video stream; any other code falls through to the audio
    // check in createStreams.
    return isBrand(code, "avc1") || isBrand(code, "hvc1") || isBrand(code, "hev1");
}

// Seconds to whole microseconds in single precision, as the duration is kept; 0 for what a
// 64-bit count cannot hold (a hostile duration).
int64_t durationUs(float seconds)
{
    // Single precision holds whole numbers exactly only up to 16777216, so longer durations come
    // out rounded: 2.5 s gives exactly 2500000, but an hour (3.6e9 µs) is kept only to the nearest
    // representable float.
    const float us = seconds * 1000000.0f;
    // The 9.0e18 bound stays below INT64_MAX, so the cast never overflows; NaN, infinity and
    // negative products also give 0.
    return std::isfinite(us) && us >= 0.0f && us < 9.0e18f ? int64_t(us) : 0;
}

// Samples per second; 0 for a duration of 0 (or one the file got wrong).
float frameRate(uint64_t samples, float seconds)
{
    // Example: 300 samples over 10 s give 30; a zero or negative duration gives 0 instead of a
    // division.
    const float rate = seconds > 0.0f ? float(samples) / seconds : 0.0f;
    // A tiny positive duration can make the quotient infinite, which is reported as 0 as well.
    return std::isfinite(rate) ? rate : 0.0f;
}

template <class T> void deleteObject(MemoryAllocator* allocator, T* object)
{
    if (!object)
        return;
    // The object was placed into allocator memory with placement new, so it is destroyed by hand
    // and its block is returned to the same allocator; a plain delete would not match how it was
    // made.
    object->~T();
    allocator->Free(object);
}

// Removes the last entry of list and destroys it.
template <class T> void dropLast(Array<T*>& list)
{
    // Callers use this right after adding an entry, so the last entry is the one whose activation
    // just failed.
    T* stream = list[list.getSize() - 1];
    list.removeAt(list.getSize() - 1);
    deleteStream(stream);
}

} // namespace

VMFParser::VMFParser()
    : m_allocator(MemorySystem::DefaultHeapAllocator())
{
    // A failed create leaves m_reader null, which openInput reports as OUT_OF_MEMORY.
    m_reader = VMF::VMFFileReaderInterface::create();
}

VMFParser::~VMFParser()
{
    // The reader is closed and destroyed before the track list is freed and before the streamer it
    // reads from is closed.
    if (m_reader) {
        m_reader->close();
        VMF::VMFFileReaderInterface::destroy(m_reader);
    }
    freeTracks();
    m_streamer.close();
}

bool VMFParser::makeTracks()
{
    // An existing list is kept as it is; createStreams frees it first when it needs a fresh one.
    if (m_tracks)
        return true;
    void* block
        = m_allocator ? m_allocator->Allocate(sizeof(VMF::DynArray<VMF::TrackInformation>), 8) : nullptr;
    if (!block)
        return false;
    // Streams keep pointers into this list through setTrack, so it has to outlive them and may be
    // replaced only when they are bound to the new list.
    m_tracks = new (block) VMF::DynArray<VMF::TrackInformation>();
    return true;
}

void VMFParser::freeTracks()
{
    deleteObject(m_allocator, m_tracks);
    m_tracks = nullptr;
}

Error VMFParser::openInput(const FixedString<1024>& path, AudioList& audio, VideoList& video)
{
    // The streamer is opened before the reader is checked, so a missing file reports
    // FILE_NOT_FOUND even when the reader could not be made.
    if (m_streamer.open(path) != OK)
        return FILE_NOT_FOUND;
    if (!m_reader)
        return OUT_OF_MEMORY;
    const int64_t size = m_streamer.size();
    // A negative size becomes 0, and with a file size of 0 readKVRVideoMetadata has no room for
    // any package.
    m_fileSize = size > 0 ? uint64_t(size) : 0;
    // Any reader result other than OK and the two codes mapped here becomes FILE_OPEN_FAILED.
    switch (m_reader->initialize(&m_streamer)) {
    case VMF::OK:
        break;
    case 3:
        return FILE_NOT_SUPPORTED;
    case 1:
        return FILE_NOT_FOUND;
    default:
        return FILE_OPEN_FAILED;
    }
    // Initialization segment 0 decides the brands and streams; the initial metadata is read only
    // when stream creation succeeded.
    const Error prepared = prepareFile(audio, video, 0);
    if (prepared != OK)
        return prepared;
    return readInitialMetadata(path, audio, video);
}

Error VMFParser::prepareFile(AudioList& audio, VideoList& video, uint32_t initSegmentId)
{
    VMF::FourCC major;
    uint32_t minor = 0;
    if (m_reader->getMajorBrand(major, initSegmentId) != VMF::OK
        || m_reader->getMinorVersion(minor, initSegmentId) != VMF::OK)
        return INVALID_ARGUMENT;
    VMF::DynArray<VMF::FourCC> brands;
    if (m_reader->getCompatibleBrands(brands, initSegmentId) != VMF::OK)
        return INVALID_ARGUMENT;
    // An empty brand list is refused before the loop, since no brand could make it playable.
    if (brands.size == 0)
        return CONTENT_NOT_SUPPORTED;
    // Every brand is examined: one playable brand is enough, and the VR flavour comes from
    // whichever of "kvr1" or "vxvs" appears last. Example: {isom, kvr1} gives a playable VR file,
    // while {kvr1} alone is refused.
    bool playable = false;
    FileFormatType::Enum format = FileFormatType::OTHER;
    for (const VMF::FourCC& brand : brands) {
        playable = playable || isPlayableBrand(brand);
        if (isBrand(brand, "kvr1"))
            format = FileFormatType::VR;
        else if (isBrand(brand, "vxvs"))
            format = FileFormatType::VEXO;
    }
    if (!playable)
        return CONTENT_NOT_SUPPORTED;
    return createStreams(audio, video, format);
}

Error VMFParser::makeFormat(const VMF::TrackInformation& track, const VMF::FourCC& code, const MimeType* mime,
    float seconds, MediaFormat*& format)
{
    format = newStream<MediaFormat>(track.features, code, mime);
    if (!format)
        return OUT_OF_MEMORY;
    format->setDuration(durationUs(seconds));
    return OK;
}

Error VMFParser::createStreams(AudioList& audio, VideoList& video, FileFormatType::Enum format)
{
    m_fileFormat = format;
    // A second call drops the previous track list, so streams bound to it must not be used
    // afterwards.
    freeTracks();
    if (!makeTracks())
        return OUT_OF_MEMORY;
    if (m_reader->getTrackInformations(*m_tracks) != VMF::OK)
        return INVALID_ARGUMENT;

    // One counter numbers streams in the order they are made and is shared by reference with the
    // add methods.
    uint32_t streamId = 0;
    for (VMF::TrackInformation& track : *m_tracks) {
        // Each track needs at least one sample record, because its first sample supplies the
        // decoder code and configuration.
        if (track.sampleProperties.size == 0)
            return INVALID_ARGUMENT;
        VMF::FourCC code;
        float seconds = 0.0f;
        if (m_reader->getDecoderCodeType(track.trackId, track.sampleProperties[0].sampleId, code) != VMF::OK
            || m_reader->getPlaybackDurationInSecs(track.trackId, seconds) != VMF::OK)
            return INVALID_ARGUMENT;
        // In a suite file the "mp4v" track holds the package record rather than video; only its id
        // is kept, for readPackageMetadata.
        if (format == FileFormatType::VEXO && isBrand(code, "mp4v")) {
            m_packageTrackId = track.trackId;
            continue;
        }
        // VR metadata tracks wait for the second pass, so every stream they may describe already
        // exists. Example: tracks video, metadata, audio give ids 0 and 1 to the media streams and
        // 2 to the metadata stream.
        if (format == FileFormatType::VR && (track.features & VMF::IsMetadataTrack))
            continue;
        Error result = OK;
        // A track that has neither a known video code nor the audio flag makes no stream and is
        // passed over without error.
        if (isVideoCode(code))
            result = addVideoStream(track, code, seconds, format, streamId, video);
        else if (track.features & VMF::IsAudioTrack)
            result = addAudioStream(track, code, seconds, format, streamId, audio);
        if (result != OK)
            return result;
    }
    // Only VR files get timed-metadata streams; the metadata tracks of other files are ignored.
    if (format != FileFormatType::VR)
        return OK;
    for (VMF::TrackInformation& track : *m_tracks) {
        if (track.features & VMF::IsMetadataTrack) {
            const Error result = addMetadataStream(track, streamId, audio, video);
            if (result != OK)
                return result;
        }
    }
    return OK;
}

Error VMFParser::addVideoStream(VMF::TrackInformation& track, const VMF::FourCC& code, float seconds,
    FileFormatType::Enum fileFormat, uint32_t& streamId, VideoList& video)
{
    MediaFormat* format = nullptr;
    if (makeFormat(track, code, &MIMETYPE_NONE, seconds, format) != OK)
        return OUT_OF_MEMORY;
    // The frame rate is the track's sample-record count over its duration.
    format->setFrameRate(frameRate(track.sampleProperties.size, seconds));
    const VMF::SampleInformation& first = track.sampleProperties[0];
    VMF::DynArray<VMF::DecoderSpecificInfo> configuration;
    uint32_t width = 0, height = 0;
    if (m_reader->getDecoderConfiguration(track.trackId, first.sampleId, configuration) != VMF::OK
        || m_reader->getDisplayHeight(track.trackId, height) != VMF::OK
        || m_reader->getDisplayWidth(track.trackId, width) != VMF::OK) {
        deleteObject(m_allocator, format);
        return INVALID_ARGUMENT;
    }
    // The configuration belongs to the first sample's description index, which is the one the
    // stream starts with.
    format->setDecoderConfigInfo(configuration, first.sampleDescriptionIndex);
    // The reader gives unsigned sizes; they are clamped so the signed setters never receive a
    // negative value.
    format->setHeight(int32_t(height > INT32_MAX ? INT32_MAX : height));
    format->setWidth(int32_t(width > INT32_MAX ? INT32_MAX : width));
    VideoStream* stream = newStream<VideoStream>(format);
    if (!stream) {
        deleteObject(m_allocator, format);
        return OUT_OF_MEMORY;
    }
    stream->setTrack(&track);
    stream->setTimestamps(m_reader);
    // Suite streams get no id here; readPackageMetadata gives them one from the package records.
    if (fileFormat != FileFormatType::VEXO)
        stream->setStreamId(uint8_t(streamId++));

    // A plain stream and a new group get a decoder now; a stream no decoder can be made for is
    // dropped, so nothing feeds a decoder that does not exist. Alternates share their group's.
    if (track.alternateTrackIds.size == 0) {
        if (!video.add(stream)) {
            deleteStream(stream);
            return OUT_OF_MEMORY;
        }
        // The stream is added before activation so that dropLast can remove it; a failed
        // activation drops the stream but is not an error for openInput.
        if (stream->activate() != OK)
            dropLast(video);
        return OK;
    }
    // Only existing groups are searched: the stream joins the first group whose track id is one of
    // this track's alternates.
    for (VideoStream* entry : video) {
        if (!entry->hasAlternates())
            continue;
        for (uint32_t id : track.alternateTrackIds) {
            if (entry->getTrackId() == id) {
                // A fifth alternate does not fit: that track is skipped.
                if (static_cast<VideoStreamAltGroup*>(entry)->addAlternateStream(stream) < 0)
                    deleteStream(stream);
                // The search ends here whether or not the add succeeded, so a track joins at most
                // one group.
                return OK;
            }
        }
    }
    // No group matched, so this track starts a new group, holding itself as its first alternate.
    VideoStreamAltGroup* group = newStream<VideoStreamAltGroup>();
    if (!group) {
        deleteStream(stream);
        return OUT_OF_MEMORY;
    }
    // setCurrentStream receives the index that addAlternateStream returned for the new stream.
    group->setCurrentStream(group->addAlternateStream(stream));
    if (!video.add(group)) {
        deleteStream(group);
        return OUT_OF_MEMORY;
    }
    if (group->activate() != OK)
        dropLast(video);
    return OK;
}

Error VMFParser::addAudioStream(VMF::TrackInformation& track, const VMF::FourCC& code, float seconds,
    FileFormatType::Enum fileFormat, uint32_t& streamId, AudioList& audio)
{
    MediaFormat* format = nullptr;
    // Suite files mark their audio as Vorbis; other files pass MIMETYPE_NONE along with the code.
    const MimeType* mime = fileFormat == FileFormatType::VEXO ? &MIMETYPE_AUDIO_VORBIS : &MIMETYPE_NONE;
    if (makeFormat(track, code, mime, seconds, format) != OK)
        return OUT_OF_MEMORY;
    const VMF::SampleInformation& first = track.sampleProperties[0];
    VMF::DynArray<VMF::DecoderSpecificInfo> configuration;
    if (m_reader->getDecoderConfiguration(track.trackId, first.sampleId, configuration) != VMF::OK) {
        deleteObject(m_allocator, format);
        return INVALID_ARGUMENT;
    }
    format->setDecoderConfigInfo(configuration, first.sampleDescriptionIndex);
    AudioStream* stream = newStream<AudioStream>(format);
    if (!stream) {
        deleteObject(m_allocator, format);
        return OUT_OF_MEMORY;
    }
    stream->setTrack(&track);
    // This spatial-audio flag from the track's VR features later decides whether
    // readVexoAudioMetadata tries the stream.
    stream->setVexoAudioType((track.vrFeatures & VMF::HasSpatialAudioMetadata) != 0);
    stream->setTimestamps(m_reader);
    if (fileFormat != FileFormatType::VEXO)
        stream->setStreamId(uint8_t(streamId++));
    stream->activate();
    if (!audio.add(stream)) {
        deleteStream(stream);
        return OUT_OF_MEMORY;
    }
    return OK;
}

Error VMFParser::addMetadataStream(
    VMF::TrackInformation& track, uint32_t& streamId, AudioList& audio, VideoList& video)
{
    // Set before any check, so readInitialMetadata takes the metadata-track path even when this
    // track yields no stream.
    m_hasMetadataTracks = true;
    VMF::FourCC code;
    float seconds = 0.0f;
    // These are the same queries as in createStreams, made again because the first pass skipped
    // this track before building anything.
    if (m_reader->getDecoderCodeType(track.trackId, track.sampleProperties[0].sampleId, code) != VMF::OK
        || m_reader->getPlaybackDurationInSecs(track.trackId, seconds) != VMF::OK)
        return INVALID_ARGUMENT;
    MediaFormat* format = nullptr;
    if (makeFormat(track, code, &MIMETYPE_NONE, seconds, format) != OK)
        return OUT_OF_MEMORY;
    MediaStream* stream = newStream<MediaStream>(format);
    if (!stream) {
        deleteObject(m_allocator, format);
        return OUT_OF_MEMORY;
    }
    // The id is used up even when the stream finds no owner.
    stream->setStreamId(uint8_t(streamId++));
    stream->setTrack(&track);
    stream->setTimestamps(m_reader);

    const VMF::DynArray<uint32_t>* described = nullptr;
    // Only the first "cdsc" reference that lists at least one track id counts; other reference
    // types are ignored.
    for (const VMF::TypeToTrackIDs& reference : track.referenceTrackIds) {
        if (isBrand(reference.type, "cdsc") && reference.trackIds.size > 0) {
            described = &reference.trackIds;
            break;
        }
    }
    if (described) {
        // Video entries decide the match themselves from the whole id list; audio is matched only
        // against the first described track id.
        for (VideoStream* entry : video) {
            if (entry->matchAndAssignMetadataStream(stream, *described))
                return OK;
        }
        for (AudioStream* entry : audio) {
            if (entry->getTrackId() == (*described)[0]) {
                entry->setMetadataStream(stream);
                return OK;
            }
        }
    }
    // A stream with no owner is destroyed, and the open still succeeds.
    deleteStream(stream);
    return OK;
}

bool VMFParser::deviceSupports2VideoTracks()
{
    return true;
}

const VMF::TrackInformation* VMFParser::findTrack(uint32_t trackId) const
{
    // Before createStreams has made a list there is nothing to search.
    if (!m_tracks)
        return nullptr;
    for (const VMF::TrackInformation& track : *m_tracks) {
        if (track.trackId == trackId)
            return &track;
    }
    return nullptr;
}

} // namespace KVR
