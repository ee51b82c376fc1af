// The kit's own DSP units, its reverbs and its wave and spectrum data, on
// exact frames of the render-by-call output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "AudioTestSupport.h"
#include "tests/Support/WavBytes.h"

using namespace AudioKit;

namespace
{
const uint32_t k2D = kMode2D | kModeLoopOff | kModeSoftware | kModeOpenMemory;
const uint32_t k3D = kMode3D | kModeLoopOff | kModeSoftware | kModeOpenMemory | kMode3DCustomRolloff;
const int kRate = 44100;

Sound MakeSound(System* system, const std::vector<unsigned char>& bytes, uint32_t mode)
{
    CreateSoundInfo info;
    info.length = unsigned(bytes.size());
    Sound sound;
    EXPECT_EQ(kResultOK, system->createSound(reinterpret_cast<const char*>(bytes.data()), mode, &info, &sound));
    return sound;
}

// 16-bit mono PCM: one loud sample at frame 0, then silence.
std::vector<unsigned char> MakeClickFile(double seconds)
{
    std::vector<int16_t> samples(size_t(seconds * kRate));
    samples[0] = 30000;
    return Pcm16MonoWav(samples, kRate);
}

float FullRolloff(Channel, float)
{
    return 1.0f;
}

// The left channel of frames rendered.
std::vector<float> RenderLeft(System* system, int frames)
{
    std::vector<float> stereo(static_cast<size_t>(frames) * 2);
    system->renderFrames(stereo.data(), frames);
    std::vector<float> left(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i)
        left[size_t(i)] = stereo[size_t(i) * 2];
    return left;
}

double Db(double ratio)
{
    return 20.0 * std::log10(std::max(ratio, 1e-12));
}

using Units = std::vector<std::pair<int, std::vector<std::pair<int, float>>>>;
using Change = void (*)(System*, const std::vector<DSP>&);

// Plays the sound in a group of its own under the master, with the units
// given, and renders the left channel; `change` is called with the units
// after `changeAt` frames.
std::vector<float> PlayThroughUnits(const std::vector<unsigned char>& bytes, int frames, const Units& units,
                                    int changeAt = 0, Change change = nullptr)
{
    System* system = MakeSystem(kOutputRenderByCall);
    EXPECT_NE(system, nullptr);
    if (!system)
        return {};
    ChannelGroup master, group;
    system->getMasterChannelGroup(&master);
    system->createChannelGroup("units", &group);
    system->groupAddGroup(master, group);
    std::vector<DSP> dsps;
    for (const auto& unit : units)
    {
        DSP dsp;
        EXPECT_EQ(kResultOK, system->createDSPByType(unit.first, &dsp));
        for (const auto& parameter : unit.second)
            EXPECT_EQ(kResultOK, system->dspSetParameter(dsp, parameter.first, parameter.second));
        EXPECT_EQ(kResultOK, system->groupAddDSP(group, dsp));
        dsps.push_back(dsp);
    }
    Channel channel;
    EXPECT_EQ(kResultOK, system->playSound(kChannelFree, MakeSound(system, bytes, k2D), true, &channel));
    system->channelSetChannelGroup(channel, group);
    system->channelSetPaused(channel, false);
    std::vector<float> left = RenderLeft(system, change ? changeAt : frames);
    if (change)
    {
        change(system, dsps);
        const std::vector<float> rest = RenderLeft(system, frames - changeAt);
        left.insert(left.end(), rest.begin(), rest.end());
    }
    system->release();
    return left;
}
} // namespace

