// Shared processor steps: validation, controls, initialisation order, and silence when a
// processor cannot run.
#include <processor/base_processor.h>

#include <cstdlib>
#include <cstring>

namespace vrprocessor {

namespace {

template <typename T> void destroy(T*& control)
{
    delete control;
    // The pointer is nulled so that a later destroy or rebuild never deletes the same control
    // twice.
    control = nullptr;
}

// Replaces an earlier control of the same kind.
template <typename T, typename... Args> void rebuild(T*& control, Args... args)
{
    delete control;
    // Constructor arguments are forwarded by value, such as the channel count for the sized
    // controls.
    control = new T(args...);
}

} // namespace

void* BaseProcessor::operator new(std::size_t size) noexcept
{
    void* p = nullptr;
    // Storage is aligned to 32 bytes. A failed allocation returns null instead of throwing, so
    // callers must check the result of new.
    if (posix_memalign(&p, 32, size) != 0)
        return nullptr;
    return p;
}

void BaseProcessor::operator delete(void* pointer) noexcept
{
    // Memory from posix_memalign is released with free.
    std::free(pointer);
}

BaseProcessor::~BaseProcessor()
{
    destroy(m_agcControl);
    destroy(m_synthesisMetadataControl);
    destroy(m_analysisMetadataControl);
    destroy(m_listenerControl);
    destroy(m_outputControl);
    destroy(m_inputSpatialControl);
    destroy(m_inputControl);
}

int BaseProcessor::Init(const ProcessorConfig& config)
{
    const int refused = DoValidateConfig(config);
    // A refused configuration leaves the earlier state, and the initialised flag, untouched.
    if (refused != 0)
        return refused;
    // The flag is cleared first, so a failing DoInit leaves the processor uninitialised and
    // Process writes silence.
    m_initialized = false;
    m_config = config;
    m_outputScale = 0.0f;
    m_virtualLoudspeakers = 0;
    m_decorrelatedChannels = 0;
    m_outputBuffers = nullptr;
    // Only the kinds the derived processor supports are rebuilt, sized by the new channel counts.
    // Each rebuilt control starts over, so earlier gains and positions are lost.
    if (SupportInputChannelControl())
        rebuild(m_inputControl, config.inputChannelCount);
    if (SupportInputSpatialControl())
        rebuild(m_inputSpatialControl, config.inputChannelCount);
    if (SupportOutputChannelControl())
        rebuild(m_outputControl, config.outputChannelCount);
    if (SupportListenerControl())
        rebuild(m_listenerControl);
    if (SupportAnalysisMetadataControl())
        rebuild(m_analysisMetadataControl);
    if (SupportSynthesisMetadataControl())
        rebuild(m_synthesisMetadataControl);
    if (SupportAgcControl())
        rebuild(m_agcControl);
    // The derived initialisation runs after the controls exist, so it can rely on them.
    const int result = DoInit(config);
    if (result == 0)
        m_initialized = true;
    return result;
}

int BaseProcessor::Process()
{
    if (!m_initialized) {
        // Nothing to run on: the caller still gets a defined frame.
        writeSilence();
        return 1;
    }
    return DoProcess();
}

void BaseProcessor::writeSilence()
{
    // Silence needs an output array, a first buffer and positive sizes; otherwise nothing is
    // written.
    if (!m_outputBuffers || !m_outputBuffers[0] || m_config.frameSize <= 0
        || m_config.outputChannelCount <= 0)
        return;
    // All channels are taken to lie in the first buffer. For example, a 512-sample frame with 2
    // outputs zeroes 1024 floats, which is 4096 bytes.
    const size_t samples = size_t(m_config.frameSize) * size_t(m_config.outputChannelCount);
    std::memset(const_cast<void*>(m_outputBuffers[0]), 0, samples * sizeof(float));
}

IInputChannelControl* BaseProcessor::GetInputChannelControl()
{
    // Support is checked again, so a kind the processor does not support reads as null whatever
    // the pointer holds.
    return SupportInputChannelControl() ? m_inputControl : nullptr;
}

IInputSpatialControl* BaseProcessor::GetInputSpatialControl()
{
    return SupportInputSpatialControl() ? m_inputSpatialControl : nullptr;
}

IOutputChannelControl* BaseProcessor::GetOutputChannelControl()
{
    return SupportOutputChannelControl() ? m_outputControl : nullptr;
}

IListenerControl* BaseProcessor::GetListenerControl()
{
    return SupportListenerControl() ? m_listenerControl : nullptr;
}

IAnalysisMetadataControl* BaseProcessor::GetAnalysisMetadataControl()
{
    return SupportAnalysisMetadataControl() ? m_analysisMetadataControl : nullptr;
}

ISynthesisMetadataControl* BaseProcessor::GetSynthesisMetadataControl()
{
    return SupportSynthesisMetadataControl() ? m_synthesisMetadataControl : nullptr;
}

IAgcControl* BaseProcessor::GetAgcControl()
{
    return SupportAgcControl() ? m_agcControl : nullptr;
}

void BaseProcessor::Reset()
{
    // Only the controls go here. Resetting the initialised flag is left to derived processors such
    // as BinauralProcessor.
    destroy(m_inputControl);
    destroy(m_inputSpatialControl);
    destroy(m_outputControl);
    destroy(m_listenerControl);
    destroy(m_analysisMetadataControl);
    destroy(m_synthesisMetadataControl);
    destroy(m_agcControl);
}

} // namespace vrprocessor
