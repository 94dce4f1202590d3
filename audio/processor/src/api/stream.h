// The one input stream of a spatial processor: its configuration, its input array and its
// input controls.
#pragma once

#include "public_controls.h"

#include <vexoaudioprocessor/spatial_processor.h>

#include <memory>

namespace spatialprocessorint {

class SpatialProcessor;

class Stream final : public vexoaudioprocessor::IStream {
public:
    Stream() = default;
    ~Stream() override;

    // Stores the configuration and asks the owner to admit it; the support flags are computed
    // whatever the answer.
    int Init(const vexoaudioprocessor::StreamConfig& config) override;
    void SetInputBuffer(const void** channels) override { m_inputs = channels; }
    const vexoaudioprocessor::StreamConfig& GetConfig() const override { return m_config; }
    bool SupportInputChannelControl() const override { return m_supportsChannelControl; }
    vexoaudioprocessor::IChannelControl* CreateInputChannelControl() override;
    bool SupportInputPositionControl() const override { return m_supportsPositionControl; }
    vexoaudioprocessor::IPositionControl* CreateInputPositionControl() override;
    void SetActive(bool active) override { m_active = active; }
    bool IsActive() const override { return m_active; }

    void SetProcessor(SpatialProcessor* owner) { m_owner = owner; }
    // The array to render from: null until set, and while the running processor was not made
    // for this stream's current configuration.
    const void** RenderInput() const { return m_admitted ? m_inputs : nullptr; }

private:
    const void** m_inputs = nullptr; // not owned
    bool m_supportsPositionControl = false;
    bool m_supportsChannelControl = false;
    vexoaudioprocessor::StreamConfig m_config;
    std::unique_ptr<InputPositionControl> m_positionControl;
    std::unique_ptr<InputChannelControl> m_channelControl;
    SpatialProcessor* m_owner = nullptr;
    bool m_active = true;
    bool m_admitted = false;
};

} // namespace spatialprocessorint