TEST(AudioKitEffects, WaveDataAndSpectrumOfAToneAtItsPlayPosition)
{
    System* system = MakeSystem(kOutputRenderByCall);
    ASSERT_NE(system, nullptr);
    Channel channel;
    ASSERT_EQ(kResultOK, system->playSound(kChannelFree, MakeSound(system, MakeToneFile("wav", 1000, 1.0, kRate), k2D),
                                           false, &channel));
    RenderLeft(system, kRate / 5);

    std::vector<float> wave(512, 7.0f);
    ASSERT_EQ(kResultOK, system->channelGetWaveData(channel, wave.data(), 512, 0));
    EXPECT_NEAR(44.1, MeasureFrequency(wave, 0, 512, kRate) > 0 ? kRate / MeasureFrequency(wave, 0, 512, kRate) : 0,
                0.5);
    EXPECT_NEAR(0.5, *std::max_element(wave.begin(), wave.end()), 0.02);

    // The master's data on this output is the output itself.
    ChannelGroup master;
    ASSERT_EQ(kResultOK, system->getMasterChannelGroup(&master));
    ASSERT_EQ(kResultOK, system->groupGetWaveData(master, wave.data(), 512, 1));
    EXPECT_NEAR(1000, MeasureFrequency(wave, 0, 512, kRate), 15);

    std::vector<float> spectrum(1024);
    ASSERT_EQ(kResultOK, system->channelGetSpectrum(channel, spectrum.data(), 1024, 0, kWindowHanning));
    const long peak = std::max_element(spectrum.begin(), spectrum.end()) - spectrum.begin();
    EXPECT_EQ(long(std::lround(1000.0 / (kRate / 2.0 / 1024))), peak);
    EXPECT_NEAR(0.5, spectrum[size_t(peak)], 0.1);

    // Counts other than powers of two from 64 to 8192, and unknown windows, write nothing.
    std::vector<float> untouched(1000, 7.0f);
    EXPECT_EQ(kResultInvalidParam, system->channelGetSpectrum(channel, untouched.data(), 1000, 0, kWindowHanning));
    EXPECT_EQ(kResultInvalidParam, system->groupGetSpectrum(master, untouched.data(), 32, 0, kWindowHanning));
    EXPECT_EQ(kResultInvalidParam, system->channelGetSpectrum(channel, untouched.data(), 64, 0, 6));
    EXPECT_EQ(kResultInvalidParam, system->channelGetWaveData(channel, untouched.data(), 1000, 1));
    EXPECT_TRUE(std::all_of(untouched.begin(), untouched.end(), [](float v) { return v == 7.0f; }));
    system->release();
}

TEST(AudioKitEffects, ALowPassAt500HzLowersA5kHzToneByTwentyDecibels)
{
    const std::vector<unsigned char> tone = MakeToneFile("wav", 5000, 0.5, kRate);
    const std::vector<float> plain = PlayThroughUnits(tone, kRate / 4, {});
    const std::vector<float> filtered = PlayThroughUnits(tone, kRate / 4, {{kDSPTypeLowPass, {{0, 500.0f}}}});
    const double drop = Db(Rms(filtered, 2048, kRate / 4) / Rms(plain, 2048, kRate / 4));
    EXPECT_LT(drop, -20.0);
    // A high-pass at the same cutoff leaves it nearly whole.
    const std::vector<float> high = PlayThroughUnits(tone, kRate / 4, {{kDSPTypeHighPass, {{0, 500.0f}}}});
    EXPECT_GT(Db(Rms(high, 2048, kRate / 4) / Rms(plain, 2048, kRate / 4)), -1.0);
}

TEST(AudioKitEffects, AnEchoRepeatsAClickAtItsDelayAndDecayRatio)
{
    const std::vector<float> out =
        PlayThroughUnits(MakeClickFile(1.2), int(kRate * 1.1), {{kDSPTypeEcho, {{0, 250.0f}, {1, 0.5f}}}});
    ASSERT_FALSE(out.empty());
    const long delay = kRate / 4;
    const long tolerance = kRate / 200; // 5 ms
    double previous = 0;
    long previousAt = -1;
    for (int repeat = 0; repeat < 4; ++repeat)
    {
        const long from = std::max(0L, repeat * delay - tolerance), to = repeat * delay + tolerance;
        long at = from;
        for (long i = from; i < to; ++i)
            if (std::fabs(out[size_t(i)]) > std::fabs(out[size_t(at)]))
                at = i;
        const double level = std::fabs(out[size_t(at)]);
        ASSERT_GT(level, 0.01) << "repeat " << repeat;
        if (previousAt >= 0)
        {
            EXPECT_NEAR(double(delay), double(at - previousAt), double(tolerance)) << "repeat " << repeat;
            // The first repeat is the wet copy (1), later ones decay by the ratio.
            if (repeat > 1)
            {
                EXPECT_NEAR(0.5, level / previous, 0.05) << "repeat " << repeat;
            }
        }
        previous = level;
        previousAt = at;
    }
    // Nothing between the repeats.
    EXPECT_LT(Rms(out, delay / 2 - 200, delay / 2 + 200), 1e-4);
}

