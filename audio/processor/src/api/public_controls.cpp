// Public controls: each call fetches the running processor's control anew, so a control stays
// valid across a change of processor and answers defaults without one.
#include "public_controls.h"

#include "spatial_processor.h"

#include <processor/control_factory.h>

#include <climits>

namespace spatialprocessorint {

namespace {

template <typename T> T* current(const SpatialProcessor* owner)
{
    // The control is looked up on whatever processor the owner runs at this moment, so nothing
    // stale is kept between calls. Every caller treats a null result as no control and falls back
    // to its default.
    return vrprocessor::ControlFactory().GetControl<T>(owner->Processor());
}

// The processor layer numbers channels as int; larger numbers are outside every layout.
bool toChannel(unsigned channel, int& index)
{
    // For example, channel 3000000000 is above INT_MAX (2147483647), so it is refused instead of
    // being passed on as a negative index. The call then keeps its default.
    if (channel > unsigned(INT_MAX))
        return false;
    index = int(channel);
    return true;
}

} // namespace

double ListenerControl::GetYaw()
{
    // Yaw stays 0 when no listener control exists; the same holds for pitch and roll below.
    double yaw = 0;
    if (auto* c = current<vrprocessor::IListenerControl>(m_owner))
        c->GetYaw(yaw);
    return yaw;
}

double ListenerControl::GetPitch()
{
    double pitch = 0;
    if (auto* c = current<vrprocessor::IListenerControl>(m_owner))
        c->GetPitch(pitch);
    return pitch;
}

double ListenerControl::GetRoll()
{
    double roll = 0;
    if (auto* c = current<vrprocessor::IListenerControl>(m_owner))
        c->GetRoll(roll);
    return roll;
}

void ListenerControl::SetYaw(double yaw)
{
    if (auto* c = current<vrprocessor::IListenerControl>(m_owner))
        c->SetYaw(yaw);
}

void ListenerControl::SetPitch(double pitch)
{
    if (auto* c = current<vrprocessor::IListenerControl>(m_owner))
        c->SetPitch(pitch);
}

void ListenerControl::SetRoll(double roll)
{
    if (auto* c = current<vrprocessor::IListenerControl>(m_owner))
        c->SetRoll(roll);
}

template <typename Control, int kDefaultGain> Control* ChannelControl<Control, kDefaultGain>::control() const
{
    return current<Control>(m_owner);
}

template <typename Control, int kDefaultGain>
double ChannelControl<Control, kDefaultGain>::GetChannelGain(unsigned channel)
{
    // With no control, an output gain reads 0 and an input gain reads 1, as set by the two
    // instantiations below.
    double gain = kDefaultGain;
    int index = 0;
    // Both a control and a channel that fits in an int are needed; otherwise the caller gets the
    // default gain, or false for mute.
    if (Control* c = control(); c && toChannel(channel, index))
        c->GetChannelGain(index, gain);
    return gain;
}

template <typename Control, int kDefaultGain>
bool ChannelControl<Control, kDefaultGain>::GetChannelMute(unsigned channel)
{
    bool mute = false;
    int index = 0;
    if (Control* c = control(); c && toChannel(channel, index))
        c->GetChannelMute(index, mute);
    return mute;
}

template <typename Control, int kDefaultGain>
void ChannelControl<Control, kDefaultGain>::SetChannelGain(unsigned channel, double gain)
{
    int index = 0;
    if (Control* c = control(); c && toChannel(channel, index))
        c->SetChannelGain(index, gain);
}

template <typename Control, int kDefaultGain>
void ChannelControl<Control, kDefaultGain>::SetChannelMute(unsigned channel, bool mute)
{
    int index = 0;
    if (Control* c = control(); c && toChannel(channel, index))
        c->SetChannelMute(index, mute);
}

template <typename Control, int kDefaultGain> double ChannelControl<Control, kDefaultGain>::GetGain()
{
    double gain = kDefaultGain;
    if (Control* c = control())
        c->GetGain(gain);
    return gain;
}

template <typename Control, int kDefaultGain> bool ChannelControl<Control, kDefaultGain>::GetMute()
{
    bool mute = false;
    if (Control* c = control())
        c->GetMute(mute);
    return mute;
}

template <typename Control, int kDefaultGain> void ChannelControl<Control, kDefaultGain>::SetGain(double gain)
{
    if (Control* c = control())
        c->SetGain(gain);
}

template <typename Control, int kDefaultGain> void ChannelControl<Control, kDefaultGain>::SetMute(bool mute)
{
    if (Control* c = control())
        c->SetMute(mute);
}

// The member templates are defined only in this file, so both aliases used elsewhere are
// instantiated here.
template class ChannelControl<vrprocessor::IOutputChannelControl, 0>;
template class ChannelControl<vrprocessor::IInputChannelControl, 1>;

int AutomaticGainControl::GetMode()
{
    int mode = 0;
    if (auto* c = current<vrprocessor::IAgcControl>(m_owner))
        c->GetMode(mode);
    // A reported mode outside 1 to 3 is folded to 0. For example, 5 reads as 0.
    return mode >= 1 && mode <= 3 ? mode : 0;
}

void AutomaticGainControl::SetMode(int mode)
{
    auto* c = current<vrprocessor::IAgcControl>(m_owner);
    if (!c)
        return;
    // Mode 3 is checked against the owner at each call, so the same control can refuse it once the
    // stream changes. Negative modes and modes above 3 are dropped without notice.
    if ((mode >= 0 && mode <= 2) || (mode == 3 && m_owner->AllowsAgcMode3()))
        c->SetMode(mode);
}

void InputPositionControl::GetChannelPosition(
    unsigned channel, double& azimuth, double& elevation, double& distance)
{
    int index = 0;
    // A nonzero result from the processor leaves the caller's azimuth, elevation and distance as
    // they were passed in, so callers should preset them.
    if (auto* c = current<vrprocessor::IInputSpatialControl>(m_owner); c && toChannel(channel, index)) {
        // Only a position the processor has is written out.
        double a = 0, e = 0, d = 0;
        if (c->GetChannelPosition(index, a, e, d) == 0) {
            azimuth = a;
            elevation = e;
            distance = d;
        }
    }
}

void InputPositionControl::SetChannelPosition(
    unsigned channel, double azimuth, double elevation, double distance)
{
    int index = 0;
    // With no control, or with a channel above INT_MAX, the position is dropped without notice.
    if (auto* c = current<vrprocessor::IInputSpatialControl>(m_owner); c && toChannel(channel, index))
        c->SetChannelPosition(index, azimuth, elevation, distance);
}

} // namespace spatialprocessorint
