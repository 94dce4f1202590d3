// Playback policies: what each playback mode accepts as processor configuration and as input
// stream, and which processor kind renders an accepted stream.
#pragma once

#include <processor/processor_factory.h>
#include <vexoaudioprocessor/spatial_processor_config.h>
#include <vexoaudioprocessor/stream_config.h>

#include <memory>

namespace spatialprocessorint {

using vexoaudioprocessor::SpatialProcessorConfig;
using vexoaudioprocessor::StreamConfig;

class PlaybackPolicy {
public:
    virtual ~PlaybackPolicy() = default;
    // 0, or the code of the first failing check.
    virtual int DoValidateProcessorConfig(const SpatialProcessorConfig& config) const = 0;
    // 0 with the chosen kind kept (ChosenType), or the code of the first failing check.
    virtual int DoValidateStreamConfig(const StreamConfig& config) = 0;

    // The kind the last accepted stream chose; -1 before any.
    int ChosenType() const { return m_chosenType; }
    // The output count of the last configuration validated (streams are compared with it).
    void RecordOutputChannelCount(int count) { m_outputChannelCount = count; }

protected:
    // Format and channel bound every policy checks first; 0 when they pass.
    static int validateStreamBasics(const StreamConfig& config);
    // A microphone stream of "trelk0" or "trelk1" without a layout renders with `type`.
    int chooseForEightMicrophones(const StreamConfig& config, vrprocessor::ProcessorType type);
    // 0 with the kind kept.
    int choose(vrprocessor::ProcessorType type)
    {
        m_chosenType = type;
        return 0;
    }

    int m_chosenType = -1;
    int m_outputChannelCount = 0;
};

class PlaybackPolicyHeadphones : public PlaybackPolicy {
public:
    int DoValidateProcessorConfig(const SpatialProcessorConfig& config) const override;
    int DoValidateStreamConfig(const StreamConfig& config) override;
};

class PlaybackPolicyLoudspeakers : public PlaybackPolicy {
public:
    int DoValidateProcessorConfig(const SpatialProcessorConfig& config) const override;
    int DoValidateStreamConfig(const StreamConfig& config) override;
};

class PlaybackPolicySphericalHarmonics : public PlaybackPolicy {
public:
    int DoValidateProcessorConfig(const SpatialProcessorConfig& config) const override;
    int DoValidateStreamConfig(const StreamConfig& config) override;
};

// A new policy for the playback mode: 2 loudspeakers, 3 spherical harmonics, anything else
// headphones.
std::unique_ptr<PlaybackPolicy> makePlaybackPolicy(int playbackMode);

} // namespace spatialprocessorint
