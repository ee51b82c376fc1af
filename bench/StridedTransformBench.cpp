// The eighteen strided transform routines, each against the channel-driven
// loop (the baseline, same run) on the same 300 interleaved vertices: what
// dynamic batching gains by reading a vertex once instead of once per channel.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Runtime/Filters/Mesh/StridedTransformRoutines.h"
#include "Runtime/Filters/Mesh/TransformVertices.h"
#include "Runtime/Math/Quaternion.h"

namespace
{
const size_t kVertices = 300;
// Indexed by routine index / 6; the order must match the mask built in Shape.
const char* const kFamilies[3] = {"XYZNT", "XYZN", "XYZ"};
// Copied words 0..5 as colour (1 word), uv0 and uv1 (2 words each).
const uint32_t kCopiedChannels[6] = {0u, 1u << 2, 1u << 3, (1u << 2) | (1u << 3), (1u << 3) | (1u << 4),
                                     (1u << 2) | (1u << 3) | (1u << 4)};

// Input, output and matrix for one routine index. The channel sources point into the object's own
// vector, so it must not be resized once they are set.
struct Shape
{
    uint32_t mask;
    size_t stride;
    std::vector<float> source;
    VertexChannelSource sources[6];
    std::vector<uint8_t> out;
    Matrix4x4f matrix;

    explicit Shape(int index)
    {
        const int family = index / 6, words = index % 6;
        // Bit 0 is always set, bit 1 belongs to the first two families and bit 5 to the first
        // alone. Index 8 is family 1 with 2 copied words: 1 | 2 | 8 = 11.
        mask = 1u | (family < 2 ? 2u : 0u) | kCopiedChannels[words] | (family == 0 ? 32u : 0u);
        stride = size_t(PackedVertexStride(mask));
        source.resize(kVertices * stride / 4);
        // Repeats every 61 floats, running from -7 to 8 in steps of 0.25.
        for (size_t i = 0; i < source.size(); ++i)
            source[i] = float(i % 61) * 0.25f - 7.0f;
        const uint8_t* base = reinterpret_cast<const uint8_t*>(source.data());
        size_t offset = 0;
        // Channels are packed in bit order, so each one starts where the previous present one
        // ended.
        for (int c = 0; c < 6; ++c)
        {
            if (mask & (1u << c))
            {
                sources[c] = {base + offset, stride};
                offset += size_t(kVertexChannelBytes[c]);
            }
        }
        out.resize(kVertices * stride);
        matrix.MakeTRS(Vector3f(1, 2, 3), QuaternionFromEulerAngles(Vector3f(0.1f, 0.2f, 0.3f)), Vector3f(1, 1, 1));
    }
};

void BM_StridedRoutine(benchmark::State& state, int index)
{
    Shape shape(index);
    const StridedTransformRoutine routine = kStridedTransformRoutines[index];
    const uint8_t* begin = static_cast<const uint8_t*>(shape.sources[0].data);
    const int words = index % 6;
    // The copied channels lie next to each other, so a pointer to the lowest is enough. For 5
    // words the bits are 4 + 8 + 16 = 28, whose lowest set bit is 2, the colour. With no words the
    // mask is 0, for which __builtin_ctz is undefined, hence the test.
    const void* copy = words > 0 ? shape.sources[__builtin_ctz(kCopiedChannels[words])].data : nullptr;
    for (auto _ : state)
    {
        routine(begin, begin + kVertices * shape.stride, copy, &shape.matrix, shape.out.data(), int(shape.stride),
                shape.sources[5].data);
        benchmark::DoNotOptimize(shape.out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kVertices));
}

void BM_ChannelLoop(benchmark::State& state, int index)
{
    Shape shape(index);
    for (auto _ : state)
    {
        TransformVertices(shape.sources, shape.mask, shape.matrix, kVertices, shape.out.data(), false);
        benchmark::DoNotOptimize(shape.out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kVertices));
}

// Initialising this constant registers the benchmarks before main runs; the value itself carries
// nothing.
const bool kRegistered = []
{
    for (int index = 0; index < 18; ++index)
    {
        // Index 8 becomes "XYZN_2", and its baseline gets the same name with a suffix.
        const std::string name = std::string(kFamilies[index / 6]) + "_" + std::to_string(index % 6);
        benchmark::RegisterBenchmark(("BM_StridedTransform/" + name).c_str(), BM_StridedRoutine, index);
        benchmark::RegisterBenchmark(("BM_StridedTransform/" + name + "_ChannelLoop_Baseline").c_str(),
                                     BM_ChannelLoop, index);
    }
    return true;
}();
} // namespace
