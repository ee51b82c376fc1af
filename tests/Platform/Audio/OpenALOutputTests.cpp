// The kit's mix: the wave driver's real-time output read back from its file
// (levels, pitch, pan, groups, pauses), and exact frames of the
// render-by-call output (scheduled starts, the clock).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "AudioTestSupport.h"
#include "Platform/Audio/OpenALAudioKit.h"

using namespace AudioKit;

namespace
{
void Sleep(double seconds)
{
    std::this_thread::sleep_for(std::chrono::microseconds(long(seconds * 1e6)));
}

uint64_t DSPClock(System* system)
{
    unsigned high = 0, low = 0;
    system->getDSPClock(&high, &low);
    return (uint64_t(high) << 32) | low;
}

// Waits until the device has mixed (and its wave driver written) the frames
// up to `frame`. The driver runs on its own thread and falls behind real time
// on a busy machine, so a sleep of the sound's length may end before the
// sound is in the file.
bool WaitForDSPClock(System* system, uint64_t frame)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (DSPClock(system) < frame)
    {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        Sleep(0.01);
    }
    return true;
}

Sound MakeSound(System* system, const std::vector<unsigned char>& bytes, uint32_t mode)
{
    CreateSoundInfo info;
    info.length = unsigned(bytes.size());
    Sound sound;
    EXPECT_EQ(kResultOK, system->createSound(reinterpret_cast<const char*>(bytes.data()), mode | kModeOpenMemory,
                                             &info, &sound));
    return sound;
}

// Logarithmic with minimum distance 1, as the engine's default rolloff.
float LogRolloff(Channel, float distance)
{
    return 1.0f / std::max(distance, 0.000001f);
}

struct WavePlay
{
    System* system = nullptr;
    std::vector<Channel> channels;
    std::vector<ChannelGroup> groups;
};

// Plays the sounds together on the wave driver after setup, closes the kit
// and reads the file back.
template <class Setup>
StereoClip PlayOnWaveDriver(const std::vector<std::vector<unsigned char>>& sounds, uint32_t mode, double seconds,
                            Setup setup)
{
    StereoClip clip;
    WavePlay play;
    play.system = MakeSystem(kOutputAutoDetect);
    EXPECT_NE(play.system, nullptr);
    if (!play.system)
        return clip;
    play.system->set3DRolloffCallback(LogRolloff);
    for (const std::vector<unsigned char>& bytes : sounds)
    {
        Channel channel;
        EXPECT_EQ(kResultOK, play.system->playSound(kChannelFree, MakeSound(play.system, bytes, mode), true, &channel));
        play.channels.push_back(channel);
    }
    setup(play);
    play.system->update();
    Sleep(0.1);
    play.system->lockDSP();
    for (Channel channel : play.channels)
        play.system->channelSetPaused(channel, false);
    const uint64_t start = DSPClock(play.system);
    play.system->unlockDSP();
    EXPECT_TRUE(WaitForDSPClock(play.system, start + uint64_t((seconds + 0.25) * 44100)));
    play.system->release();
    EXPECT_TRUE(ReadWaveOutput(clip));
    return clip;
}

const uint32_t k2D = kMode2D | kModeLoopOff | kModeSoftware;
const uint32_t k3D = kMode3D | kModeLoopOff | kModeSoftware | kMode3DCustomRolloff;
} // namespace

TEST(AudioKitWaveDriver, A2DToneComesOutAtItsPitchAndLength)
{
    StereoClip clip = PlayOnWaveDriver({MakeToneFile("wav", 1000, 0.5, 44100)}, k2D, 0.5, [](WavePlay&) {});
    ASSERT_EQ(44100, clip.rate);
    Onset onset = FindOnset(clip.left);
    ASSERT_GE(onset.first, 0);
    EXPECT_NEAR(0.5, double(onset.last - onset.first) / clip.rate, 0.010);
    EXPECT_NEAR(1000.0, MeasureFrequency(clip.left, onset.first, onset.last, clip.rate), 5.0);
    // Centred: both sides alike.
    EXPECT_NEAR(Rms(clip.left, onset.first, onset.last), Rms(clip.right, onset.first, onset.last), 0.01);
}

