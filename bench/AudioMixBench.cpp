// The kit's mix against a plain resampling loop: 32 looping 3D channels at
// different pitches on the render-by-call output, rendered 1/30 s at a time
// with one update (the rolloff callback runs for each channel), against 32
// mono float voices resampled linearly into stereo with gains. Items are
// voices mixed per frame of output, so items per second compare directly.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Platform/Audio/OpenALAudioKit.h"

using namespace AudioKit;

namespace
{
const int kVoices = 32;
const int kRate = 44100;
const int kFramesPerTick = kRate / 30;

float Pitch(int voice)
{
    return 0.5f + 1.5f * float(voice) / float(kVoices - 1);
}

// A second of a 440 Hz tone as 16-bit mono WAV bytes.
std::vector<unsigned char> ToneWav()
{
    const int frames = kRate;
    std::vector<unsigned char> wav(44 + size_t(frames) * 2);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            wav[at + size_t(i)] = uint8_t(v >> (8 * i));
    };
    auto put16 = [&](size_t at, uint16_t v) {
        wav[at] = uint8_t(v);
        wav[at + 1] = uint8_t(v >> 8);
    };
    memcpy(&wav[0], "RIFF", 4);
    put32(4, uint32_t(wav.size() - 8));
    memcpy(&wav[8], "WAVEfmt ", 8);
    put32(16, 16);
    put16(20, 1);
    put16(22, 1);
    put32(24, kRate);
    put32(28, kRate * 2);
    put16(32, 2);
    put16(34, 16);
    memcpy(&wav[36], "data", 4);
    put32(40, uint32_t(frames * 2));
    for (int i = 0; i < frames; ++i)
        put16(44 + size_t(i) * 2, uint16_t(int16_t(12000 * std::sin(2 * M_PI * 440.0 * i / kRate))));
    return wav;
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
} // namespace
