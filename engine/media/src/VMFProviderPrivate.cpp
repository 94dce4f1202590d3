// The movie provider's life, its control requests and the player-facing operations.
#include "VMFProviderPrivate.h"

#include "VideoDecoder.h"

#include <kvr/MutexLock.h>
#include <kvr/StringFunctions.h>

#include <cmath>

namespace KVR {

VMFProviderPrivate::VMFProviderPrivate(MemoryAllocator* allocator, Synchronizer::TimeSource time)
    : m_allocator(allocator)
    , m_thread(this)
    , m_synchronizer(time)
    , m_wake(false, false)
    , m_metadata(allocator)
    , m_textures(allocator)
    , m_acknowledged(false, false)
{
    m_thread.create();
    VideoDecoder::reserveDecoders();
    m_thread.start();
}

VMFProviderPrivate::~VMFProviderPrivate()
{
    {
        MutexLock lock(m_providerLock, true);
        m_state = VideoProviderState::ShutDown;
    }
    if (AudioInputBuffer* input = m_audioInput.load()) {
        input->flush();
        input->removeObserver(this);
        input->removeObserver(&m_synchronizer);
    }
    m_wake.Signal();
    m_thread.stopJoin();
    {
        MutexLock streams(m_streamLock, true);
        MutexLock textures(m_textureLock, true);
        m_firstAudio = nullptr;
        m_streamManager.resetStreams();
    }
    VideoDecoder::releaseDecoders(this);
}

bool VMFProviderPrivate::onProviderThread() const
{
    return m_threadIdSet && pthread_equal(m_threadId.load(), pthread_self());
}

void VMFProviderPrivate::enterState(VideoProviderState state)
{
    m_state = state;
    report(state);
}

void VMFProviderPrivate::report(VideoProviderState state)
{
    std::lock_guard<std::mutex> lock(m_reportLock);
    m_reports.push_back(Report { std::this_thread::get_id(), false, true, state, OK });
}

void VMFProviderPrivate::reportError(Error error)
{
    std::lock_guard<std::mutex> lock(m_reportLock);
    m_reports.push_back(Report { std::this_thread::get_id(), false, false, VideoProviderState::None, error });
}

bool VMFProviderPrivate::mayDeliverNext(std::thread::id self) const
{
    return !m_reports.empty() && (m_reports.front().owner == self || m_reports.front().released);
}

bool VMFProviderPrivate::hasReports(std::thread::id self) const
{
    for (const Report& queued : m_reports) {
        if (queued.owner == self)
            return true;
    }
    return false;
}

void VMFProviderPrivate::deliverReports(bool waitForOwn)
{
    const std::thread::id self = std::this_thread::get_id();
    std::unique_lock<std::mutex> lock(m_reportLock);
    // Called from inside this thread's own turn (a control called from a report): the turn goes on
    // with them after the report under way.
    while (hasReports(self) && m_deliverer != self) {
        if (m_deliverer == std::thread::id() && mayDeliverNext(self)) {
            m_deliverer = self;
            while (mayDeliverNext(self)) {
                const Report next = m_reports.front();
                m_reports.pop_front();
                lock.unlock();
                if (VideoProviderObserver* observer = m_observer.load()) {
                    if (next.isState)
                        observer->onVideoProviderStateChanged(next.state);
                    else
                        observer->onErrorOccurred(next.error);
                }
                lock.lock();
            }
            m_deliverer = std::thread::id();
            m_reportsGone.notify_all();
            continue;
        }
        if (!waitForOwn) {
            // Left to the thread that delivers next, after the reports before them.
            for (Report& queued : m_reports) {
                if (queued.owner == self)
                    queued.released = true;
            }
            m_reportsGone.notify_all();
            return;
        }
        m_reportsGone.wait(lock,
            [&] { return !hasReports(self) || (m_deliverer == std::thread::id() && mayDeliverNext(self)); });
    }
}

void VMFProviderPrivate::beginControlRequest(bool wakeThread)
{
    {
        MutexLock lock(m_providerLock, true);
        m_acknowledged.Reset();
        m_state = VideoProviderState::ControlRequest;
        AudioInputBuffer* input = m_audioInput.load();
        if (m_synchronizer.isSyncRunning() && input)
            input->setState(AudioState::Changing);
    }
    if (wakeThread)
        m_wake.Signal();
    // A request made from an observer on the thread itself is already between the thread's steps.
    if (!onProviderThread())
        m_acknowledged.Wait(ControlWaitMs);
}

void VMFProviderPrivate::startPlayback(bool waitForAudio)
{
    // The clock stood at the picture while buffering, so that the first picture or the seek's
    // landing showed; it counts from where the sound begins once that sound plays.
    if (m_placeClock && m_clockPictureUs >= 0) {
        m_placeClock = false;
        const int64_t baseUs = m_soundStart.clockBaseUs(m_clockPictureUs);
        m_synchronizer.seekTo(m_clockFromLanding && baseUs < m_clockPictureUs ? m_clockPictureUs : baseUs);
    }
    m_synchronizer.setSyncRunning(waitForAudio);
    AudioInputBuffer* input = m_audioInput.load();
    if (input && input->isInitialized()) {
        input->setState(AudioState::Playing);
        m_audioHold = false;
    } else {
        m_audioHold = true;
    }
    enterState(VideoProviderState::Playing);
}

Error VMFProviderPrivate::setAudioInputBuffer(AudioInputBuffer* input)
{
    MutexLock streams(m_streamLock, true);
    MutexLock lock(m_providerLock, true);
    if (AudioInputBuffer* old = m_audioInput.load()) {
        old->removeObserver(this);
        old->removeObserver(&m_synchronizer);
    }
    m_audioInput = input;
    m_synchronizer.setAudioSource(input);
    if (input) {
        input->setObserver(this);
        input->setObserver(&m_synchronizer);
    }
    return OK;
}

Error VMFProviderPrivate::setObserver(VideoProviderObserver* observer)
{
    VideoProviderObserver* none = nullptr;
    return m_observer.compare_exchange_strong(none, observer) ? OK : ALREADY_SET;
}

void VMFProviderPrivate::removeObserver()
{
    m_observer = nullptr;
}

VideoProviderState VMFProviderPrivate::getState()
{
    return m_state;
}

Error VMFProviderPrivate::setSource(const SourcePath& source)
{
    {
        MutexLock lock(m_providerLock, true);
        if (StringCompare(source.getData(), m_source.getData()) == 1)
            return NOT_CHANGED;
    }
    beginControlRequest(false);
    {
        // The streams are the thread's: a request that timed out waits here for its step to end.
        MutexLock streams(m_streamLock, true);
        MutexLock textures(m_textureLock, true);
        MutexLock lock(m_providerLock, true);
        m_firstAudio = nullptr;
        m_streamManager.resetStreams();
        m_textures.clear();
        m_latestSynced.clear();
        m_source = source;
        m_seekTargetUs = -1;
        m_seekFrame = -1;
        m_seekLandingUs = -1;
        m_altSwitchUs = -1;
        m_firstPacketSeen = false;
        m_soundStart.reset();
        m_clockPictureUs = -1;
        m_placeClock = true;
        m_clockFromLanding = false;
        enterState(VideoProviderState::SourceSet);
        m_metadataRefreshed = true;
    }
    deliverReports(!onProviderThread());
    {
        // Taken up once the observer has heard of the new source, as requests it makes then come
        // before the load.
        MutexLock lock(m_providerLock, true);
        m_loadRequested = true;
    }
    m_wake.Signal();
    return OK;
}

Error VMFProviderPrivate::start()
{
    {
        MutexLock lock(m_providerLock, true);
        if (m_source.isEmpty() || !m_audioInput.load())
            return INVALID_STATE;
        switch (m_state.load()) {
        case VideoProviderState::SourceSet:
        case VideoProviderState::Buffering:
            m_playRequested = true;
            break;
        case VideoProviderState::Playing:
            return NOT_CHANGED;
        case VideoProviderState::Paused:
        // At the end as a resume does: a seek asked for or under way plays from where it lands;
        // without one the movie stays at its end.
        case VideoProviderState::EndOfFile:
            resumeLocked();
            break;
        default:
            break;
        }
        m_decoderFull = false;
    }
    deliverReports(!onProviderThread());
    return OK;
}

Error VMFProviderPrivate::pause()
{
    {
        MutexLock lock(m_providerLock, true);
        const VideoProviderState state = m_state;
        // A stopped provider stays stopped, so that the front can replace it.
        if (state == VideoProviderState::Stopped || state == VideoProviderState::ShutDown)
            return INVALID_STATE;
        // A load or seek under way still buffers its first picture; it then stays paused.
        if (state == VideoProviderState::SourceSet || state == VideoProviderState::Buffering) {
            m_playRequested = false;
            return OK;
        }
    }
    beginControlRequest(true);
    {
        MutexLock lock(m_providerLock, true);
        // Also the play a seek from playing keeps for its landing: the pause comes after it.
        m_playRequested = false;
        enterState(VideoProviderState::Paused);
        m_synchronizer.stopSyncRunning();
        if (AudioInputBuffer* input = m_audioInput.load())
            input->setState(AudioState::Paused);
        m_audioHold = true;
    }
    deliverReports(!onProviderThread());
    return OK;
}

Error VMFProviderPrivate::resume()
{
    Error result = OK;
    {
        MutexLock lock(m_providerLock, true);
        result = resumeLocked();
    }
    deliverReports(!onProviderThread());
    return result;
}

Error VMFProviderPrivate::resumeLocked()
{
    switch (m_state.load()) {
    case VideoProviderState::Buffering:
        m_playRequested = true;
        return OK;
    case VideoProviderState::Paused:
        // The seek under way enters buffering, which plays on only when asked to.
        if (m_seeking) {
            m_playRequested = true;
            return OK;
        }
        startPlayback(false);
        return OK;
    default:
        if (m_seekTargetUs >= 0 || m_seekFrame >= 0 || m_seeking) {
            m_playRequested = true;
            return OK;
        }
        return NOT_CHANGED;
    }
}

Error VMFProviderPrivate::stop()
{
    if (m_state == VideoProviderState::Stopped)
        return NOT_CHANGED;
    beginControlRequest(false);
    Error result = OK;
    {
        MutexLock lock(m_providerLock, true);
        enterState(VideoProviderState::Stopped);
        if (m_synchronizer.isSyncRunning()) {
            if (AudioInputBuffer* input = m_audioInput.load())
                input->setState(AudioState::Paused);
            m_synchronizer.stopSyncRunning();
        } else {
            result = NOT_CHANGED;
        }
    }
    deliverReports(!onProviderThread());
    return result;
}

// A seek asked for while playing plays on from its landing, even when the movie reaches its end
// before the provider thread takes the seek up.
void VMFProviderPrivate::keepPlayingAfterSeekLocked()
{
    if (m_state == VideoProviderState::Playing)
        m_playRequested = true;
}

Error VMFProviderPrivate::seekToMs(uint64_t milliseconds)
{
    {
        MutexLock lock(m_providerLock, true);
        // Beyond any movie: refused by the stream manager, not wrapped.
        const uint64_t capped
            = milliseconds > uint64_t(INT64_MAX / 2000) ? uint64_t(INT64_MAX / 2000) : milliseconds;
        m_seekTargetUs = int64_t(capped) * 1000 + m_firstPtsUs;
        keepPlayingAfterSeekLocked();
    }
    m_wake.Signal();
    return OK;
}

Error VMFProviderPrivate::seekToFrame(uint64_t frame)
{
    {
        MutexLock lock(m_providerLock, true);
        m_seekFrame = frame > uint64_t(INT32_MAX) ? INT32_MAX : int32_t(frame);
        keepPlayingAfterSeekLocked();
    }
    m_wake.Signal();
    return OK;
}

uint64_t VMFProviderPrivate::durationMs()
{
    const int64_t duration = m_durationUs;
    return duration > 0 ? uint64_t(duration / 1000) : 0;
}

uint64_t VMFProviderPrivate::elapsedTimeMs()
{
    const int64_t last = m_lastRenderedUs;
    const int64_t first = m_firstPtsUs;
    return last < first ? 0 : uint64_t((last - first) / 1000);
}

uint64_t VMFProviderPrivate::numberOfFrames()
{
    return m_frameCount;
}

float VMFProviderPrivate::fps()
{
    MutexLock textures(m_textureLock, true);
    Array<VideoStream*>& video = m_streamManager.getVideoStreams();
    if (video.isEmpty() || !video[0]->getFormat())
        return 0.0f;
    return video[0]->getFormat()->frameRate();
}

uint64_t VMFProviderPrivate::currentFrame()
{
    // The cursor moves under the stream lock.
    MutexLock streams(m_streamLock, true);
    MutexLock textures(m_textureLock, true);
    Array<VideoStream*>& video = m_streamManager.getVideoStreams();
    if (video.isEmpty())
        return 0;
    uint32_t sampleId = 0;
    if (video[0]->peekNextSample(sampleId) == END_OF_STREAM)
        return video[0]->getFrameCount();
    return sampleId;
}

void VMFProviderPrivate::setHeadTransform(const Quaternion& q)
{
    MutexLock lock(m_providerLock, true);
    m_head = q;
    float sine = 2.0f * (q.w * q.x - q.y * q.z);
    sine = sine > 1.0f ? 1.0f : (sine < -1.0f ? -1.0f : sine);
    // Looking far up or down, the yaw is not defined well: the last one stays.
    if (std::fabs(std::asin(sine)) > 1.0f)
        return;
    float yaw = std::atan2(2.0f * (q.x * q.z + q.w * q.y), 1.0f - 2.0f * (q.x * q.x + q.y * q.y));
    if (yaw < 0.0f)
        yaw += 6.2831853f;
    yaw *= 57.295776f;
    m_headYaw = yaw >= 360.0f ? yaw - 360.0f : yaw;
}

float VMFProviderPrivate::headYaw()
{
    MutexLock lock(m_providerLock, true);
    return m_headYaw;
}

void VMFProviderPrivate::onPlaybackStarted(int64_t) { }

void VMFProviderPrivate::onSamplesConsumed(uint8_t)
{
    AudioStream* stream = m_firstAudio.load();
    if (!stream)
        return;
    stream->packetConsumed();
    if (stream->getBufferedPacketCount() <= HoldReleasePackets)
        m_audioHold = false;
}

void VMFProviderPrivate::onOutOfSamples(uint8_t)
{
    m_audioHold = false;
    m_wake.Signal();
}

void VMFProviderPrivate::onAudioErrorOccurred(Error error)
{
    reportError(error);
    deliverReports(false);
}

} // namespace KVR
