// The provider thread: its loop, the load, audio feeding, video feeding, seeks, alternate-track
// switches and the end of buffering.
#include "VMFProviderPrivate.h"

#include "PlaybackCounters.h"
#include "VideoDecoder.h"
#include "VideoStreamAltGroup.h"

#include <kvr/LogDispatcher.h>
#include <kvr/MutexLock.h>
#include <kvr/StringFunctions.h>

#include <algorithm>

namespace KVR {

namespace {
const char* const kTag = "VMFProvider";
} // namespace

void VMFProviderPrivate::ProviderThread::run()
{
    m_provider->threadLoop();
}

VideoProviderState VMFProviderPrivate::readState()
{
    MutexLock lock(m_providerLock, true);
    return m_state;
}

bool VMFProviderPrivate::seekPending()
{
    return m_seekTargetUs >= 0 || m_seekFrame >= 0 || m_seekLandingUs >= 0;
}

void VMFProviderPrivate::threadLoop()
{
    m_threadId = pthread_self();
    m_threadIdSet = true;
    pthread_setname_np(pthread_self(), m_thread.getName());
    // The streams this thread opens make their decoders here; the provider's end releases them.
    VideoDecoder::setThreadOwner(this);
    // Whether the last pass moved any packet: a side with nothing to move (its stream ended, the
    // sound not playing) counts as saturated, so that the thread does not spin through the tail.
    bool audioMoved = false;
    bool videoMoved = false;
    uint64_t cpuUs = PlaybackCounters::threadCpuUs();
    for (;;) {
        // What the last pass reported, now that it holds none of the provider's locks.
        deliverReports(false);
        const uint64_t nowCpuUs = PlaybackCounters::threadCpuUs();
        PlaybackCounters::providerWorked(nowCpuUs - cpuUs);
        cpuUs = nowCpuUs;
        VideoProviderState state = readState();
        if (state == VideoProviderState::ControlRequest)
            m_acknowledged.Signal();
        const bool audioFull = m_audioHold || !audioMoved;
        const bool videoFull = m_decoderFull || !videoMoved;
        if ((audioFull && videoFull)
            || (state != VideoProviderState::Playing && state != VideoProviderState::Buffering))
            m_wake.Wait(IdleWaitMs);
        state = readState();
        if (state == VideoProviderState::Stopped || state == VideoProviderState::ShutDown) {
            deliverReports(false);
            return;
        }
        audioMoved = videoMoved = false;
        // A load comes before any seek: a seek needs the movie's streams.
        if (state == VideoProviderState::SourceSet && !loadWhenRequested())
            continue;
        if (!seekPending()
            && (state == VideoProviderState::Paused || state == VideoProviderState::EndOfFile
                || state == VideoProviderState::ControlRequest))
            continue;
        if (state != VideoProviderState::EndOfFile && !m_audioHold)
            audioMoved = readAudio() > 0;
        videoMoved = processVideo() > 0;
    }
}

bool VMFProviderPrivate::loadWhenRequested()
{
    {
        MutexLock lock(m_providerLock, true);
        if (!m_loadRequested)
            return true;
    }
    uint32_t streams = 0;
    {
        MutexLock textures(m_textureLock, true);
        streams = m_streamManager.getNrStreams();
    }
    // The streams of an earlier source are still going.
    if (streams > 0) {
        Thread::sleep(5);
        return false;
    }
    {
        MutexLock lock(m_providerLock, true);
        m_loadRequested = false;
    }
    finishLoad(load());
    return true;
}

Error VMFProviderPrivate::load()
{
    MutexLock streams(m_streamLock, true);
    MutexLock textures(m_textureLock, true);
    m_metadataChanged = true;
    SourcePath source;
    {
        MutexLock lock(m_providerLock, true);
        m_selected.primarySources.clear();
        m_selected.secondarySources.clear();
        source = m_source;
    }
    m_latestSynced.clear();
    m_lastRenderedUs = 0;
    m_positionOwed = true;
    m_synchronizer.stopSyncRunning();

    Error result = m_streamManager.openInput(source);
    if (result == Error(3)) {
        reportError(result);
        result = OK;
    }
    // The file's own refusal says more than "no video".
    if (result == OK && m_streamManager.getVideoStreams().isEmpty())
        result = NOT_AVAILABLE;
    if (result != OK)
        return result;
    assignMetadata();
    return initializeAudio();
}

Error VMFProviderPrivate::initializeAudio()
{
    AudioInputBuffer* input = m_audioInput.load();
    if (!input)
        return INVALID_STATE;
    Array<AudioStream*>& audio = m_streamManager.getAudioStreams();
    MetadataParser::AudioSourceMap& sources = m_streamManager.getAudioSourceMetadata();
    // One input plays one sound track: the first that brings a decoder configuration (MP3 in an
    // "mp4a" entry brings none), else the first. Further tracks (another language, a commentary)
    // are not played: their packets would go to the one decoder in turn with the first's.
    AudioStream* played = audio.isEmpty() ? nullptr : audio[0];
    for (AudioStream* stream : audio) {
        uint64_t size = 0;
        if (stream->getFormat() && stream->getFormat()->getDecoderConfigInfo(size) && size > 0) {
            played = stream;
            break;
        }
    }
    MediaFormat* format = played ? played->getFormat() : nullptr;
    bool refused = false;
    if (!played) {
        input->initializeForNoAudio();
    } else if (format) {
        uint64_t configSize = 0;
        const uint8_t* config = format->getDecoderConfigInfo(configSize);
        MediaStream* metadata = played->getMetadataStream();
        if (played->isVexoAudioType() && metadata && metadata->getFormat()) {
            uint64_t spatialSize = 0;
            const uint8_t* spatial = metadata->getFormat()->getDecoderConfigInfo(spatialSize);
            input->initializeForVexoInput(1, const_cast<uint8_t*>(config), size_t(configSize),
                const_cast<uint8_t*>(spatial), size_t(spatialSize));
        } else if (StringCompare(format->getMimeType(), MIMETYPE_AUDIO_VORBIS) == 1) {
            // No decoder plays it: the movie plays without sound.
            input->initializeForNoAudio();
            refused = true;
        } else {
            input->initializeForEncodedInput(1, const_cast<uint8_t*>(config), size_t(configSize));
        }
        if (!refused)
            input->setMetadata(0, sources, 0);
    }
    if (refused)
        reportError(CONTENT_NOT_SUPPORTED);
    m_firstAudio = played;
    m_metadataRefreshed = true;
    return OK;
}

void VMFProviderPrivate::finishLoad(Error result)
{
    {
        // A seek asked for before the movie was open (Space while it loads seeks to 0) has no
        // first presentation time to count from: dropped. A resume that came with it still plays.
        MutexLock lock(m_providerLock, true);
        m_seekTargetUs = -1;
        m_seekFrame = -1;
    }
    if (result != OK) {
        reportError(result);
        MutexLock lock(m_providerLock, true);
        if (m_state != VideoProviderState::ShutDown)
            enterState(VideoProviderState::Stopped);
        return;
    }
    MutexLock streams(m_streamLock, true);
    MutexLock lock(m_providerLock, true);
    Array<VideoStream*>& video = m_streamManager.getVideoStreams();
    m_frameCount = video[0]->getFrameCount();
    m_durationUs = video[0]->getFormat() ? video[0]->getFormat()->durationUs() : 0;
    if (m_state == VideoProviderState::SourceSet)
        enterState(VideoProviderState::Buffering);
}

int VMFProviderPrivate::readAudio()
{
    MutexLock streams(m_streamLock, true);
    AudioInputBuffer* input = m_audioInput.load();
    if (!input)
        return 0;
    if (input->getState() != AudioState::Playing && m_state != VideoProviderState::Buffering)
        return 0;
    int written = 0;
    // The one sound track played.
    if (AudioStream* stream = m_firstAudio.load()) {
        for (int n = 0; n < AudioPacketsPerPass; ++n) {
            VMFMediaPacket* packet = m_streamManager.getNextFrame(stream);
            if (!packet) {
                input->setState(AudioState::EndOfInput);
                break;
            }
            const VideoProviderState state = m_state;
            if (state != VideoProviderState::Playing && state != VideoProviderState::Buffering)
                break;
            const Error result = input->write(0, packet);
            if (result == BUFFER_FULL)
                m_audioHold = true;
            if (result != OK)
                break;
            if (state == VideoProviderState::Buffering)
                soundWritten(*packet);
            stream->popFirstFilledPacket();
            stream->returnEmptyPacket(packet);
            stream->packetSent();
            ++written;
        }
        if (stream->getBufferedPacketCount() >= HoldPackets)
            m_audioHold = true;
    }
    return written;
}

void VMFProviderPrivate::soundWritten(const VMFMediaPacket& packet)
{
    MutexLock lock(m_providerLock, true);
    m_soundStart.written(packet.getPresentationTimeUs(), packet.getDurationUs());
}

void VMFProviderPrivate::followHeadYaw()
{
    const float yaw = headYaw();
    for (VideoStream* stream : m_streamManager.getVideoStreams()) {
        if (!stream->setYaw(yaw))
            continue;
        if (!stream->hasAlternates())
            continue;
        VideoStream* alternate = static_cast<VideoStreamAltGroup*>(stream)->findStream(yaw);
        if (!alternate)
            break;
        const int64_t nextMs = m_streamManager.getNextVideoTimestampUs() / 1000;
        const int64_t syncMs = m_streamManager.findAndSeekSyncFrameMs(
            uint32_t(nextMs < 0 ? 0 : nextMs), alternate, SeekSyncFrame::NEXT);
        if (syncMs >= 0)
            m_altSwitchUs = syncMs * 1000;
    }
}

bool VMFProviderPrivate::seek()
{
    int64_t target = -1;
    int32_t frame = -1;
    bool playing = false;
    {
        MutexLock lock(m_providerLock, true);
        m_synchronizer.stopSyncRunning();
        if (AudioInputBuffer* input = m_audioInput.load())
            input->setState(AudioState::Paused);
        m_audioHold = true;
        playing = m_state == VideoProviderState::Playing;
        if (playing)
            m_playRequested = true;
        target = m_seekTargetUs.exchange(-1);
        frame = m_seekFrame.exchange(-1);
        m_seeking = true;
    }
    int64_t reached = target;
    const bool moved = target >= 0 ? m_streamManager.seekToUs(reached, SeekSyncFrame::PREVIOUS)
                                   : m_streamManager.seekToFrame(frame, reached);
    if (!moved) {
        reportError(UNKNOWN_ERROR);
        MutexLock lock(m_providerLock, true);
        m_seeking = false;
        // Playing plays on, and a resume made during the seek from a pause plays from there. No
        // request outlives the seek: at the end of the movie there is nothing to play, and a later
        // seek plays only when asked to. Buffering keeps the request for its own end.
        const VideoProviderState state = m_state;
        const bool play = (playing && state == VideoProviderState::Playing)
            || (m_playRequested && state == VideoProviderState::Paused);
        if (state != VideoProviderState::Buffering)
            m_playRequested = false;
        if (play)
            startPlayback(false);
        return false;
    }
    m_synchronizer.seekTo(reached);
    if (AudioInputBuffer* input = m_audioInput.load())
        input->flush();
    {
        // The sound after the seek starts at its first packet at or after the landing.
        MutexLock lock(m_providerLock, true);
        m_soundStart.reset();
        m_clockPictureUs = reached;
        m_placeClock = true;
        m_clockFromLanding = true;
    }
    m_audioHold = false;
    {
        MutexLock textures(m_textureLock, true);
        // A packet read before the seek would otherwise be played first.
        for (AudioStream* stream : m_streamManager.getAudioStreams())
            stream->resetPackets();
        for (VideoStream* stream : m_streamManager.getVideoStreams()) {
            stream->resetPackets();
            if (VideoDecoder* decoder = stream->getDecoder())
                decoder->reset();
            // Nothing of the new place is shown yet: a frame shown before a seek back would
            // otherwise count as landed, and playing would start before decoding caught up.
            stream->setLastDecodedFramePTSUs(-1);
        }
    }
    MutexLock lock(m_providerLock, true);
    m_seekLandingUs = reached;
    m_positionOwed = true;
    m_seeking = false;
    const VideoProviderState state = m_state;
    if (state != VideoProviderState::ControlRequest && state != VideoProviderState::Stopped
        && state != VideoProviderState::ShutDown)
        enterState(VideoProviderState::Buffering);
    return true;
}

int VMFProviderPrivate::processVideo()
{
    MutexLock streams(m_streamLock, true);
    Array<VideoStream*>& video = m_streamManager.getVideoStreams();
    if (video.isEmpty())
        return 0;
    followHeadYaw();
    if (m_seekTargetUs >= 0 || m_seekFrame >= 0) {
        if (!seek())
            return 0;
    }
    int taken = 0;
    VideoProviderState state;
    int64_t elapsedUs = 0;
    CoreProvider::SourceList wanted;
    {
        MutexLock lock(m_providerLock, true);
        state = m_state;
        elapsedUs = m_synchronizer.getElapsedTimeUs();
        wanted = m_selected.primarySources;
    }
    const int64_t landingUs = m_seekLandingUs;
    bool buffering = false;
    for (VideoStream* stream : video) {
        VideoDecoder* decoder = stream->getDecoder();
        if (!decoder || decoder->isOutputEOS())
            continue;
        VideoStream::SourceIds ids;
        for (uint8_t id : wanted)
            ids.add(id);
        const bool selected = wanted.isEmpty() || stream->contains(ids);
        stream->setSelected(selected);

        if (m_altSwitchUs >= 0 && stream->hasAlternates()
            && m_streamManager.getNextVideoTimestampUs() >= m_altSwitchUs) {
            auto* group = static_cast<VideoStreamAltGroup*>(stream);
            if (group->switchStream(m_altSwitchUs))
                LogDispatcher::logInfo(kTag, "alternate track %u from %lld us",
                    group->getCurrentStream()->getTrackId(), static_cast<long long>(m_altSwitchUs));
            m_altSwitchUs = -1;
        }

        if (VMFMediaPacket* packet = m_streamManager.getNextFrame(stream)) {
            if (!m_firstPacketSeen && landingUs < 0) {
                m_firstPacketSeen = true;
                // Samples decoded and not shown (from the key frame before a cut on) come first:
                // the movie starts at the stream's first time shown.
                const int64_t firstUs = packet->isOutput()
                    ? packet->getPresentationTimeUs()
                    : std::max<int64_t>(0, stream->getFirstPtsMs()) * 1000;
                m_firstPtsUs = firstUs;
                m_synchronizer.seekTo(firstUs);
                MutexLock lock(m_providerLock, true);
                m_clockPictureUs = firstUs;
            }
            if (decoder->addMediaPacket(packet)) {
                stream->popFirstFilledPacket();
                stream->returnEmptyPacket(packet);
                ++taken;
            } else {
                m_decoderFull = true;
            }
        } else {
            decoder->setInputEOS();
        }

        if (state == VideoProviderState::Buffering && !buffering)
            buffering = decoder->isBuffering() || landingUs >= 0;
        if (landingUs >= 0) {
            const bool left = decoder->discardFrame(landingUs - 1);
            if (!selected || !left)
                continue;
        }
        if (selected)
            decoder->updateFrameCache(elapsedUs);
    }
    // A decoder that took a packet has room again: the next pass goes on at once instead of
    // waiting for the render thread's next step.
    if (taken > 0)
        m_decoderFull = false;
    if (state == VideoProviderState::Buffering && !buffering)
        endBuffering();
    return taken;
}

void VMFProviderPrivate::endBuffering()
{
    MutexLock lock(m_providerLock, true);
    // Only the buffering this step saw ends; a request that came meanwhile keeps its state.
    if (m_state != VideoProviderState::Buffering)
        return;
    const bool play = m_playRequested;
    m_playRequested = false;
    // The clock waits for the sound to start.
    if (play)
        startPlayback(true);
    else
        enterState(VideoProviderState::Paused);
}

} // namespace KVR
