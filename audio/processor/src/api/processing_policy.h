// Holds the playback policy of a spatial processor's accepted configuration.
#pragma once

#include "playback_policy.h"

#include <memory>

namespace spatialprocessorint {

class ProcessingPolicy {
public:
    // Validates the configuration with a new policy for its playback mode, which replaces the
    // current one only when the configuration is accepted (a refusal keeps the previous policy,
    // still matching the previous configuration). 0 or the refusal's code.
    int SetPlaybackPolicy(const SpatialProcessorConfig& config);
    // The current policy's stream check and choice; 26 without a policy.
    int ValidateStreamConfig(const StreamConfig& config);
    // The kind the current policy chose for the last accepted stream; -1 without one.
    int ChosenType() const { return m_policy ? m_policy->ChosenType() : -1; }

private:
    static int ValidateProcessorConfig(PlaybackPolicy& policy, const SpatialProcessorConfig& config);

    std::unique_ptr<PlaybackPolicy> m_policy;
};

} // namespace spatialprocessorint