TEST(AudioKitWaveDriver, DoubleFrequencyPlaysAnOctaveUp)
{
    StereoClip clip = PlayOnWaveDriver({MakeToneFile("wav", 1000, 1.0, 22050)}, k2D, 0.5, [](WavePlay& p) {
        p.system->channelSetFrequency(p.channels[0], 44100);
    });
    Onset onset = FindOnset(clip.left);
    ASSERT_GE(onset.first, 0);
    EXPECT_NEAR(2000.0, MeasureFrequency(clip.left, onset.first, onset.last, clip.rate), 10.0);
    EXPECT_NEAR(0.5, double(onset.last - onset.first) / clip.rate, 0.010);
}

TEST(AudioKitWaveDriver, VolumesMultiplyDownTheGroupTree)
{
    // Four tones one after another would need scheduling; instead each case
    // plays alone and is compared with a reference played in the same file.
    struct Case
    {
        const char* name;
        double expected;
        void (*setup)(WavePlay&);
    } cases[] = {
        {"channel volume 0.5", 0.5, [](WavePlay& p) { p.system->channelSetVolume(p.channels[1], 0.5f); }},
        {"group 0.5 under master 0.5", 0.25,
         [](WavePlay& p) {
             ChannelGroup master, group;
             p.system->getMasterChannelGroup(&master);
             p.system->createChannelGroup(nullptr, &group);
             p.system->groupAddGroup(master, group);
             p.system->groupSetVolume(group, 0.5f);
             p.system->groupSetVolume(master, 0.5f);
             // The reference plays in a root group of its own.
             ChannelGroup reference;
             p.system->createChannelGroup(nullptr, &reference);
             p.system->channelSetChannelGroup(p.channels[0], reference);
             p.system->channelSetChannelGroup(p.channels[1], group);
         }},
        {"a root group ignores the master", 1.0,
         [](WavePlay& p) {
             ChannelGroup master, ignore;
             p.system->getMasterChannelGroup(&master);
             p.system->createChannelGroup(nullptr, &ignore);
             p.system->groupSetVolume(master, 0.25f);
             ChannelGroup reference;
             p.system->createChannelGroup(nullptr, &reference);
             p.system->channelSetChannelGroup(p.channels[0], reference);
             p.system->channelSetChannelGroup(p.channels[1], ignore);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The reference on the left (pan -1), the case on the right (pan 1).
        StereoClip clip = PlayOnWaveDriver({MakeToneFile("wav", 1000, 0.5, 44100), MakeToneFile("wav", 1000, 0.5, 44100)},
                                           k2D, 0.5, [&](WavePlay& p) {
                                               p.system->channelSetPan(p.channels[0], -1.0f);
                                               p.system->channelSetPan(p.channels[1], 1.0f);
                                               c.setup(p);
                                           });
        Onset onset = FindOnset(clip.left);
        ASSERT_GE(onset.first, 0);
        long from = onset.first + 2205, to = onset.last - 2205;
        EXPECT_NEAR(c.expected, Rms(clip.right, from, to) / Rms(clip.left, from, to), 0.02 * c.expected);
    }
}

TEST(AudioKitWaveDriver, ThreeDChannelsTakeRolloffAndSideFromTheListener)
{
    // Rolloff 1/distance: at 4 against at 1 gives 0.25. The listener faces
    // +z with +x to its right: one channel at +x, the other at -x.
    StereoClip clip = PlayOnWaveDriver({MakeToneFile("wav", 1000, 0.5, 44100), MakeToneFile("wav", 1000, 0.5, 44100)},
                                       k3D, 0.5, [](WavePlay& p) {
                                           Vector position, forward, up;
                                           forward.z = 1;
                                           up.y = 1;
                                           p.system->set3DListenerAttributes(0, &position, nullptr, &forward, &up);
                                           Vector right, left;
                                           right.x = 1;
                                           left.x = -4;
                                           p.system->channelSet3DAttributes(p.channels[0], &right, nullptr);
                                           p.system->channelSet3DAttributes(p.channels[1], &left, nullptr);
                                       });
    Onset onset = FindOnset(clip.right);
    ASSERT_GE(onset.first, 0);
    long from = onset.first + 2205, to = onset.last - 2205;
    // Hard right and hard left: each side carries one channel.
    double right = Rms(clip.right, from, to), left = Rms(clip.left, from, to);
    EXPECT_NEAR(0.25, left / right, 0.25 * 0.03);
    EXPECT_GE(20 * std::log10(right / left), 6.0);
}

// Doppler along the line between listener and source at 340 units/s: an
// approaching source or listener raises the pitch, a receding one lowers it;
// the channel's Doppler level scales the shift away.
TEST(AudioKitWaveDriver, DopplerShiftsThePitchByTheSpeedsAlongTheLine)
{
    const struct
    {
        const char* name;
        float sourceVelocityZ, listenerVelocityZ, dopplerLevel;
        double expected;
    } cases[] = {
        {"source approaching", -34, 0, 1, 1000.0 * 340 / (340 - 34)},
        {"source receding", 34, 0, 1, 1000.0 * 340 / (340 + 34)},
        {"listener approaching", 0, 34, 1, 1000.0 * (340 + 34) / 340},
        {"Doppler level 0", -34, 0, 0, 1000.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The source straight ahead of a listener facing +z, at distance 1.
        StereoClip clip = PlayOnWaveDriver({MakeToneFile("wav", 1000, 0.5, 44100)}, k3D, 0.5, [&](WavePlay& p) {
            Vector position, listenerVelocity, forward, up;
            listenerVelocity.z = c.listenerVelocityZ;
            forward.z = 1;
            up.y = 1;
            p.system->set3DListenerAttributes(0, &position, &listenerVelocity, &forward, &up);
            Vector ahead, velocity;
            ahead.z = 1;
            velocity.z = c.sourceVelocityZ;
            p.system->channelSet3DDopplerLevel(p.channels[0], c.dopplerLevel);
            p.system->channelSet3DAttributes(p.channels[0], &ahead, &velocity);
        });
        Onset onset = FindOnset(clip.left);
        ASSERT_GE(onset.first, 0);
        EXPECT_NEAR(c.expected, MeasureFrequency(clip.left, onset.first, onset.last, clip.rate), 0.005 * c.expected);
        EXPECT_NEAR(0.5 * 1000.0 / c.expected, double(onset.last - onset.first) / clip.rate, 0.010);
    }
}

// The pan level blends the 3D side with the 2D pan: at 0 a source at +x
// plays centred, at 1 it plays on the right.
TEST(AudioKitWaveDriver, PanLevelBlendsTheThreeDSideWithTheTwoDPan)
{
    for (float level : {0.0f, 1.0f})
    {
        SCOPED_TRACE(level);
        StereoClip clip = PlayOnWaveDriver({MakeToneFile("wav", 1000, 0.5, 44100)}, k3D, 0.5, [&](WavePlay& p) {
            Vector position, forward, up;
            forward.z = 1;
            up.y = 1;
            p.system->set3DListenerAttributes(0, &position, nullptr, &forward, &up);
            Vector right;
            right.x = 1;
            p.system->channelSet3DPanLevel(p.channels[0], level);
            p.system->channelSet3DAttributes(p.channels[0], &right, nullptr);
        });
        Onset onset = FindOnset(clip.right);
        ASSERT_GE(onset.first, 0);
        const double right = Rms(clip.right, onset.first, onset.last), left = Rms(clip.left, onset.first, onset.last);
        if (level == 0.0f)
        {
            EXPECT_NEAR(1.0, left / right, 0.02);
        }
        else
        {
            EXPECT_GE(20 * std::log10(right / left), 6.0);
        }
    }
}

TEST(AudioKitWaveDriver, APauseLeavesAGapOfItsLength)
{
    StereoClip clip;
    System* system = MakeSystem(kOutputAutoDetect);
    ASSERT_NE(system, nullptr);
    Channel channel;
    const uint64_t start = DSPClock(system);
    ASSERT_EQ(kResultOK, system->playSound(kChannelFree, MakeSound(system, MakeToneFile("wav", 1000, 0.6, 44100), k2D),
                                           false, &channel));
    ASSERT_TRUE(WaitForDSPClock(system, start + uint64_t(0.25 * 44100)));
    // The gap is measured on the device's clock, the frames mixed between the
    // two calls: a pause takes effect in the next mix, and on a busy machine
    // the mixer runs late and then catches up, so the wall-clock time between
    // the calls is not what lands in the file.
    system->channelSetPaused(channel, true);
    const uint64_t pausedAt = DSPClock(system);
    Sleep(0.2);
    system->channelSetPaused(channel, false);
    const uint64_t resumedAt = DSPClock(system);
    const double paused = double(resumedAt - pausedAt) / 44100;
    ASSERT_TRUE(WaitForDSPClock(system, resumedAt + uint64_t(0.6 * 44100)));
    system->release();
    ASSERT_TRUE(ReadWaveOutput(clip));
    // The longest silent stretch inside the tone.
    Onset onset = FindOnset(clip.left);
    ASSERT_GE(onset.first, 0);
    long longest = 0, run = 0;
    for (long i = onset.first; i <= onset.last; ++i)
    {
        run = std::fabs(clip.left[size_t(i)]) < 0.02f ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    EXPECT_NEAR(paused, double(longest) / clip.rate, 0.030);
}

TEST(AudioKitRenderByCall, ScheduledStartsLandOnExactFrames)
{
    System* system = MakeSystem(kOutputRenderByCall);
    ASSERT_NE(system, nullptr);
    std::vector<unsigned char> level = MakeToneFile("wav", 0, 0.5, 44100);
    std::vector<float> out(size_t(8820) * 2);
    // Run the clock first, so that the start is measured from a non-zero clock.
    system->renderFrames(out.data(), 1000);
    unsigned high = 0, low = 0;
    ASSERT_EQ(kResultOK, system->getDSPClock(&high, &low));
    EXPECT_EQ(0u, high);
    EXPECT_EQ(1000u, low);

    Channel first, second;
    ASSERT_EQ(kResultOK, system->playSound(kChannelFree, MakeSound(system, level, k2D), true, &first));
    ASSERT_EQ(kResultOK, system->playSound(kChannelFree, MakeSound(system, level, k2D), true, &second));
    system->channelSetPan(first, -1);
    system->channelSetPan(second, 1);
    system->lockDSP();
    system->getDSPClock(&high, &low);
    system->channelSetDelay(first, kDelayTypeDSPClockStart, high, low + 4410);
    system->channelSetDelay(second, kDelayTypeDSPClockStart, high, low + 4410 + 441);
    system->channelSetPaused(first, false);
    system->channelSetPaused(second, false);
    system->unlockDSP();
    system->renderFrames(out.data(), 8820);
    long firstLeft = -1, firstRight = -1;
    for (long i = 0; i < 8820; ++i)
    {
        if (firstLeft < 0 && out[size_t(i * 2)] != 0)
            firstLeft = i;
        if (firstRight < 0 && out[size_t(i * 2 + 1)] != 0)
            firstRight = i;
    }
    EXPECT_EQ(4410, firstLeft);
    EXPECT_EQ(4410 + 441, firstRight);
    system->getDSPClock(&high, &low);
    EXPECT_EQ(1000u + 8820u, low);
    system->release();
}

// The 16-bit output (the player's sound file) renders the float output's
// mix as stereo samples whatever the speaker mode, dithered to within a
// step; its clock counts the frames rendered, through a restart too, and
// the master group's wave data are its samples. Each output answers only
// its own render call.
TEST(AudioKitRenderByCall, TheSixteenBitOutputRendersTheSameMixInStereo)
{
    std::vector<unsigned char> level = MakeToneFile("wav", 0, 0.5, 44100);
    const int frames = 8820;
    // A start within the rendering, panned left.
    const auto play = [&](System* system) {
        Channel channel;
        ASSERT_EQ(kResultOK, system->playSound(kChannelFree, MakeSound(system, level, k2D), true, &channel));
        system->channelSetPan(channel, -0.5f);
        system->channelSetDelay(channel, kDelayTypeDSPClockStart, 0, 4410);
        system->channelSetPaused(channel, false);
    };

    System* floats = MakeSystem(kOutputRenderByCall);
    ASSERT_NE(floats, nullptr);
    play(floats);
    std::vector<float> mixed(size_t(frames) * 2);
    ASSERT_EQ(kResultOK, floats->renderFrames(mixed.data(), frames));
    std::vector<int16_t> unused(2);
    EXPECT_EQ(kResultUnsupported, floats->renderPCM16Frames(unused.data(), 1));
    floats->release();

    static OpenALAudioKit kit;
    System* samples = nullptr;
    ASSERT_EQ(kResultOK, kit.createSystem(&samples));
    ASSERT_EQ(kResultOK, samples->setOutput(kOutputRenderPCM16ByCall));
    ASSERT_EQ(kResultOK, samples->setSpeakerMode(kSpeakerMode5Point1));
    ASSERT_EQ(kResultOK, samples->init(100, 0, nullptr));
    int rate = 0, channels = 0;
    samples->getSoftwareFormat(&rate, &channels);
    EXPECT_EQ(44100, rate);
    EXPECT_EQ(2, channels);
    play(samples);
    std::vector<int16_t> pcm(size_t(frames) * 2);
    ASSERT_EQ(kResultOK, samples->renderPCM16Frames(pcm.data(), frames));
    float unusedFloat[2];
    EXPECT_EQ(kResultUnsupported, samples->renderFrames(unusedFloat, 1));
    unsigned high = 0, low = 0;
    samples->getDSPClock(&high, &low);
    EXPECT_EQ(unsigned(frames), low);

    int worst = 0;
    for (size_t i = 0; i < pcm.size(); ++i)
        worst = std::max(worst, std::abs(int(pcm[i]) - int(std::lround(mixed[i] * 32767.0f))));
    EXPECT_LE(worst, 2);
    // Silent up to the start, but for the dither's last step.
    for (size_t i = 0; i < 4410 * 2; ++i)
        ASSERT_LE(std::abs(int(pcm[i])), 1) << i;
    EXPECT_GT(std::abs(int(pcm[4420 * 2])), 1000);
    std::vector<float> wave(4096);
    ChannelGroup master;
    samples->getMasterChannelGroup(&master);
    ASSERT_EQ(kResultOK, samples->groupGetWaveData(master, wave.data(), 4096, 0));
    for (int j = 0; j < 4096; ++j)
        ASSERT_FLOAT_EQ(wave[size_t(j)], pcm[size_t(frames - 4096 + j) * 2] / 32768.0f) << j;
    // A restart of the kit (a new speaker mode) keeps the file's position.
    ASSERT_EQ(kResultOK, samples->close());
    ASSERT_EQ(kResultOK, samples->init(100, 0, nullptr));
    samples->getDSPClock(&high, &low);
    EXPECT_EQ(unsigned(frames), low);
    samples->release();
}

TEST(AudioKitRenderByCall, ChannelsEndWithTheirSoundAndAnswerInvalidHandle)
{
    System* system = MakeSystem(kOutputRenderByCall);
    ASSERT_NE(system, nullptr);
    Sound sound = MakeSound(system, MakeToneFile("wav", 0, 0.05, 44100), k2D);
    Channel channel;
    ASSERT_EQ(kResultOK, system->playSound(kChannelFree, sound, false, &channel));
    bool playing = false;
    EXPECT_EQ(kResultOK, system->channelIsPlaying(channel, &playing));
    EXPECT_TRUE(playing);
    std::vector<float> out(size_t(44100) * 2);
    system->renderFrames(out.data(), 44100 / 4);
    EXPECT_EQ(kResultInvalidHandle, system->channelIsPlaying(channel, &playing));
    EXPECT_FALSE(playing);
    bool paused = false;
    EXPECT_EQ(kResultInvalidHandle, system->channelGetPaused(channel, &paused));
    // Reusing the ended handle's slot gives a working channel.
    Channel reused = channel;
    ASSERT_EQ(kResultOK, system->playSound(kChannelReuse, sound, true, &reused));
    EXPECT_NE(channel, reused);
    EXPECT_EQ(kResultOK, system->channelGetPaused(reused, &paused));
    EXPECT_TRUE(paused);
    system->release();
}

TEST(AudioKitRenderByCall, ANegativeFrequencyPlaysForwardAndKeepsItsSign)
{
    System* system = MakeSystem(kOutputRenderByCall);
    ASSERT_NE(system, nullptr);
    Channel channel;
    ASSERT_EQ(kResultOK, system->playSound(kChannelFree, MakeSound(system, MakeToneFile("wav", 1000, 0.5, 44100), k2D),
                                           true, &channel));
    system->channelSetFrequency(channel, -44100);
    float frequency = 0;
    system->channelGetFrequency(channel, &frequency);
    EXPECT_EQ(-44100.0f, frequency);
    system->channelSetPaused(channel, false);
    std::vector<float> out(size_t(11025) * 2);
    system->renderFrames(out.data(), 11025);
    std::vector<float> left(11025);
    for (size_t i = 0; i < left.size(); ++i)
        left[i] = out[i * 2];
    EXPECT_NEAR(1000.0, MeasureFrequency(left, 100, 11000, 44100), 5.0);
    system->release();
}

// A user stream plays what its callback writes, in order, silence included,
// and ends when the callback writes nothing.
TEST(AudioKitRenderByCall, AUserStreamPlaysItsCallbacksFramesUntilItWritesNone)
{
    System* system = MakeSystem(kOutputRenderByCall);
    ASSERT_NE(system, nullptr);
    struct Feed
    {
        long written = 0;
        long total = 3000;
    } feed;
    CreateSoundInfo info;
    info.numchannels = 1;
    info.defaultfrequency = 44100;
    info.userdata = &feed;
    // A ramp of 1/4096 per frame, so that the order of the frames shows.
    info.pcmreadcallback = [](void* user, float* out, int frames, int* written) -> Result {
        Feed& f = *static_cast<Feed*>(user);
        int count = int(std::min<long>(frames, f.total - f.written));
        for (int i = 0; i < count; ++i)
            out[i] = float(f.written + i + 1) / 4096.0f;
        f.written += count;
        *written = count;
        return kResultOK;
    };
    Sound sound;
    ASSERT_EQ(kResultOK, system->createSound(nullptr, kModeOpenUser | k2D, &info, &sound));
    int type = 0, format = 0, channels = 0, bits = 0;
    ASSERT_EQ(kResultOK, system->soundGetFormat(sound, &type, &format, &channels, &bits));
    EXPECT_EQ(kSoundFormatPCMFloat, format);
    EXPECT_EQ(1, channels);
    Channel channel;
    ASSERT_EQ(kResultOK, system->playSound(kChannelFree, sound, false, &channel));
    std::vector<float> out(size_t(8820) * 2);
    system->renderFrames(out.data(), 8820);
    // Mono plays centred: the same on both sides, each frame after the last.
    long rising = 0, nonZero = 0;
    for (long i = 1; i < 8820; ++i)
    {
        if (out[size_t(i * 2)] != 0.0f)
            ++nonZero;
        if (out[size_t(i * 2)] > out[size_t(i * 2 - 2)])
            ++rising;
    }
    EXPECT_NEAR(nonZero, 3000, 2);
    EXPECT_NEAR(rising, 3000, 2);
    bool playing = true;
    EXPECT_EQ(kResultInvalidHandle, system->channelIsPlaying(channel, &playing));

    CreateSoundInfo missing;
    missing.numchannels = 2;
    missing.defaultfrequency = 44100;
    EXPECT_EQ(kResultInvalidParam, system->createSound(nullptr, kModeOpenUser, &missing, &sound));
    system->release();
}

// A device's channel keeps half a second queued, so that a mixer kept off
// the CPU does not run it dry; a low-pass added while it plays is still heard
// within a mix of the call, with no gap in the tone, and the wave data is
// taken at the play position, not at the end of what is queued.
TEST(AudioKitWaveDriver, AFilterAddedWhilePlayingIsHeardAtOnceWithoutAGap)
{
    System* system = MakeSystem(kOutputAutoDetect);
    ASSERT_NE(system, nullptr);
    Channel channel;
    const uint64_t start = DSPClock(system);
    ASSERT_EQ(kResultOK, system->playSound(kChannelFree, MakeSound(system, MakeToneFile("wav", 5000, 2.0, 44100), k2D),
                                           false, &channel));
    ASSERT_TRUE(WaitForDSPClock(system, start + uint64_t(0.4 * 44100)));
    std::vector<float> wave(1024);
    ASSERT_EQ(kResultOK, system->channelGetWaveData(channel, wave.data(), 1024, 0));
    EXPECT_NEAR(0.5, *std::max_element(wave.begin(), wave.end()), 0.05);

    ChannelGroup master;
    DSP lowPass;
    system->getMasterChannelGroup(&master);
    ASSERT_EQ(kResultOK, system->createDSPByType(kDSPTypeLowPass, &lowPass));
    system->dspSetParameter(lowPass, 0, 500.0f);
    system->groupAddDSP(master, lowPass);
    const uint64_t addedClock = DSPClock(system);
    ASSERT_TRUE(WaitForDSPClock(system, addedClock + uint64_t(0.85 * 44100)));
    system->release();
    StereoClip clip;
    ASSERT_TRUE(ReadWaveOutput(clip));

    // The file begins where the device started, before the kit's clock
    // did: the call's frame is placed from the tone's start.
    Onset onset = FindOnset(clip.left);
    ASSERT_GE(onset.first, 0);
    const long addedAt = onset.first + long(addedClock - start);
    // A late wake-up above may have taken some of the two seconds.
    ASSERT_LT(addedAt, onset.first + long(1.4 * 44100));
    const long mix = 2048; // the device's mix lands up to a period after the clock read
    const double open = Rms(clip.left, onset.first + 2048, addedAt - mix);
    const double filtered = Rms(clip.left, addedAt + mix, addedAt + long(0.3 * 44100));
    EXPECT_GT(open, 0.15);
    EXPECT_LT(20 * std::log10(std::max(filtered, 1e-9) / open), -20.0);
    // The filtered tone goes on without exact silence.
    long run = 0, longest = 0;
    // A check above may have failed on a short recording: the clip's end
    // bounds the scan.
    const long scanEnd = std::min(addedAt + long(0.5 * 44100), long(clip.left.size()));
    for (long i = onset.first; i < scanEnd; ++i)
    {
        run = clip.left[size_t(i)] == 0.0f ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    EXPECT_LT(longest, 8);
}

// The end of the process stops the mixing threads from any thread: the
// no-sound output's clock, which its mixing thread advances, stands still
// after it, and the system still closes.
TEST(AudioKitOutputThreads, StopOutputThreadsEndsTheMixing)
{
    System* system = MakeSystem(kOutputNoSound);
    ASSERT_NE(system, nullptr);
    const uint64_t started = DSPClock(system);
    ASSERT_TRUE(WaitForDSPClock(system, started + 2048));
    std::thread([] { OpenALAudioKit::StopOutputThreads(); }).join();
    const uint64_t stopped = DSPClock(system);
    // Ten of the mixing thread's periods at least.
    Sleep(0.2);
    EXPECT_EQ(DSPClock(system), stopped);
    EXPECT_EQ(system->close(), kResultOK);
    system->release();
}
