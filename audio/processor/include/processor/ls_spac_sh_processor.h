// First-order SH output of the eight-microphone camera array ("trelk0" or "trelk1"): the
// loudspeaker renderer's chain onto a fixed layout of 14 loudspeakers, whose signals are encoded
// into W, Y, Z, X (4 outputs) or W alone (1 output). 48 kHz, 512-sample frames, 8 inputs.
#pragma once

#include <processor/ls_spac_processor.h>

namespace vrprocessor {

class LsSpacShProcessor : public LsSpacProcessor {
public:
    // A new, uninitialised processor; null when its aligned storage cannot be had.
    static IProcessor* Create();

    LsSpacShProcessor() = default;

protected:
    int DoValidateConfig(const ProcessorConfig& config) const override;
    // The chain onto the default 14-loudspeaker layout, then the encoding vectors of those
    // loudspeakers; the stored configuration keeps the real output count.
    int DoInit(const ProcessorConfig& config) override;
    // g × Σ over the 14 loudspeakers, in order, of each one's SH gains times its signal.
    void ProcessOutput(float** signals) override;

private:
    float m_encoding[14][4] = {}; // per loudspeaker: W, Y, Z, X gains
};

} // namespace vrprocessor
