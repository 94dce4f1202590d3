// The object behind ISpatialProcessor: configuration and policy, the one stream, the processor
// chosen for it and the public controls. One thread drives it; nothing here locks.
#pragma once

#include "processing_policy.h"
#include "public_controls.h"
#include "stream.h"

#include <processor/iprocessor.h>
#include <vexoaudioprocessor/spatial_processor.h>

#include <memory>

namespace spatialprocessorint {

using vexoaudioprocessor::IStream;

class SpatialProcessor final : public vexoaudioprocessor::ISpatialProcessor {
public:
    SpatialProcessor() = default;
    ~SpatialProcessor() override;
    SpatialProcessor(const SpatialProcessor&) = delete;
    SpatialProcessor& operator=(const SpatialProcessor&) = delete;

    void DestroyProcessor() override;
    int Init(const SpatialProcessorConfig& config) override;
    void UnInit() override;
    const SpatialProcessorConfig& GetConfig() const override { return m_config; }
    IStream* CreateStream() override;
    int DestroyStream(const IStream& stream) override;
    void SetOutputBuffer(const void** outputs) override;
    int Process() override;
    bool SupportListenerControl() const override { return m_supportsListener; }
    vexoaudioprocessor::IListenerControl* CreateListenerControl() override;
    bool SupportOutputChannelControl() const override { return m_supportsOutputChannel; }
    vexoaudioprocessor::IChannelControl* CreateOutputChannelControl() override;
    bool SupportAutomaticGainControl() const override { return m_supportsAgc; }
    vexoaudioprocessor::IAutomaticGainControl* CreateAutomaticGainControl() override;

    // Admits the stream: checks it against the policy, creates and initialises the processor
    // of the chosen kind, sets the channels' initial positions. 0 or the refusal's code; a
    // processor that fails its Init is dropped (26).
    int AddStream(const StreamConfig& config);
    // The running processor, or null.
    vrprocessor::IProcessor* Processor() const { return m_processor.get(); }
    // Gain-control mode 3 is for an 8-channel microphone stream on headphones only.
    bool AllowsAgcMode3() const;

private:
    void setInitialChannels(const StreamConfig& config);
    void replaceProcessor(vrprocessor::IProcessor* processor);

    std::unique_ptr<Stream> m_stream;
    SpatialProcessorConfig m_config;
    bool m_supportsListener = false;
    bool m_supportsOutputChannel = false;
    bool m_supportsAgc = false;
    std::unique_ptr<OutputChannelControl> m_outputChannelControl;
    std::unique_ptr<ListenerControl> m_listenerControl;
    std::unique_ptr<AutomaticGainControl> m_agcControl;
    std::unique_ptr<vrprocessor::IProcessor> m_processor;
    const void** m_outputs = nullptr; // handed to the running processor; not owned
    ProcessingPolicy m_policy;
};

// The processor-layer configuration for a stream: the stream's channels, the output count,
// frame size and rate, the device name (device identifiers become their names) and the output
// positions (the layout's own where loudspeaker playback passes them on).
vrprocessor::ProcessorConfig buildProcessorConfig(
    const SpatialProcessorConfig& config, const StreamConfig& stream);

} // namespace spatialprocessorint
