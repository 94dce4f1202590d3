// The part every processor shares: configuration check and copy, creation and ownership of the
// controls it offers, and the order of the initialisation steps. A processor derives from it
// (as a virtual base) and supplies DoValidateConfig, DoInit, DoProcess and Uninit.
#pragma once

#include <processor/iprocessor.h>
#include <processor/processor_controls.h>

#include <cstddef>

class FIO_TRACE;

namespace vrprocessor {

class BaseProcessor : public IProcessor {
public:
    BaseProcessor() = default;
    ~BaseProcessor() override;
    BaseProcessor(const BaseProcessor&) = delete;
    BaseProcessor& operator=(const BaseProcessor&) = delete;

    // 32-byte aligned storage; null (and no construction) when it cannot be had.
    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* pointer) noexcept;

    // Validates, copies the configuration, rebuilds every offered control, then DoInit.
    int Init(const ProcessorConfig& config) override;
    const ProcessorConfig& GetConfig() override { return m_config; }
    void SetInputBuffer(const void** channels) override { }
    void SetOutputBuffer(const void** outputs) override { m_outputBuffers = outputs; }
    // DoProcess when initialised; otherwise silence into the held output (frame size × output
    // count of the stored configuration) and 1.
    int Process() override;

    bool SupportInputChannelControl() const override { return false; }
    bool SupportInputSpatialControl() const override { return false; }
    bool SupportOutputChannelControl() const override { return false; }
    bool SupportListenerControl() const override { return false; }
    bool SupportAnalysisMetadataControl() const override { return false; }
    bool SupportSynthesisMetadataControl() const override { return false; }
    bool SupportAgcControl() const override { return false; }

    IInputChannelControl* GetInputChannelControl() override;
    IInputSpatialControl* GetInputSpatialControl() override;
    IOutputChannelControl* GetOutputChannelControl() override;
    IListenerControl* GetListenerControl() override;
    IAnalysisMetadataControl* GetAnalysisMetadataControl() override;
    ISynthesisMetadataControl* GetSynthesisMetadataControl() override;
    IAgcControl* GetAgcControl() override;

    // Registers debug traces; nothing here.
    virtual void AddTraces(FIO_TRACE* trace) { }

    // Destroys every control.
    void Reset();
    void SetInitialized(bool initialized) { m_initialized = initialized; }
    bool IsInitialized() const { return m_initialized; }

    // Control access by type, as ControlFactory offers it.
    template <typename T> static bool SupportControl(const BaseProcessor* processor);
    template <typename T> static T* GetControl(BaseProcessor* processor);

protected:
    // 0 when the processor can run this configuration, else 1. Nothing may change.
    virtual int DoValidateConfig(const ProcessorConfig& config) const = 0;
    // Builds the processing state once the controls exist; 0 on success.
    virtual int DoInit(const ProcessorConfig& config) = 0;
    // Renders one frame from the held input into the held output.
    virtual int DoProcess() = 0;

    const void** m_outputBuffers = nullptr; // not owned
    float m_outputScale = 0.0f;
    int m_virtualLoudspeakers = 0;
    int m_decorrelatedChannels = 0;

    InputControl* m_inputControl = nullptr;
    InputSpatialControl* m_inputSpatialControl = nullptr;
    OutputControl* m_outputControl = nullptr;
    ListenerControl* m_listenerControl = nullptr;
    AnalysisMetadataControl* m_analysisMetadataControl = nullptr;
    SynthesisMetadataControl* m_synthesisMetadataControl = nullptr;
    AgcControl* m_agcControl = nullptr;

private:
    void writeSilence();

    bool m_initialized = false;
    ProcessorConfig m_config;
};

namespace detail {
// Maps a control interface to its support and get operations.
template <typename T> struct ControlKind;
#define VRPROCESSOR_CONTROL_KIND(Type, Name)                                                                 \
    template <> struct ControlKind<Type> {                                                                   \
        static bool supported(const IProcessor& p) { return p.Support##Name(); }                             \
        static Type* get(IProcessor& p) { return p.Get##Name(); }                                            \
    };
VRPROCESSOR_CONTROL_KIND(IInputChannelControl, InputChannelControl)
VRPROCESSOR_CONTROL_KIND(IInputSpatialControl, InputSpatialControl)
VRPROCESSOR_CONTROL_KIND(IOutputChannelControl, OutputChannelControl)
VRPROCESSOR_CONTROL_KIND(IListenerControl, ListenerControl)
VRPROCESSOR_CONTROL_KIND(IAgcControl, AgcControl)
VRPROCESSOR_CONTROL_KIND(ISynthesisMetadataControl, SynthesisMetadataControl)
#undef VRPROCESSOR_CONTROL_KIND
} // namespace detail

template <typename T> bool BaseProcessor::SupportControl(const BaseProcessor* processor)
{
    return processor && detail::ControlKind<T>::supported(*processor);
}

template <typename T> T* BaseProcessor::GetControl(BaseProcessor* processor)
{
    return processor ? detail::ControlKind<T>::get(*processor) : nullptr;
}

} // namespace vrprocessor
