// Controls: plain stores, observable controls forwarding to their observer, metadata copies.
#include <processor/processor_config.h>
#include <processor/processor_controls.h>

#include <spac/spac_data.h>
#include <spac/spatial_synthesis.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using namespace vrprocessor;

// Records what reached it, keeps positions like a processor.
struct Observer : IInputControlObserver, ISpatialControlObserver, ISynthesisMetadataControlObserver {
    // Channel 1 reads 1.5 and channel 0 reads 0.5, so a read through the control can be told from
    // any value the control might hold itself.
    void GetChannelGain(int channel, double& gain) const override { gain = 0.5 + channel; }
    // Gains are kept in arrival order and the channel is ignored, so a test checks only how many
    // values arrived and what they were.
    void SetChannelGain(int channel, double gain) override { gains.push_back(gain); }
    // The observer always reports muted, so a true result proves the read reached it.
    void GetChannelMute(int, bool& mute) const override { mute = true; }
    void SetChannelMute(int, bool mute) override { mutes.push_back(mute); }
    // Keeps only the last position and counts the calls, so a refused set can be shown never to
    // have reached the observer.
    void SetChannelPosition(int, double a, double e, double d) override
    {
        azimuth = a;
        elevation = e;
        distance = d;
        ++positionCalls;
    }
    void GetChannelPosition(int, double& a, double& e, double& d) override
    {
        a = azimuth;
        e = elevation;
        d = distance;
    }
    void SetChannelMetadata(int, ChannelMetadata kind) override { kinds.push_back(kind); }
    void StaticMetadataChanged(int bands, int channels) override { changes.push_back({ bands, channels }); }

    std::vector<double> gains;
    std::vector<bool> mutes;
    // The start values are distinct and non-zero, so a zero read later cannot come from here
    // unset.
    double azimuth = 7, elevation = 8, distance = 9;
    int positionCalls = 0;
    std::vector<ChannelMetadata> kinds;
    // Each pair is (bands, channels) from one static-metadata notification.
    std::vector<std::pair<int, int>> changes;
};

// The control is built for two channels, so only indices 0 and 1 are valid. Every call returns 0
// on success and 1 for a channel outside that range.
TEST(OutputControl, StartsAtUnityAndRefusesForeignChannels)
{
    OutputControl c(2);
    double gain = 0;
    bool mute = true;
    for (int ch = 0; ch < 2; ++ch) {
        EXPECT_EQ(c.GetChannelGain(ch, gain), 0);
        EXPECT_EQ(gain, 1.0);
        EXPECT_EQ(c.GetChannelMute(ch, mute), 0);
        EXPECT_FALSE(mute);
    }
    EXPECT_EQ(c.GetGain(gain), 0);
    EXPECT_EQ(gain, 1.0);
    EXPECT_EQ(c.GetMute(mute), 0);
    EXPECT_FALSE(mute);
    EXPECT_EQ(c.SetChannelGain(2, 0.5), 1);
    EXPECT_EQ(c.SetChannelMute(-1, true), 1);
    EXPECT_EQ(c.GetChannelGain(2, gain), 1);
    EXPECT_EQ(c.SetChannelGain(1, 0.25), 0);
    EXPECT_EQ(c.GetChannelGain(1, gain), 0);
    EXPECT_EQ(gain, 0.25);
}

