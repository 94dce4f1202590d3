// The interface every spatial-audio processor is driven through: initialised once with a
// configuration, handed per-channel buffers and run one frame per Process call. Processors and
// their controls are used from one thread at a time; the caller orders control calls and frames.
#pragma once

#include <processor/controls.h>
#include <processor/processor_config.h>

namespace vrprocessor {

class IProcessor {
public:
    virtual ~IProcessor() = default;
    // 0 on success; the configuration is checked first and a refusal changes nothing.
    virtual int Init(const ProcessorConfig& config) = 0;
    virtual const ProcessorConfig& GetConfig() = 0;
    // Frees the processing state and the controls; harmless when not initialised.
    virtual void Uninit() = 0;
    // One buffer of frame-size floats per input channel; the pointers are kept, not the samples.
    virtual void SetInputBuffer(const void** channels) = 0;
    // The output array; the processor writes one interleaved buffer (channel c of sample k at
    // k·outputs + c) into its first entry.
    virtual void SetOutputBuffer(const void** outputs) = 0;
    // One frame: 0, or 1 when the processor cannot run (its output is then silence).
    virtual int Process() = 0;

    virtual bool SupportInputChannelControl() const = 0;
    virtual bool SupportInputSpatialControl() const = 0;
    virtual bool SupportOutputChannelControl() const = 0;
    virtual bool SupportListenerControl() const = 0;
    virtual bool SupportAnalysisMetadataControl() const = 0;
    virtual bool SupportSynthesisMetadataControl() const = 0;
    virtual bool SupportAgcControl() const = 0;

    // The processor's control of that kind, or null when not offered or not yet initialised.
    // The processor owns it until its next Init, Uninit or destruction.
    virtual IInputChannelControl* GetInputChannelControl() = 0;
    virtual IInputSpatialControl* GetInputSpatialControl() = 0;
    virtual IOutputChannelControl* GetOutputChannelControl() = 0;
    virtual IListenerControl* GetListenerControl() = 0;
    virtual IAnalysisMetadataControl* GetAnalysisMetadataControl() = 0;
    virtual ISynthesisMetadataControl* GetSynthesisMetadataControl() = 0;
    virtual IAgcControl* GetAgcControl() = 0;
};

} // namespace vrprocessor
