// Player facade: construction of the owned parts, forwarding and code conversion.
#include "VexoPlayerPrivate.h"

#include <kvr/Engine.h>
#include <kvr/RenderBackend.h>
#include <vexo/Conversions.h>
#include <vexo/PlayerConversions.h>

#include "DecoderTextures.h"
#include "LaunchLog.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>
#include <thread>

namespace VEXO {

namespace {

constexpr uint16_t kVersion[4] = { 1, 0, 1, 0 };
// The facade version as text, shared by every facade's launch log.
char s_versionText[32];

} // namespace

VexoPlayerPrivate::VexoPlayerPrivate(KVR::MemoryAllocator* allocator)
    : m_allocator(allocator)
{
    m_provider = KVR::createVideoProvider();
    if (m_provider)
        m_provider->setObserver(this);
    m_renderingManager = KVR::createRenderingManager();
    m_audioRenderer = KVR::createAudioRenderer(this);
    if (m_provider && m_audioRenderer)
        m_provider->setAudioInputBuffer(m_audioRenderer->getAudioInputBuffer());
    std::snprintf(s_versionText, sizeof(s_versionText), "%d.%d.%d", kVersion[0], kVersion[1], kVersion[2]);
    void* block = m_allocator->Allocate(sizeof(KVR::LaunchLog), 8);
    if (block)
        m_launchLog = new (block) KVR::LaunchLog(s_versionText);
}

VexoPlayerPrivate::~VexoPlayerPrivate()
{
    if (m_launchLog) {
        m_launchLog->~LaunchLog();
        m_allocator->Free(m_launchLog);
    }
    // The provider feeds the audio renderer, and the renderer's thread reaches the output through
    // this facade: both go before the output does.
    KVR::destroyVideoProvider(m_provider);
    m_provider = nullptr;
    KVR::destroyAudioRenderer(m_audioRenderer);
    m_audioRenderer = nullptr;
    m_directRouting = false;
    KVR::destroyAudioBackend(m_audioBackend.exchange(nullptr));
    KVR::destroyRenderingManager(m_renderingManager);
    m_renderingManager = nullptr;
    // Destroyed with its context current: what its decoders left behind goes now, also when its
    // frames were drawn on another thread.
    KVR::DecoderTextures::deleteOrphans(this);
}

bool VexoPlayerPrivate::isComplete() const
{
    return m_provider && m_renderingManager && m_audioRenderer && m_launchLog;
}

template <typename Call> bool VexoPlayerPrivate::withBackend(Call call)
{
    // Counted before the output is read: resetAudio takes it away first and then waits for the
    // count to fall to 0, so a call either sees none or finishes before it goes.
    ++m_backendUsers;
    KVR::AudioBackend* backend = m_directRouting ? m_audioBackend.load() : nullptr;
    if (backend)
        call(*backend);
    --m_backendUsers;
    return backend != nullptr;
}

VersionNumber VexoPlayerPrivate::getVersionNumber()
{
    VersionNumber version;
    version.major = kVersion[0];
    version.minor = kVersion[1];
    version.patch = kVersion[2];
    version.build = kVersion[3];
    return version;
}

IAudio* VexoPlayerPrivate::getAudio()
{
    return this;
}

IPlaybackControls* VexoPlayerPrivate::getPlaybackControls()
{
    return this;
}

IRenderer* VexoPlayerPrivate::getRenderer()
{
    return this;
}

uint32_t VexoPlayerPrivate::createNativeRenderTarget(void* nativeHandle, uint16_t width, uint16_t height)
{
    return m_renderingManager->createNativeRenderTarget(nativeHandle, width, height);
}

void VexoPlayerPrivate::destroyNativeRenderTarget(uint32_t handle)
{
    m_renderingManager->destroyNativeRenderTarget(handle);
}

void* VexoPlayerPrivate::getNativeRenderTargetHandle(uint32_t handle)
{
    return m_renderingManager->getNativeRenderTargetHandle(handle);
}

void VexoPlayerPrivate::prepareRenderFrame(const HMDHeadTransform& head)
{
    KVR::RenderBackend::activate();
    m_renderThread = std::this_thread::get_id();
    // Decoder objects belong to this facade's context, whichever thread draws its frames; those of
    // decoders destroyed by a stop on another thread go now.
    KVR::DecoderTextures::setCurrentContext(this);
    KVR::DecoderTextures::deleteOrphans();
    m_renderingManager->prepareRenderFrame(convertHeadTransform(head));
}

void VexoPlayerPrivate::renderFrame(const HMDEyeSurface& surface)
{
    m_renderingManager->renderFrame(convertEyeSurface(surface));
}

void VexoPlayerPrivate::finishRenderFrame()
{
    m_renderingManager->finishRenderFrame();
    KVR::DecoderTextures::setCurrentContext(nullptr);
    KVR::RenderBackend::deactivate();
}

void VexoPlayerPrivate::setVideoPlaybackObserver(VideoPlaybackObserver* observer)
{
    m_playbackObserver = observer;
}

VideoPlaybackState VexoPlayerPrivate::getVideoPlaybackState()
{
    return convertVideoPlaybackState(m_provider->getState());
}

Result VexoPlayerPrivate::loadVideo(const char* path)
{
    if (!m_audioInitialized)
        return Result::INVALID_STATE;
    KVR::SourcePath source;
    if (path) {
        // Refused, not cut: a shortened path could name another file.
        if (strnlen(path, KVR::SourcePath::getCapacity()) >= KVR::SourcePath::getCapacity())
            return Result::INVALID_ARGUMENT;
        source = path;
    }
    const KVR::Error result = m_provider->loadSource(source);
    if (result == KVR::OK)
        m_renderingManager->initialize(m_provider);
    return convertResult(result);
}

Result VexoPlayerPrivate::play()
{
    withBackend([](KVR::AudioBackend& backend) { backend.play(); });
    return convertResult(m_provider->start());
}

Result VexoPlayerPrivate::pause()
{
    withBackend([](KVR::AudioBackend& backend) { backend.pause(); });
    return convertResult(m_provider->pause());
}

Result VexoPlayerPrivate::resume()
{
    withBackend([](KVR::AudioBackend& backend) { backend.play(); });
    return convertResult(m_provider->resume());
}

Result VexoPlayerPrivate::stop()
{
    withBackend([](KVR::AudioBackend& backend) { backend.stop(); });
    m_renderingManager->deinitialize();
    // On the thread that draws this facade's frames its context is current, frame or not (the
    // player item stops between frames, and draws again only once another movie has loaded): the
    // decoders' OpenGL objects go with the stop, not at the next frame. Elsewhere they wait for it.
    const bool renderThread = m_renderThread.load() == std::this_thread::get_id();
    const void* previous = renderThread ? KVR::DecoderTextures::setCurrentContext(this) : nullptr;
    const KVR::Error result = m_provider->stop();
    if (renderThread) {
        KVR::DecoderTextures::deleteOrphans();
        KVR::DecoderTextures::setCurrentContext(previous);
    }
    return convertResult(result);
}

Result VexoPlayerPrivate::seekTo(uint64_t milliseconds)
{
    return convertResult(m_provider->seekToMs(milliseconds));
}

uint64_t VexoPlayerPrivate::elapsedTime()
{
    return m_provider->elapsedTimeMs();
}

uint64_t VexoPlayerPrivate::duration()
{
    return m_provider->durationMs();
}

Result VexoPlayerPrivate::initializeAudioWithDirectRouting()
{
    // A second set-up would leave the first output playing unowned.
    if (m_audioInitialized)
        return Result::INVALID_STATE;
    KVR::AudioBackend* backend = m_audioBackend.load();
    if (!backend) {
        // A backend kept from an earlier refused set-up is used again.
        backend = KVR::createAudioBackend();
        if (!backend)
            return Result::NOT_AVAILABLE;
        m_audioBackend = backend;
    }
    const KVR::Error result
        = m_audioRenderer->init(2, KVR::PlaybackMode::HeadphonesTracked, KVR::AudioOutputRange::Int16Scaled);
    if (result == KVR::OK) {
        backend->init(m_audioRenderer);
        m_directRouting = true;
        m_audioInitialized = true;
    }
    return convertResult(result);
}

Result VexoPlayerPrivate::initializeAudio(
    AudioObserver* observer, int8_t channels, AudioPlaybackMode mode, AudioOutputRange range)
{
    if (!observer)
        return Result::INVALID_ARGUMENT;
    if (m_audioInitialized)
        return Result::INVALID_STATE;
    m_audioObserver = observer;
    const KVR::Error result
        = m_audioRenderer->init(channels, convertAudioPlaybackMode(mode), convertAudioOutputRange(range));
    if (result == KVR::OK)
        m_audioInitialized = true;
    return convertResult(result);
}

Result VexoPlayerPrivate::resetAudio()
{
    // Unhooked, and the renderer's thread, which reaches the output through this facade, ended
    // before the output goes (on that thread itself it ends when the call returns); then the
    // output waits for the calls other threads are making into it (a stop reported by the
    // provider thread, a renderer becoming ready there, a play from the application).
    m_directRouting = false;
    const KVR::Error result = m_audioRenderer->reset();
    KVR::AudioBackend* backend = m_audioBackend.exchange(nullptr);
    while (m_backendUsers > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    KVR::destroyAudioBackend(backend);
    m_audioObserver = nullptr;
    m_audioInitialized = false;
    return convertResult(result);
}

Result VexoPlayerPrivate::setGain(float gain)
{
    if (!m_audioInitialized)
        return Result::INVALID_STATE;
    return m_audioRenderer->setGain(static_cast<double>(gain)) ? Result::OK : Result::NOT_CHANGED;
}

Result VexoPlayerPrivate::setAudioLatency(int64_t microseconds)
{
    if (!m_audioInitialized || m_directRouting)
        return Result::INVALID_STATE;
    return convertResult(m_audioRenderer->setAudioLatency(microseconds));
}

AudioResult VexoPlayerPrivate::renderSamples(size_t count, float* out, size_t& produced)
{
    if (!m_audioInitialized)
        return AudioResult::NOT_READY;
    if (m_directRouting)
        return AudioResult::REFUSED;
    return convertAudioResult(m_audioRenderer->renderSamples(count, out, produced, 0));
}

AudioResult VexoPlayerPrivate::renderSamples(size_t count, int16_t* out, size_t& produced)
{
    if (!m_audioInitialized || m_directRouting)
        return AudioResult::REFUSED;
    return convertAudioResult(m_audioRenderer->renderSamples(count, out, produced, 0));
}

void VexoPlayerPrivate::firstSamplesConsumed()
{
    if (m_audioInitialized && !m_directRouting)
        m_audioRenderer->playbackStarted();
}

void VexoPlayerPrivate::setHeadTransform(const HMDHeadTransform& head)
{
    const KVR::Quaternion orientation = convertQuaternion(head.orientation);
    m_audioRenderer->setHeadTransform(orientation);
    // Alternate tracks follow the view.
    m_provider->setHeadTransform(orientation);
}

void VexoPlayerPrivate::onVideoProviderStateChanged(KVR::VideoProviderState state)
{
    if (state == KVR::VideoProviderState::Stopped)
        withBackend([](KVR::AudioBackend& backend) { backend.stop(); });
    if (VideoPlaybackObserver* observer = m_playbackObserver.load())
        observer->onVideoPlaybackStateChanged(convertVideoPlaybackState(state));
}

void VexoPlayerPrivate::onErrorOccurred(KVR::Error error)
{
    if (VideoPlaybackObserver* observer = m_playbackObserver.load())
        observer->onErrorOccurred(convertResult(error));
    withBackend([error](KVR::AudioBackend& backend) { backend.onErrorOccurred(error); });
}

void VexoPlayerPrivate::onRendererReady()
{
    if (withBackend([](KVR::AudioBackend& backend) { backend.onRendererReady(); }))
        return;
    if (AudioObserver* observer = m_audioObserver.load())
        observer->onRendererReady(m_audioRenderer->getInputSampleRate());
}

void VexoPlayerPrivate::onNewSamplesAvailable()
{
    if (withBackend([](KVR::AudioBackend& backend) { backend.onNewSamplesAvailable(); }))
        return;
    if (AudioObserver* observer = m_audioObserver.load())
        observer->onNewSamplesAvailable();
}

void VexoPlayerPrivate::onFlush()
{
    if (withBackend([](KVR::AudioBackend& backend) { backend.onFlush(); }))
        return;
    if (AudioObserver* observer = m_audioObserver.load())
        observer->onFlush();
}

int64_t VexoPlayerPrivate::onGetPlayedTimeUs()
{
    int64_t played = 0;
    if (withBackend([&played](KVR::AudioBackend& backend) { played = backend.onGetPlayedTimeUs(); }))
        return played;
    if (AudioObserver* observer = m_audioObserver.load())
        return observer->onGetPlayedTimeUs();
    return 0;
}

void VexoPlayerPrivate::onRendererPaused()
{
    withBackend([](KVR::AudioBackend& backend) { backend.onRendererPaused(); });
}

bool VexoPlayerPrivate::onHasOutput()
{
    bool has = true;
    withBackend([&has](KVR::AudioBackend& backend) { has = backend.onHasOutput(); });
    return has;
}

} // namespace VEXO