// Before an observer is set, per-channel gets and sets return 1 and leave their output untouched,
// which is why gain stays at -1.
TEST(InputControl, ForwardsChannelValuesToItsObserver)
{
    InputControl c(2);
    double gain = -1;
    bool mute = false;
    EXPECT_EQ(c.GetChannelGain(0, gain), 1);
    EXPECT_EQ(gain, -1);
    EXPECT_EQ(c.SetChannelMute(0, true), 1);
    // The overall values need no observer.
    EXPECT_EQ(c.SetGain(0.5), 0);
    EXPECT_EQ(c.GetGain(gain), 0);
    EXPECT_EQ(gain, 0.5);

    Observer o;
    c.SetObserver(&o);
    // The observer returns 0.5 + channel, so 1.5 shows the value came from it.
    EXPECT_EQ(c.GetChannelGain(1, gain), 0);
    EXPECT_EQ(gain, 1.5);
    EXPECT_EQ(c.SetChannelGain(0, 0.75), 0);
    EXPECT_EQ(o.gains, std::vector<double> { 0.75 });
    EXPECT_EQ(c.GetChannelMute(0, mute), 0);
    EXPECT_TRUE(mute);
    // An out-of-range channel is refused even when an observer is set.
    EXPECT_EQ(c.SetChannelGain(2, 1.0), 1);
    Observer other;
    c.RemoveObserver(&other); // not the stored one: kept
    EXPECT_EQ(c.SetChannelMute(1, true), 0);
    // After the stored observer is removed, the same mute set returns 1. The observer therefore
    // holds only the single mute from the call before.
    c.RemoveObserver(&o);
    EXPECT_EQ(c.SetChannelMute(1, true), 1);
    EXPECT_EQ(o.mutes.size(), 1u);
}

// Each channel's ChannelMetadata decides what reaches the observer. Direction only sends distance
// 0 and reads it back as 0. PositionWithDistance passes the distance through. NoPosition refuses
// sets and reads back zeros.
TEST(InputSpatialControl, PositionsFollowTheChannelKind)
{
    InputSpatialControl c(2);
    double a = -1, e = -1, d = -1;
    EXPECT_EQ(c.GetChannelPosition(0, a, e, d), 1);
    EXPECT_EQ(a, -1);
    Observer o;
    c.SetObserver(&o);

    // Direction only (the default): distance 0 both ways.
    EXPECT_EQ(c.SetChannelPosition(0, 30, 10, 2.5), 0);
    // The observer stored 0 although 2.5 was passed.
    EXPECT_EQ(o.distance, 0.0);
    EXPECT_EQ(c.GetChannelPosition(0, a, e, d), 0);
    EXPECT_EQ(a, 30);
    EXPECT_EQ(e, 10);
    EXPECT_EQ(d, 0);

    EXPECT_EQ(c.SetChannelMetadata(0, ChannelMetadataPositionWithDistance), 0);
    EXPECT_EQ(c.SetChannelPosition(0, 30, 10, 2.5), 0);
    EXPECT_EQ(o.distance, 2.5);

    EXPECT_EQ(c.SetChannelMetadata(1, ChannelMetadataNoPosition), 0);
    // A snapshot of the call count, so the next checks can prove that the refused set made no
    // observer call.
    const int calls = o.positionCalls;
    EXPECT_EQ(c.SetChannelPosition(1, 40, 0, 1), 1);
    EXPECT_EQ(o.positionCalls, calls);
    // The observer still holds 30, 10 and 2.5 from the set above, yet a NoPosition channel reads
    // back all zeros.
    EXPECT_EQ(c.GetChannelPosition(1, a, e, d), 0);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(e, 0);
    EXPECT_EQ(d, 0);
    // This starts as a different kind, so the read must have written ChannelMetadataNoPosition.
    ChannelMetadata kind = ChannelMetadataDirectionOnly;
    EXPECT_EQ(c.GetChannelMetadata(1, kind), 0);
    EXPECT_EQ(kind, ChannelMetadataNoPosition);
    // Channel 2 is outside a two-channel control.
    EXPECT_EQ(c.SetChannelMetadata(2, ChannelMetadataNoPosition), 1);
}

TEST(SimpleControls, StartValuesAndStores)
{
    AgcControl agc;
    int mode = -1;
    double value = 0;
    EXPECT_EQ(agc.GetMode(mode), 0);
    EXPECT_EQ(mode, 0);
    EXPECT_EQ(agc.GetValue(value), 0);
    EXPECT_EQ(value, 1.0);
    agc.SetMode(2);
    agc.GetMode(mode);
    EXPECT_EQ(mode, 2);

    ListenerControl listener;
    // These start at 1, so the zero sum shows the getters overwrote them.
    double yaw = 1, pitch = 1, roll = 1;
    listener.GetYaw(yaw);
    listener.GetPitch(pitch);
    listener.GetRoll(roll);
    EXPECT_EQ(yaw + pitch + roll, 0.0);
    EXPECT_EQ(listener.SetRoll(-12.5), 0);
    listener.GetRoll(roll);
    EXPECT_EQ(roll, -12.5);
}

