// libspatialaudio as a peer renderer: first-order encoder, soundfield rotation and binaural
// decoder on the same SOFA set. Tests and benchmarks only.
#pragma once

#include "binaural_render.h"
#include "sofa_reference.h"

#include <spatialaudio/Ambisonics.h>

#include <cmath>
#include <vector>

namespace vexotest {

class PeerRenderer {
public:
    // False when the peer cannot load the set.
    bool configure(int sources)
    {
        m_encoders.assign(size_t(sources), CAmbisonicEncoder());
        for (auto& e : m_encoders)
            if (!e.Configure(1, true, 0))
                return false;
        unsigned tail = 0;
        return m_sum.Configure(1, true, kFrame) && m_one.Configure(1, true, kFrame)
            && m_rotation.Configure(1, true, kFrame, 0)
            && m_binaural.Configure(1, true, kRate, kFrame, tail, sofaPath());
    }

    // Degrees, azimuth to the left as the peer takes it.
    void setSource(int index, float azimuth, float elevation)
    {
        PolarPoint p { azimuth * float(M_PI) / 180.0f, elevation * float(M_PI) / 180.0f, 1.0f };
        m_encoders[size_t(index)].SetPosition(p);
        m_encoders[size_t(index)].Refresh();
    }

    // Rotation of the soundfield in the peer's own sense, degrees.
    void setYaw(float degrees)
    {
        m_rotation.SetOrientation(Orientation(degrees * float(M_PI) / 180.0f, 0.0f, 0.0f));
        m_rotation.Refresh();
    }

    // One block of kFrame samples per source into the two ears.
    void process(const float* const* sources, float* left, float* right)
    {
        m_sum.Reset();
        for (size_t s = 0; s < m_encoders.size(); ++s) {
            m_encoders[s].Process(const_cast<float*>(sources[s]), kFrame, &m_one);
            m_sum += m_one;
        }
        m_rotation.Process(&m_sum, kFrame);
        float* ears[] = { left, right };
        m_binaural.Process(&m_sum, ears);
    }

    Ears render(const std::vector<float>& mono)
    {
        const size_t frames = mono.size() / kFrame;
        Ears e { std::vector<float>(frames * kFrame), std::vector<float>(frames * kFrame) };
        for (size_t f = 0; f < frames; ++f) {
            const float* in = mono.data() + f * kFrame;
            process(&in, e.left.data() + f * kFrame, e.right.data() + f * kFrame);
        }
        return e;
    }

private:
    std::vector<CAmbisonicEncoder> m_encoders;
    CBFormat m_sum, m_one;
    CAmbisonicProcessor m_rotation;
    CAmbisonicBinauralizer m_binaural;
};

// The peer's rotation and first-order binaural decoder on a given B-format field (ACN order, SN3D
// gains, as its encoder writes it).
class PeerFieldRenderer {
public:
    // False when the peer cannot load the set.
    bool configure()
    {
        unsigned tail = 0;
        return m_field.Configure(1, true, kFrame) && m_rotation.Configure(1, true, kFrame, 0)
            && m_binaural.Configure(1, true, kRate, kFrame, tail, sofaPath());
    }

    // Degrees, in the peer's own sense (the same as the listener control's).
    void setYaw(float degrees)
    {
        m_rotation.SetOrientation(Orientation(degrees * float(M_PI) / 180.0f, 0.0f, 0.0f));
        m_rotation.Refresh();
    }

    // One block: four channels of kFrame samples (W, Y, Z, X) into the two ears.
    void process(const float* const* field, float* left, float* right)
    {
        for (unsigned c = 0; c < 4; ++c)
            m_field.InsertStream(const_cast<float*>(field[c]), c, kFrame);
        m_rotation.Process(&m_field, kFrame);
        float* ears[] = { left, right };
        m_binaural.Process(&m_field, ears);
    }

    Ears render(const std::vector<std::vector<float>>& field)
    {
        const size_t frames = field[0].size() / kFrame;
        Ears e { std::vector<float>(frames * kFrame), std::vector<float>(frames * kFrame) };
        for (size_t f = 0; f < frames; ++f) {
            const float* in[4];
            for (size_t c = 0; c < 4; ++c)
                in[c] = field[c].data() + f * kFrame;
            process(in, e.left.data() + f * kFrame, e.right.data() + f * kFrame);
        }
        return e;
    }

private:
    CBFormat m_field;
    CAmbisonicProcessor m_rotation;
    CAmbisonicBinauralizer m_binaural;
};

// The peer encoder's gains for a direction (degrees), channel by channel as it writes them.
inline std::vector<float> peerEncoderGains(float azimuth, float elevation)
{
    CAmbisonicEncoder encoder;
    encoder.Configure(1, true, 0);
    encoder.SetPosition(
        PolarPoint { azimuth * float(M_PI) / 180.0f, elevation * float(M_PI) / 180.0f, 1.0f });
    encoder.Refresh();
    CBFormat field;
    field.Configure(1, true, 1);
    float one = 1.0f;
    encoder.Process(&one, 1, &field);
    std::vector<float> gains(4);
    for (unsigned c = 0; c < 4; ++c)
        field.ExtractStream(&gains[c], c, 1);
    return gains;
}

} // namespace vexotest