TEST(AudioKitEffects, ZonesReverbOnlyWithAnAudiblePreset)
{
    auto tailLevel = [](int room) {
        System* system = MakeSystem(kOutputRenderByCall);
        EXPECT_NE(system, nullptr);
        if (!system)
            return 0.0;
        system->set3DRolloffCallback(FullRolloff);
        Reverb reverb;
        EXPECT_EQ(kResultOK, system->createReverb(&reverb));
        ReverbProperties properties; // hall-like: long decay
        properties.room = room;
        properties.roomHF = -698;
        properties.decayTime = 7.24f;
        properties.decayHFRatio = 0.33f;
        properties.reflections = -1166;
        properties.reflectionsDelay = 0.02f;
        properties.reverb = 16;
        properties.reverbDelay = 0.03f;
        Vector at;
        system->reverbSet3DAttributes(reverb, &at, 10, 20);
        system->reverbSetProperties(reverb, &properties);
        system->update();
        Channel channel;
        EXPECT_EQ(kResultOK, system->playSound(kChannelFree, MakeSound(system, MakeToneFile("wav", 440, 0.2, kRate), k3D),
                                               true, &channel));
        Vector position;
        position.z = 2;
        system->channelSet3DAttributes(channel, &position, nullptr);
        system->channelSetPaused(channel, false);
        std::vector<float> out = RenderLeft(system, int(kRate * 0.6));
        system->release();
        const double burst = Rms(out, kRate / 20, kRate / 5 - 100);
        return Db(Rms(out, long(kRate * 0.5), long(kRate * 0.55)) / burst);
    };
    EXPECT_GT(tailLevel(-1000), -40.0);
    EXPECT_LT(tailLevel(-10000), -60.0);
}

TEST(AudioKitEffects, AReverbUnitSendsToItsSlotAndScalesTheDirectPath)
{
    const std::vector<unsigned char> burst = MakeToneFile("wav", 440, 0.2, kRate);
    const std::vector<std::pair<int, float>> hall = {{1, 0.0f}, {4, 3.0f}, {8, 0.0f}};
    auto play = [&](float dryLevel, bool bypass) {
        System* system = MakeSystem(kOutputRenderByCall);
        EXPECT_NE(system, nullptr);
        ChannelGroup master, group;
        system->getMasterChannelGroup(&master);
        system->createChannelGroup("reverb", &group);
        system->groupAddGroup(master, group);
        DSP dsp;
        EXPECT_EQ(kResultOK, system->createDSPByType(kDSPTypeSFXReverb, &dsp));
        for (const auto& parameter : hall)
            system->dspSetParameter(dsp, parameter.first, parameter.second);
        system->dspSetParameter(dsp, 0, dryLevel);
        system->dspSetBypass(dsp, bypass);
        system->groupAddDSP(group, dsp);
        Channel channel;
        system->playSound(kChannelFree, MakeSound(system, burst, k2D), true, &channel);
        system->channelSetChannelGroup(channel, group);
        system->channelSetPaused(channel, false);
        std::vector<float> out = RenderLeft(system, int(kRate * 0.6));
        system->release();
        return out;
    };
    const std::vector<float> plain = PlayThroughUnits(burst, int(kRate * 0.6), {});
    const double level = Rms(plain, kRate / 20, kRate / 5 - 100);
    // Dry level -10000 mB: the direct path all but gone, the tail there.
    const std::vector<float> wet = play(-10000, false);
    EXPECT_GT(Db(Rms(wet, long(kRate * 0.4), long(kRate * 0.45)) / level), -40.0);
    const std::vector<float> dryHalf = play(-602, false);
    EXPECT_NEAR(-6.0, Db(Rms(dryHalf, kRate / 20, kRate / 10) / level), 3.0);
    // Bypassed: the direct path whole, no tail.
    const std::vector<float> bypassed = play(-10000, true);
    EXPECT_NEAR(0.0, Db(Rms(bypassed, kRate / 20, kRate / 5 - 100) / level), 0.5);
    EXPECT_LT(Rms(bypassed, long(kRate * 0.4), long(kRate * 0.45)), 1e-5);
}

