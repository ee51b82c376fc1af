// The kit's mix against a plain resampling loop: 32 looping 3D channels at
// different pitches on the render-by-call output, rendered 1/30 s at a time
// with one update (the rolloff callback runs for each channel), against 32
// mono float voices resampled linearly into stereo with gains. Then the
// engine's frame: AudioManager::Update over 32 playing 3D sources, each with
// pan, spread and low-pass distance curves and a low-pass filter, plus the
// same rendering, against the plain loop with a biquad per voice. Items are
// voices mixed per frame of output, so items per second compare directly.
// Last, that frame in the player with --sound-file against a sound card:
// 1,000 frames through the 16-bit loopback output into a WAV file against
// the same through OpenAL Soft's null device (items are frames).

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include "Platform/Audio/OpenALAudioKit.h"
#include "Runtime/Audio/AudioClasses.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/GameCode/DestroyObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Support/EngineClasses.h"
#include "Support/WavBytes.h"
#include "app/SoundFileOutput.h"

using namespace AudioKit;

namespace
{
const int kVoices = 32;
const int kRate = 44100;
const int kFramesPerTick = kRate / 30;
// The device benchmark's sound card is OpenAL Soft's null device, set before
// the library reads its settings (at its first call), on a machine with a
// card too.
[[maybe_unused]] const bool kNullDriver = setenv("ALSOFT_DRIVERS", "null", 1) == 0;

float Pitch(int voice)
{
    return 0.5f + 1.5f * float(voice) / float(kVoices - 1);
}

// A second of a 440 Hz tone as 16-bit mono WAV bytes.
std::vector<unsigned char> ToneWav()
{
    std::vector<int16_t> samples(kRate);
    for (int i = 0; i < kRate; ++i)
        samples[size_t(i)] = int16_t(12000 * std::sin(2 * M_PI * 440.0 * i / kRate));
    return Pcm16MonoWav(samples, kRate);
}

float HalfRolloff(Channel, float distance)
{
    return 1.0f / std::max(1.0f, distance);
}

void KitMix(benchmark::State& state)
{
    OpenALAudioKit kit;
    System* system = nullptr;
    kit.createSystem(&system);
    system->setOutput(kOutputRenderByCall);
    system->init(100, 0, nullptr);
    system->set3DRolloffCallback(HalfRolloff);
    std::vector<unsigned char> wav = ToneWav();
    CreateSoundInfo info;
    info.length = unsigned(wav.size());
    Sound sound;
    system->createSound(reinterpret_cast<const char*>(wav.data()), kModeOpenMemory | kMode3D | kModeLoopNormal, &info,
                        &sound);
    for (int v = 0; v < kVoices; ++v)
    {
        Channel channel;
        system->playSound(kChannelFree, sound, true, &channel);
        Vector position;
        position.x = float(v % 8) - 4.0f;
        position.z = float(v / 8) + 1.0f;
        system->channelSet3DAttributes(channel, &position, nullptr);
        system->channelSetFrequency(channel, kRate * Pitch(v));
        system->channelSetPaused(channel, false);
    }
    std::vector<float> out(size_t(kFramesPerTick) * 2);
    for (auto _ : state)
    {
        system->update();
        system->renderFrames(out.data(), kFramesPerTick);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kFramesPerTick * kVoices);
    system->release();
}
BENCHMARK(KitMix)->Unit(benchmark::kMicrosecond);

void PlainResampleLoop(benchmark::State& state)
{
    std::vector<float> source(kRate);
    for (int i = 0; i < kRate; ++i)
        source[size_t(i)] = float(0.36 * std::sin(2 * M_PI * 440.0 * i / kRate));
    std::vector<double> phase(kVoices, 0.0);
    std::vector<float> left(kVoices), right(kVoices);
    for (int v = 0; v < kVoices; ++v)
    {
        left[size_t(v)] = 0.5f + 0.01f * float(v);
        right[size_t(v)] = 0.5f - 0.01f * float(v);
    }
    std::vector<float> out(size_t(kFramesPerTick) * 2);
    for (auto _ : state)
    {
        std::fill(out.begin(), out.end(), 0.0f);
        for (int v = 0; v < kVoices; ++v)
        {
            const double step = Pitch(v);
            double p = phase[size_t(v)];
            for (int f = 0; f < kFramesPerTick; ++f)
            {
                size_t i = size_t(p);
                float t = float(p - double(i));
                float s = source[i] + (source[(i + 1) % source.size()] - source[i]) * t;
                out[size_t(f) * 2] += s * left[size_t(v)];
                out[size_t(f) * 2 + 1] += s * right[size_t(v)];
                p += step;
                if (p >= double(source.size()))
                    p -= double(source.size());
            }
            phase[size_t(v)] = p;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kFramesPerTick * kVoices);
}
BENCHMARK(PlainResampleLoop)->Unit(benchmark::kMicrosecond);

// Two keys from the near distance to the far one.
void SetRamp(AnimationCurve& curve, float nearValue, float farValue)
{
    AnimationCurve::Key keys[2] = {AnimationCurve::Key(0, nearValue), AnimationCurve::Key(20, farValue)};
    curve.Assign(keys, keys + 2);
}

// The engine's audio over 32 playing 3D sources, each with pan, spread and
// low-pass distance curves and a low-pass filter, its kit system on the
// kit's output of the given kind.
class FilteredSourcesScene
{
public:
    explicit FilteredSourcesScene(int output) : m_Kit(output)
    {
        EnsureEngineClassRegistry();
        InstallAudioKit(&m_Kit);
        m_Time = Object::Produce<TimeManager>();
        m_Time->SetCaptureFramerate(30);
        GetGlobalManagerTable().managers[kTimeManagerSlot] = m_Time;
        m_Calls = Object::Produce<DelayedCallManager>();
        GetGlobalManagerTable().managers[kDelayedCallManagerSlot] = m_Calls;
        m_Manager = Object::Produce<AudioManager>();
        GetGlobalManagerTable().managers[kAudioManagerSlot] = m_Manager;
        m_Manager->Awake(kDidLoadFromDisk);

        m_Clip = Object::Produce<AudioClip>();
        std::vector<unsigned char> wav = ToneWav();
        m_Clip->m_AudioData.assign(wav.begin(), wav.end());
        m_Clip->m_Type = kSoundTypeWAV;
        m_Clip->m_3D = true;
        m_Clip->Awake(kInstantiateOrCreateFromCodeAwakeFromLoad);

        m_Objects.push_back(NewGameObjectWithComponents("listener", "Transform", "AudioListener", nullptr));
        for (int v = 0; v < kVoices; ++v)
        {
            GameObject* go =
                NewGameObjectWithComponents("source", "Transform", "AudioSource", "AudioLowPassFilter", nullptr);
            m_Objects.push_back(go);
            go->QueryComponent<Transform>()->SetPosition(Vector3f(float(v % 8) - 4.0f, 0, float(v / 8) + 1.0f));
            AudioSource* source = go->QueryComponent<AudioSource>();
            source->SetPlayOnAwake(false);
            source->SetAudioClip(m_Clip);
            source->SetLoop(true);
            source->SetPitch(Pitch(v));
            SetRamp(source->m_PanLevelCustomCurve, 0.2f, 1.0f);
            SetRamp(source->m_SpreadCustomCurve, 0.5f, 0.0f);
            SetRamp(go->QueryComponent<AudioLowPassFilter>()->m_LowpassLevelCustomCurve, 1.0f, 0.2f);
            source->Play();
        }
    }
    ~FilteredSourcesScene()
    {
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            DestroyObjectImmediate(*it);
        DeleteObject(m_Clip);
        GetGlobalManagerTable().managers[kAudioManagerSlot] = nullptr;
        DeleteObject(m_Manager);
        GetGlobalManagerTable().managers[kDelayedCallManagerSlot] = nullptr;
        DeleteObject(m_Calls);
        GetGlobalManagerTable().managers[kTimeManagerSlot] = nullptr;
        DeleteObject(m_Time);
        InstallAudioKit(nullptr);
    }

    // The frame's audio: the time step and the manager's update.
    void Update()
    {
        m_Time->Update();
        m_Manager->Update();
    }
    System* GetSystem() { return m_Manager->GetSystem(); }

private:
    OpenALAudioKit m_Kit;
    TimeManager* m_Time = nullptr;
    DelayedCallManager* m_Calls = nullptr;
    AudioManager* m_Manager = nullptr;
    AudioClip* m_Clip = nullptr;
    std::vector<GameObject*> m_Objects;
};

void ManagerUpdateWithFilteredSources(benchmark::State& state)
{
    FilteredSourcesScene scene(kOutputRenderByCall);
    System* system = scene.GetSystem();
    std::vector<float> out(size_t(kFramesPerTick) * 2);
    for (auto _ : state)
    {
        scene.Update();
        system->renderFrames(out.data(), kFramesPerTick);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kFramesPerTick * kVoices);
}
BENCHMARK(ManagerUpdateWithFilteredSources)->Unit(benchmark::kMicrosecond);

// The player's frame with --sound-file against the same frame on a sound
// card, per 1,000 frames of 1/30 s: the scene above, its frame's share
// rendered after each update through the kit's 16-bit loopback output and
// written to a WAV file (the player's own SoundFileOutput), against the
// same mix through OpenAL Soft's null device, which mixes on its own thread
// in real time and throws the sound away (the frames are paced at 1/30 s
// for it). Both count the process's CPU time, every thread's.
const int kFramesPerRun = 1000;

void SoundFileFrames(benchmark::State& state)
{
    FilteredSourcesScene scene(kOutputRenderPCM16ByCall);
    const std::string file =
        (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "bench-sound-file.wav").string();
    for (auto _ : state)
    {
        SoundFileOutput output;
        std::string error;
        // The first frame opens the file.
        if (!output.Check(file, 1.0 / 30.0, error))
        {
            state.SkipWithError(error.c_str());
            break;
        }
        for (int frame = 1; frame <= kFramesPerRun; ++frame)
        {
            scene.Update();
            output.EndFrame(frame);
        }
    }
    std::filesystem::remove(file);
    state.SetItemsProcessed(int64_t(state.iterations()) * kFramesPerRun);
}
BENCHMARK(SoundFileFrames)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(3);

void NullDeviceFrames(benchmark::State& state)
{
    FilteredSourcesScene scene(kOutputAutoDetect);
    for (auto _ : state)
    {
        auto next = std::chrono::steady_clock::now();
        for (int frame = 0; frame < kFramesPerRun; ++frame)
        {
            scene.Update();
            next += std::chrono::microseconds(1000000 / 30);
            std::this_thread::sleep_until(next);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kFramesPerRun);
}
BENCHMARK(NullDeviceFrames)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(1);

// The plain loop with a low-pass biquad (direct form II transposed) per voice.
void PlainResampleLoopWithBiquad(benchmark::State& state)
{
    std::vector<float> source(kRate);
    for (int i = 0; i < kRate; ++i)
        source[size_t(i)] = float(0.36 * std::sin(2 * M_PI * 440.0 * i / kRate));
    std::vector<double> phase(kVoices, 0.0), z1(kVoices, 0.0), z2(kVoices, 0.0);
    const double w0 = 2 * M_PI * 5000.0 / kRate, alpha = std::sin(w0) / 2, c = std::cos(w0), a0 = 1 + alpha;
    const double b0 = (1 - c) / 2 / a0, b1 = (1 - c) / a0, b2 = b0, a1 = -2 * c / a0, a2 = (1 - alpha) / a0;
    std::vector<float> out(size_t(kFramesPerTick) * 2);
    for (auto _ : state)
    {
        std::fill(out.begin(), out.end(), 0.0f);
        for (int v = 0; v < kVoices; ++v)
        {
            const double step = Pitch(v);
            double p = phase[size_t(v)];
            const float left = 0.5f + 0.01f * float(v), right = 0.5f - 0.01f * float(v);
            for (int f = 0; f < kFramesPerTick; ++f)
            {
                size_t i = size_t(p);
                float t = float(p - double(i));
                double x = source[i] + (source[(i + 1) % source.size()] - source[i]) * t;
                double y = b0 * x + z1[size_t(v)];
                z1[size_t(v)] = b1 * x - a1 * y + z2[size_t(v)];
                z2[size_t(v)] = b2 * x - a2 * y;
                out[size_t(f) * 2] += float(y) * left;
                out[size_t(f) * 2 + 1] += float(y) * right;
                p += step;
                if (p >= double(source.size()))
                    p -= double(source.size());
            }
            phase[size_t(v)] = p;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kFramesPerTick * kVoices);
}
BENCHMARK(PlainResampleLoopWithBiquad)->Unit(benchmark::kMicrosecond);
} // namespace
