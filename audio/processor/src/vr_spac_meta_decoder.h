// The SPAC metadata decoder: configuration payload to processor and static metadata, sample
// payload per frame to dynamic metadata, frames through the synthesis processor.
#pragma once

#include <processor/iprocessor.h>
#include <processor/spac_meta.h>
#include <processor/vr_decoder.h>
#include <processor/vr_spac_meta_reader.h>

#include <memory>
#include <vector>

namespace vraudio {

// The frame handling every decoder shares: buffers, the processor and the orientation.
class VRBaseDecoder : public VRDecoder {
public:
    ~VRBaseDecoder() override;
    int decode(const float* input, float* output, const uint8_t* payload, int payloadLength) override;
    bool setOrientation(double yaw, double pitch, double roll) override;

protected:
    // Replaces the buffers and the processor by new ones of `type` for n inputs.
    int initInternal(int inputs, int type);
    // Frees the buffers and the processor, and forgets the processor's controls with it.
    virtual void freeInternal();
    // Deinterleaves the frame into the input buffers and runs the processor into output.
    int processFrame(const float* input, float* output);

    DecoderConfig m_config;
    std::vector<std::vector<float>> m_inputs; // one frame per input channel
    std::vector<const void*> m_inputPointers;
    std::vector<const void*> m_outputs; // output-count entries, only entry 0 used
    vrprocessor::IProcessor* m_processor = nullptr;
    bool m_initialized = false;
    int m_frameSize = 512;
    vrprocessor::IListenerControl* m_listener = nullptr; // the processor's
};

class VRSpacMetaDecoder : public VRBaseDecoder {
public:
    VRSpacMetaDecoder();
    ~VRSpacMetaDecoder() override;
    int init(const DecoderConfig& config, int& frameSize) override;
    int decode(const float* input, float* output, const uint8_t* payload, int payloadLength) override;
    int reset() override;

protected:
    void freeInternal() override;

private:
    int setConfigMeta(const uint8_t* payload, int length);
    int setStaticMetadata();
    int setSampleMeta(const uint8_t* payload, int length);
    void freeBoxes();

    SPACConfigBox* m_box = nullptr;
    SPACSample* m_sample = nullptr;
    std::unique_ptr<vraudiometa::VRSpacMetaReader> m_reader;
    vrprocessor::ISynthesisMetadataControl* m_synthesisControl = nullptr; // the processor's
};

} // namespace vraudio
