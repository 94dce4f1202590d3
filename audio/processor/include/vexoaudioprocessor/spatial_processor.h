// The spatial-processor API: a processor takes one configuration and one input stream, chooses
// the processor kind for them, and renders one frame per Process call. One thread drives a
// processor with its stream and controls; the per-frame calls neither allocate nor lock.
#pragma once

#include <vexoaudioprocessor/controls.h>
#include <vexoaudioprocessor/loudspeaker_config.h>
#include <vexoaudioprocessor/processor_error.h>
#include <vexoaudioprocessor/spatial_processor_config.h>
#include <vexoaudioprocessor/stream_config.h>

namespace vexoaudioprocessor {

// The input stream, owned by its processor.
class IStream {
public:
    // Checks the stream against the processor's configuration and creates the processor that
    // renders it: 0, or the ProcessorError code of the refusal.
    virtual int Init(const StreamConfig& config) = 0;
    // One buffer of frame-size floats per stream channel; the array is kept, not copied, and
    // read at every Process until replaced or the stream is destroyed.
    virtual void SetInputBuffer(const void** channels) = 0;
    virtual const StreamConfig& GetConfig() const = 0;
    virtual bool SupportInputChannelControl() const = 0;
    // Null without support; replaces an earlier one (owned by the stream).
    virtual IChannelControl* CreateInputChannelControl() = 0;
    virtual bool SupportInputPositionControl() const = 0;
    virtual IPositionControl* CreateInputPositionControl() = 0;
    // A flag for the caller; nothing else reads it.
    virtual void SetActive(bool active) = 0;
    virtual bool IsActive() const = 0;

protected:
    virtual ~IStream() = default;
};

class ISpatialProcessor {
public:
    // Frees the processor with its stream and controls.
    virtual void DestroyProcessor() = 0;
    // 0, or the code of the refusal; a refused configuration leaves the previous one in force.
    virtual int Init(const SpatialProcessorConfig& config) = 0;
    // Drops the controls, the processor and the stream; Init and a new stream may follow.
    virtual void UnInit() = 0;
    virtual const SpatialProcessorConfig& GetConfig() const = 0;
    // The one stream; null while one exists.
    virtual IStream* CreateStream() = 0;
    // 18 unless the argument is this processor's stream; the rendering processor stays.
    virtual int DestroyStream(const IStream& stream) = 0;
    // The output array; its first entry receives frame size × output channels floats,
    // interleaved. Kept (not copied) until the rendering processor changes.
    virtual void SetOutputBuffer(const void** outputs) = 0;
    // One frame. 0 when rendered, or with no processor at all (nothing is touched); 26 when an
    // input or output array is missing (nothing runs) or the processor could not render.
    virtual int Process() = 0;
    // The controls exist once a stream has been admitted; each Create replaces (and frees) an
    // earlier control of its kind. Null without support. Owned by the processor: unusable after
    // UnInit or DestroyProcessor.
    virtual bool SupportListenerControl() const = 0;
    virtual IListenerControl* CreateListenerControl() = 0;
    virtual bool SupportOutputChannelControl() const = 0;
    virtual IChannelControl* CreateOutputChannelControl() = 0;
    virtual bool SupportAutomaticGainControl() const = 0;
    virtual IAutomaticGainControl* CreateAutomaticGainControl() = 0;

protected:
    virtual ~ISpatialProcessor() = default;
};

// Registers the processor kinds; call once before the first stream (again is harmless).
// 0, or 1 when the kinds could not be registered.
int SpatialProcessorInit();
// A new processor; the caller frees it with DestroyProcessor.
ISpatialProcessor* CreateProcessor();

} // namespace vexoaudioprocessor
