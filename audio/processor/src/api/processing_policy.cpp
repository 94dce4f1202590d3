// The current playback policy, replaced only by an accepted configuration.
#include "processing_policy.h"

#include <vexoaudioprocessor/processor_error.h>

#include <utility>

namespace spatialprocessorint {

int ProcessingPolicy::SetPlaybackPolicy(const SpatialProcessorConfig& config)
{
    // A new policy is built for the requested mode so that the current one stays untouched until
    // this configuration passes.
    std::unique_ptr<PlaybackPolicy> candidate = makePlaybackPolicy(config.playbackMode);
    const int result = ValidateProcessorConfig(*candidate, config);
    if (result == vexoaudioprocessor::Ok)
        m_policy = std::move(candidate);
    return result;
}

int ProcessingPolicy::ValidateProcessorConfig(PlaybackPolicy& policy, const SpatialProcessorConfig& config)
{
    // The output count is recorded before the policy's own check, so a policy that is kept
    // compares later streams with the output count of this configuration.
    policy.RecordOutputChannelCount(config.outputChannelCount);
    return policy.DoValidateProcessorConfig(config);
}

int ProcessingPolicy::ValidateStreamConfig(const StreamConfig& config)
{
    // Until a configuration has been accepted there is no policy to judge a stream, so every
    // stream is refused.
    if (!m_policy)
        return vexoaudioprocessor::ErrorProcessor;
    return m_policy->DoValidateStreamConfig(config);
}

} // namespace spatialprocessorint