TEST(MetadataControls, DeepCopiesAndOneNotificationPerStaticSet)
{
    // Band arrays take their size from the first argument (32) and channel arrays from the last
    // (8). Entries start at zero.
    metadatacontrol::StaticMetadata s(32, 1, 8);
    EXPECT_EQ(s.bandUpperLimit.size(), 32u);
    EXPECT_EQ(s.channelDistance.size(), 8u);
    EXPECT_EQ(s.directGain[31], 0.0f);
    s.channelAzimuth[3] = 1.25f;
    // Arguments are (bands, time slots): two slot vectors of 32 band values each.
    metadatacontrol::DynamicMetadata dyn(32, 2);
    ASSERT_EQ(dyn.ratio.size(), 2u);
    EXPECT_EQ(dyn.ratio[1].size(), 32u);
    EXPECT_TRUE(metadatacontrol::StaticMetadata(0, 0, 0).channelAzimuth.empty());

    SynthesisMetadataControl c;
    Observer o;
    c.SetObserver(&o);
    c.SetStaticMetadata(s);
    c.SetDynamicMetadata(dyn);
    // The static set notifies once with (32, 8); the dynamic set adds no entry.
    ASSERT_EQ(o.changes.size(), 1u);
    EXPECT_EQ(o.changes[0], std::make_pair(32, 8));
    // Changing the source after the set leaves the stored 1.25, so the control keeps its own copy.
    s.channelAzimuth[3] = 0.0f;
    EXPECT_EQ(c.StoredStaticMetadata()->channelAzimuth[3], 1.25f);
    EXPECT_EQ(c.StoredDynamicMetadata()->timeSlotCount, 2);

    AnalysisMetadataControl a;
    // Both records are null until Init builds them in the requested shape.
    EXPECT_EQ(a.GetStaticMetadata(), nullptr);
    EXPECT_EQ(a.GetDynamicMetadata(), nullptr);
    EXPECT_EQ(a.Init(32, 1, 8), 0);
    EXPECT_EQ(a.GetStaticMetadata()->channelCount, 8);
    EXPECT_EQ(a.GetDynamicMetadata()->azimuth[0].size(), 32u);
}

