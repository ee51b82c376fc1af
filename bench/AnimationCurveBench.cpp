// Curve evaluation against a plain linear interpolation over the same keys:
// a 100-key float curve sampled with time advancing by 1/60 s (the cached
// path) and at random times (the segment search), and reading a compressed
// clip of 30 rotation curves (decoding included) against copying its bytes.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Startup/EngineClassRegistration.h"
#include "Runtime/Serialize/CacheReader.h"
#include "Runtime/Serialize/CacheWriter.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfers.h"

namespace
{
const int kKeys = 100;
// The last of the 100 keys is at 99 * 0.1 = 9.9 s, and the advancing benchmark's wrap at 9.9 has
// to follow if either constant changes.
const float kKeySpacing = 0.1f;

std::vector<Keyframe> Keys()
{
    std::vector<Keyframe> keys;
    for (int i = 0; i < kKeys; ++i)
    {
        Keyframe key(float(i) * kKeySpacing, std::sin(float(i) * 0.3f));
        // Equal slopes on both sides leave no kink at a key, and as they are not zero the segments
        // are real curves.
        key.inSlope = key.outSlope = std::cos(float(i) * 0.3f);
        keys.push_back(key);
    }
    return keys;
}

std::vector<float> RandomTimes()
{
    // The fixed seed gives the curve and the baseline the same times. Their count, 4096, is a
    // power of two, which the callers' index mask of 4095 relies on.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> time(0.0f, float(kKeys - 1) * kKeySpacing);
    std::vector<float> times(4096);
    for (float& t : times)
        t = time(random);
    return times;
}

float Lerp(const std::vector<Keyframe>& keys, float t)
{
    int i = int(t / kKeySpacing);
    i = i < 0 ? 0 : (i > kKeys - 2 ? kKeys - 2 : i);
    const float s = (t - keys[i].time) / kKeySpacing;
    return keys[i].value + (keys[i + 1].value - keys[i].value) * s;
}

void BM_CurveEvaluateAdvancing(benchmark::State& state)
{
    const std::vector<Keyframe> keys = Keys();
    AnimationCurve curve;
    curve.Assign(keys.data(), keys.data() + keys.size());
    float t = 0.0f;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(curve.Evaluate(t));
        // About six steps fall in each 0.1 s segment, so most evaluations stay in the segment of
        // the one before. A sweep takes some 594 steps, then starts over.
        t += 1.0f / 60.0f;
        if (t > 9.9f)
            t = 0.0f;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CurveEvaluateAdvancing);

void BM_CurveEvaluateRandom(benchmark::State& state)
{
    const std::vector<Keyframe> keys = Keys();
    const std::vector<float> times = RandomTimes();
    AnimationCurve curve;
    curve.Assign(keys.data(), keys.data() + keys.size());
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(curve.Evaluate(times[i]));
        // Wraps from 4095 to 0 without a division or a branch in the timed loop.
        i = (i + 1) & 4095;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CurveEvaluateRandom);

// The baseline: linear interpolation between the same keys, found by index.
void BM_LinearInterpolationBaseline(benchmark::State& state)
{
    const std::vector<Keyframe> keys = Keys();
    const std::vector<float> times = RandomTimes();
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(Lerp(keys, times[i]));
        i = (i + 1) & 4095;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LinearInterpolationBaseline);

// Writes a compressed clip of 30 rotation curves with 60 keys each into memory and returns the
// bytes. The classes are registered first, once, because the clip can't be produced without them.
std::vector<uint8_t> CompressedClipBytes()
{
    static bool registered = [] {
        InitializeEngineClassRegistry();
        return true;
    }();
    (void)registered;
    AnimationClip* clip = Object::Produce<AnimationClip>();
    clip->SetName("Bench");
    clip->SetCompressed(true);
    for (int c = 0; c < 30; ++c)
    {
        QuaternionCurve rotation;
        rotation.path = "Bone" + std::to_string(c);
        for (int k = 0; k < 60; ++k)
        {
            const float angle = float(k + c) * 0.05f;
            KeyframeTpl<Quaternionf> key(float(k) / 30.0f, Quaternionf(0, std::sin(angle), 0, std::cos(angle)));
            // The value's derivative by the angle, at right angles to the value itself.
            key.inSlope = key.outSlope = Quaternionf(0, std::cos(angle), 0, -std::sin(angle));
            rotation.curve.AddKey(key);
        }
        clip->GetRotationCurves().push_back(rotation);
    }
    std::vector<uint8_t> bytes;
    MemoryCacher store(bytes, 0);
    BinaryWriteTransfer transfer;
    transfer.Attach(store);
    clip->VirtualTransferWrite(transfer);
    // The transfer is finished before the bytes are handed back, and the clip is no longer needed
    // by then.
    transfer.Finish();
    DeleteObject(clip);
    return bytes;
}

void BM_CompressedClipReadAndDecode(benchmark::State& state)
{
    // Has to come before the Produce below, since this call is what registers the classes.
    std::vector<uint8_t> bytes = CompressedClipBytes();
    AnimationClip* clip = Object::Produce<AnimationClip>();
    for (auto _ : state)
    {
        // A new reader for each pass starts again at offset 0, so its set-up is part of the
        // measured time. The same clip is read into every time.
        MemoryCacher store(bytes, bytes.size());
        BinaryReadTransfer transfer;
        transfer.Attach(store, 0, bytes.size());
        clip->VirtualTransferRead(transfer);
        transfer.End();
        benchmark::DoNotOptimize(clip->GetRotationCurves().data());
    }
    // Counts the compressed bytes, not the decoded size, as the copying baseline does, so the two
    // rates compare directly.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
    DeleteObject(clip);
}
BENCHMARK(BM_CompressedClipReadAndDecode);

// The baseline: copying the same bytes.
void BM_CompressedClipMemcpyBaseline(benchmark::State& state)
{
    const std::vector<uint8_t> bytes = CompressedClipBytes();
    // Allocated once at full size, so that the loop times the copy alone.
    std::vector<uint8_t> copy(bytes.size());
    for (auto _ : state)
    {
        std::memcpy(copy.data(), bytes.data(), bytes.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_CompressedClipMemcpyBaseline);
} // namespace