// Render calls of any length on one of the outputs mixed by call, each
// series right after the reverbs' effects are set (the zone slot at start,
// a unit, a unit's new decay, a zone's new properties), where a fade of the
// library's delay lines begins; the process's exit status: 0 when every
// call mixed and the clock counted them all.
[[noreturn]] static void RenderThroughReverbFades(int output)
{
    const std::vector<int> calls = {3, 256, 6, 1918, 1, 2, 125, 300, 5, 4096, 7};
    System* system = MakeSystem(output);
    if (!system)
        std::exit(2);
    system->set3DRolloffCallback(FullRolloff);
    ChannelGroup master, group;
    system->getMasterChannelGroup(&master);
    system->createChannelGroup("reverb", &group);
    system->groupAddGroup(master, group);
    Channel channel;
    system->playSound(kChannelFree, MakeSound(system, MakeToneFile("wav", 440, 2.0, kRate), k2D), true, &channel);
    system->channelSetChannelGroup(channel, group);
    system->channelSetPaused(channel, false);
    std::vector<float> floats(4096 * 8);
    std::vector<int16_t> samples(4096 * 2);
    uint64_t rendered = 0;
    const auto render = [&] {
        for (const int frames : calls)
        {
            const Result r = output == kOutputRenderByCall ? system->renderFrames(floats.data(), frames)
                                                           : system->renderPCM16Frames(samples.data(), frames);
            if (r != kResultOK)
                std::exit(3);
            rendered += uint64_t(frames);
        }
    };
    render();
    DSP dsp;
    system->createDSPByType(kDSPTypeSFXReverb, &dsp);
    system->groupAddDSP(group, dsp);
    render();
    system->dspSetParameter(dsp, 4, 3.0f);
    render();
    Reverb reverb;
    system->createReverb(&reverb);
    ReverbProperties properties;
    properties.room = -1000;
    properties.decayTime = 7.24f;
    properties.reflectionsDelay = 0.02f;
    Vector at;
    system->reverbSet3DAttributes(reverb, &at, 10, 20);
    for (int change = 0; change < 3; ++change)
    {
        properties.reverbDelay = 0.01f * float(change + 1);
        system->reverbSetProperties(reverb, &properties);
        system->update();
        render();
    }
    unsigned high = 0, low = 0;
    system->getDSPClock(&high, &low);
    system->release();
    std::exit(((uint64_t(high) << 32) | low) == rendered ? 0 : 4);
}

// Mixes that stopped inside a reverb's fade at a frame no multiple of 4 (a
// sound file's first frame may be 3 frames long) once made the next longer
// mix write past the library's buffers: the heap corrupted, a crash then
// or later. Each output's series runs in a child, whose crash is the
// failure.
TEST(AudioKitEffects, RenderCallsOfAnyLengthMixThroughAReverbsFade)
{
    for (const int output : {int(kOutputRenderByCall), int(kOutputRenderPCM16ByCall)})
        EXPECT_EXIT(RenderThroughReverbFades(output), ::testing::ExitedWithCode(0), "") << "output " << output;
}