// Static metadata reaches a parametric chain's records only in the shape they hold: 32 bands and
// at most 8 channels.
TEST(MetadataControls, StaticMetadataFillsTheSynthesisRecordsWhenItFits)
{
    struct Case {
        const char* name;
        int bands, channels, result;
    };
    // Only 32 bands with at most 8 channels return 0. Any other shape returns 1 and leaves the
    // records as they were.
    const Case cases[] = { { "32 bands, 8 channels", 32, 8, 0 }, { "32 bands, 4 channels", 32, 4, 0 },
        { "16 bands", 16, 8, 1 }, { "33 bands", 33, 8, 1 }, { "9 channels", 32, 9, 1 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FixedSpacData* fixed = nullptr;
        SynthesisData* synthesis = nullptr;
        // The records are built for 32 bands and 8 channels.
        initFixedSpatialData(&fixed, 32, 8, 5, 20, 1024, 1);
        initSpatialSynthData(&synthesis, 5, 5, 8, 32, 15, 513, true, false, 1);
        ASSERT_TRUE(fixed && synthesis);
        // These are captured before the update so a refused update can be shown to change nothing.
        const float before = fixed->bandFrequencies[3], x0 = fixed->micX[0];
        SynthesisMetadataControl control;
        EXPECT_EQ(control.UpdateStaticMetadata(fixed, synthesis), 1); // nothing stored yet
        metadatacontrol::StaticMetadata s(c.bands, 1, c.channels);
        for (int b = 0; b < c.bands; ++b) {
            // Band b's upper limit is 100 * (b + 1), so band 3 is expected at 400.
            s.bandUpperLimit[size_t(b)] = 100.0f * float(b + 1);
            s.ambientGain[size_t(b)] = 0.5f;
            s.directGain[size_t(b)] = 2.0f;
        }
        for (int m = 0; m < c.channels; ++m) {
            // A quarter turn at distance 2. The checks expect micX 0 and micY 1, so the distance
            // is dropped and the direction lands on the y axis.
            s.channelAzimuth[size_t(m)] = float(M_PI / 2);
            s.channelDistance[size_t(m)] = 2.0f;
        }
        control.SetStaticMetadata(s);
        EXPECT_EQ(control.UpdateStaticMetadata(fixed, synthesis), c.result);
        if (c.result == 0) {
            EXPECT_EQ(fixed->bandFrequencies[3], 400.0f);
            EXPECT_EQ(synthesis->eqAmbient[31], 0.5f);
            EXPECT_EQ(synthesis->eqDirect[0], 2.0f);
            EXPECT_NEAR(fixed->micY[c.channels - 1], 1.0f, 1e-6); // the direction only, as a unit vector
            EXPECT_NEAR(fixed->micX[0], 0.0f, 1e-6);
        } else {
            EXPECT_EQ(fixed->bandFrequencies[3], before);
            EXPECT_EQ(fixed->micX[0], x0);
        }
        // Freed on every pass, so each case starts from freshly built records.
        freeSpatialSynthData(synthesis);
        freeFixedSpatialData(fixed);
    }
}

TEST(LoudspeakerConfig, DefaultLayoutsRangesAndCopies)
{
    // The five-channel default places speaker 3 at 110 degrees; the six-channel default is all
    // zeros.
    LoudspeakerConfig five(5);
    double az = 0, el = 0;
    EXPECT_EQ(five.GetLoudspeakerPosition(3, az, el), 0);
    EXPECT_NEAR(az, 110.0, 1e-4);
    LoudspeakerConfig six(6);
    for (int i = 0; i < 6; ++i) {
        six.GetLoudspeakerPosition(i, az, el);
        EXPECT_EQ(az, 0.0);
        EXPECT_EQ(el, 0.0);
    }
    EXPECT_EQ(five.GetLoudspeakerPosition(5, az, el), 1);
    struct Case {
        double azimuth, elevation;
        int result;
    };
    // The ends are inclusive: azimuth from -180 to 180 and elevation up to 90 are accepted.
    // Anything beyond, or NaN in either value, returns 1.
    const Case cases[] = { { -180, 0, 0 }, { 180, 90, 0 }, { 0, 90.5, 1 }, { 180.5, 0, 1 },
        { std::nan(""), 0, 1 }, { 0, std::nan(""), 1 } };
    for (const Case& c : cases)
        EXPECT_EQ(five.SetLoudspeakerPosition(0, c.azimuth, c.elevation), c.result)
            << c.azimuth << " " << c.elevation;

    five.SetLoudspeakerPosition(1, -45, 20);
    // The copy keeps -45 after the original changes, so it holds its own positions.
    LoudspeakerConfig copy(five);
    five.SetLoudspeakerPosition(1, 0, 0);
    copy.GetLoudspeakerPosition(1, az, el);
    EXPECT_NEAR(az, -45.0, 1e-9);
    LoudspeakerConfig moved;
    moved = std::move(copy);
    EXPECT_EQ(moved.ChannelCount(), 5);
    EXPECT_EQ(copy.ChannelCount(), 0); // the source gave its layout away
    LoudspeakerConfig assigned;
    // Copy-assigning a source with no layout leaves zero channels, and any position read returns
    // 1.
    assigned = copy; // a source without a layout leaves none
    EXPECT_EQ(assigned.ChannelCount(), 0);
    EXPECT_EQ(assigned.GetLoudspeakerPosition(0, az, el), 1);
    EXPECT_EQ(moved.ValidatePositions(), 0);
}

} // namespace