// A change on a playing channel's path is heard from the next frame mixed,
// though blocks made with the old settings were queued: they are made again
// from the units' states before them. Each case's output from the change on
// equals a reference played with the settings after the change from the
// start (the "same settings" case: the whole output, so the units' delay
// lines and filter memories came back exactly).
TEST(AudioKitEffects, ChangesWhilePlayingAreHeardFromTheNextFrame)
{
    const std::pair<int, std::vector<std::pair<int, float>>> echo{kDSPTypeEcho, {{0, 40.0f}, {1, 0.5f}}},
        lowPass{kDSPTypeLowPass, {{0, 3000.0f}}}, chorus{kDSPTypeChorus, {{4, 20.0f}}},
        mildDistortion{kDSPTypeDistortion, {{0, 0.1f}}}, hardDistortion{kDSPTypeDistortion, {{0, 0.9f}}};
    const struct
    {
        const char* name;
        Units units;
        Change change;
        Units reference;
        long compareFrom; // frames after the change
    } cases[] = {
        {"same settings again", {echo, lowPass, chorus},
         [](System* s, const std::vector<DSP>& dsps) {
             s->dspSetParameter(dsps[0], 0, 40.0f);
             s->dspSetParameter(dsps[1], 0, 3000.0f);
             s->dspSetParameter(dsps[2], 4, 20.0f);
         },
         {echo, lowPass, chorus}, -5000},
        {"a parameter", {mildDistortion},
         [](System* s, const std::vector<DSP>& dsps) { s->dspSetParameter(dsps[0], 0, 0.9f); }, {hardDistortion}, 0},
        {"a unit removed", {echo}, [](System* s, const std::vector<DSP>& dsps) { s->dspRemove(dsps[0]); }, {}, 0},
        {"a unit bypassed", {lowPass}, [](System* s, const std::vector<DSP>& dsps) { s->dspSetBypass(dsps[0], true); },
         {}, 0},
        {"a unit added", {},
         [](System* s, const std::vector<DSP>&) {
             ChannelGroup master;
             DSP dsp;
             s->getMasterChannelGroup(&master);
             s->createDSPByType(kDSPTypeDistortion, &dsp);
             s->dspSetParameter(dsp, 0, 0.9f);
             s->groupAddDSP(master, dsp);
         },
         {hardDistortion}, 0},
    };
    const std::vector<unsigned char> tone = MakeToneFile("wav", 700, 0.5, kRate);
    const int changeAt = 5000, frames = 12000;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::vector<float> changed = PlayThroughUnits(tone, frames, c.units, changeAt, c.change);
        const std::vector<float> reference = PlayThroughUnits(tone, frames, c.reference);
        ASSERT_EQ(size_t(frames), changed.size());
        ASSERT_EQ(size_t(frames), reference.size());
        EXPECT_GT(Rms(reference, changeAt, frames), 0.1);
        double worst = 0;
        long worstAt = -1;
        for (long i = changeAt + c.compareFrom; i < frames; ++i)
            if (std::fabs(changed[size_t(i)] - reference[size_t(i)]) > worst)
            {
                worst = std::fabs(changed[size_t(i)] - reference[size_t(i)]);
                worstAt = i;
            }
        EXPECT_LT(worst, 1e-5) << "at frame " << worstAt;
    }
}

// Turning looping off, or the loop count to 0, in the middle of a loop ends
// the sound at the end of that loop, though the next loop's start was queued.
TEST(AudioKitEffects, LoopingEndedMidLoopStopsAtTheLoopsEnd)
{
    const struct
    {
        const char* name;
        void (*change)(System*, Channel);
    } cases[] = {
        {"looping off", [](System* s, Channel c) { s->channelSetMode(c, kModeLoopOff); }},
        {"loop count 0", [](System* s, Channel c) { s->channelSetLoopCount(c, 0); }},
    };
    const long length = kRate / 10;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        System* system = MakeSystem(kOutputRenderByCall);
        ASSERT_NE(system, nullptr);
        Channel channel;
        ASSERT_EQ(kResultOK, system->playSound(kChannelFree,
                                               MakeSound(system, MakeToneFile("wav", 1000, 0.1, kRate),
                                                         kMode2D | kModeLoopNormal | kModeSoftware | kModeOpenMemory),
                                               false, &channel));
        std::vector<float> left = RenderLeft(system, int(length * 3 / 2));
        c.change(system, channel);
        const std::vector<float> rest = RenderLeft(system, int(length * 2));
        left.insert(left.end(), rest.begin(), rest.end());
        EXPECT_GT(Rms(left, length * 3 / 2, length * 2 - 64), 0.15);
        EXPECT_LT(Rms(left, length * 2, long(left.size())), 1e-6);
        bool playing = false;
        const Result answer = system->channelIsPlaying(channel, &playing);
        EXPECT_TRUE(answer == kResultInvalidHandle || !playing);
        system->release();
    }
}
