// The strided transform routines against the channel-driven loop: every
// member on an interleaved source wider than its packed output, and the
// batcher's entry on layouts that fit a routine and layouts that must not.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Filters/Mesh/StridedTransformRoutines.h"
#include "Runtime/Filters/Mesh/TransformVertices.h"
#include "Runtime/Math/Quaternion.h"

namespace
{
// The channels that make N copied words, in the batcher's numbering
// (colour 1, uv0 2, uv1 2): none, colour, uv0, colour+uv0, uv0+uv1, all three.
const uint32_t kCopiedChannels[6] = {0u, 1u << 2, 1u << 3, (1u << 2) | (1u << 3), (1u << 3) | (1u << 4),
                                     (1u << 2) | (1u << 3) | (1u << 4)};

Matrix4x4f SkewedMatrix()
{
    Matrix4x4f matrix;
    matrix.MakeTRS(Vector3f(-3.5f, 2.25f, 100.0f), QuaternionFromEulerAngles(Vector3f(0.3f, 1.1f, -0.7f)),
                   Vector3f(1.5f, 0.5f, 2.0f));
    return matrix;
}

// Vertices of floatsPerVertex words with varied values; word 6 (the first
// copied word when a normal precedes it) holds a NaN pattern, which must
// pass bit for bit.
std::vector<float> SourceWords(size_t vertices, int floatsPerVertex)
{
    std::vector<float> words(vertices * size_t(floatsPerVertex));
    for (size_t i = 0; i < words.size(); ++i)
        words[i] = float(i % 97) * 0.731f - 30.0f + float(i / 97);
    const uint32_t nan = 0x7FC01234u;
    if (words.size() > 6)
        std::memcpy(&words[6], &nan, 4);
    return words;
}

// The sources of a layout: position at 0, the channels of the mask after it
// in channel order, stride bytes apart.
void LayoutSources(const std::vector<float>& words, uint32_t mask, size_t stride, VertexChannelSource sources[6])
{
    const uint8_t* base = reinterpret_cast<const uint8_t*>(words.data());
    size_t offset = 0;
    for (int c = 0; c < 6; ++c)
    {
        sources[c] = {};
        if (mask & (1u << c))
        {
            sources[c] = {base + offset, stride};
            offset += size_t(kVertexChannelBytes[c]);
        }
    }
}
} // namespace

TEST(StridedTransformRoutinesTest, EveryMemberWritesWhatTheChannelLoopWrites)
{
    const char* const families[3] = {"XYZNT", "XYZN", "XYZ"};
    const Matrix4x4f matrix = SkewedMatrix();
    for (int index = 0; index < 18; ++index)
    {
        const int family = index / 6, words = index % 6;
        SCOPED_TRACE(std::string(families[family]) + "_" + std::to_string(words));
        const bool normals = family < 2, tangents = family == 0;
        // The table's order is its members' shapes: a member out of place
        // writes other bytes than the loop.
        const StridedTransformRoutine routine = GetStridedTransformRoutine(normals, tangents, words);

        const uint32_t mask = 1u | (normals ? 2u : 0u) | kCopiedChannels[words] | (tangents ? 32u : 0u);
        // Two spare words per vertex: the routine compacts them away.
        const int packedWords = PackedVertexStride(mask) / 4;
        const int sourceWords = packedWords + 2;
        for (size_t count : {size_t(1), size_t(37)})
        {
            const std::vector<float> source = SourceWords(count, sourceWords);
            VertexChannelSource sources[6];
            LayoutSources(source, mask, size_t(sourceWords) * 4, sources);
            const size_t bytes = size_t(packedWords) * 4 * count;
            std::vector<uint8_t> loop(bytes + 16, 0xCD), written(bytes + 16, 0xCD);
            TransformVertices(sources, mask, matrix, count, loop.data(), false);
            const uint8_t* begin = static_cast<const uint8_t*>(sources[0].data);
            const void* copy = words > 0 ? sources[__builtin_ctz(kCopiedChannels[words])].data : nullptr;
            routine(begin, begin + count * size_t(sourceWords) * 4, copy, &matrix, written.data(), sourceWords * 4,
                    tangents ? sources[5].data : nullptr);
            EXPECT_EQ(loop, written) << count << " vertices (the last 16 bytes must stay untouched)";
        }
    }
}

TEST(StridedTransformRoutinesTest, TheIdentityReproducesAndATranslationLeavesDirections)
{
    // Position, normal and two words, 32 bytes apart: the identity gives the
    // input back through XYZN_2.
    const float in[2][8] = {{1, -2, 3, 0, 1, 0, 0.5f, 0.25f}, {-4, 5, -6, 0.6f, 0, 0.8f, 1, 0}};
    float out[2][8];
    s_TransformVertices_Strided_XYZN_2_VFP(in, in + 2, &in[0][6], &Matrix4x4f::identity, out, 32, nullptr);
    EXPECT_EQ(0, std::memcmp(in, out, sizeof(in)));

    // A translation moves the position only; the tangent's w passes.
    const float withTangent[14] = {1, 2, 3, 0, 0, 1, 7, 8, 1, 0, 0, -1, 99, 99};
    Matrix4x4f moved = Matrix4x4f::identity;
    moved.SetTranslation(Vector3f(10, 20, 30));
    float packed[13];
    s_TransformVertices_Strided_XYZNT_2_VFP(withTangent, withTangent + 14, withTangent + 6, &moved, packed, 56,
                                            withTangent + 8);
    const float expected[12] = {11, 22, 33, 0, 0, 1, 7, 8, 1, 0, 0, -1};
    EXPECT_EQ(0, std::memcmp(expected, packed, sizeof(expected)));
}

// The batcher's entry gives the channel loop's bytes on every layout: those
// a routine reads and those it must leave to the loop (a gap after the
// position, copied channels apart, colour and uv1 without uv0, tangents
// without normals, channels of different strides, a channel without source).
TEST(StridedTransformRoutinesTest, TheBatcherEntryMatchesTheLoopOnFittingAndOtherLayouts)
{
    const Matrix4x4f matrix = SkewedMatrix();
    const size_t count = 11;
    const int sourceWords = 24;
    const std::vector<float> source = SourceWords(count, sourceWords);
    const size_t stride = size_t(sourceWords) * 4;
    struct Case
    {
        const char* name;
        uint32_t mask;
        void (*edit)(VertexChannelSource*);
    } cases[] = {
        {"position only", 0x01u, nullptr},
        {"position, normal, uv0", 0x0Bu, nullptr},
        {"every channel", 0x3Fu, nullptr},
        {"normal and tangent", 0x23u, nullptr},
        {"a gap after the position", 0x03u, [](VertexChannelSource* s) { s[1].data = static_cast<const uint8_t*>(s[1].data) + 4; }},
        {"copied channels apart", 0x0Fu, [](VertexChannelSource* s) { s[3].data = static_cast<const uint8_t*>(s[3].data) + 8; }},
        {"colour and uv1 without uv0", 0x17u, nullptr},
        {"tangents without normals", 0x21u, nullptr},
        {"a channel of its own stride", 0x0Bu, [](VertexChannelSource* s) { s[3].stride = 8; }},
        {"a channel without source", 0x0Bu, [](VertexChannelSource* s) { s[3].data = nullptr; }},
    };
    for (const Case& c : cases)
    {
        VertexChannelSource sources[6];
        LayoutSources(source, c.mask, stride, sources);
        if (c.edit != nullptr)
            c.edit(sources);
        const size_t bytes = size_t(PackedVertexStride(c.mask)) * count;
        std::vector<uint8_t> loop(bytes + 16, 0xCD), entry(bytes + 16, 0xCD);
        TransformVertices(sources, c.mask, matrix, count, loop.data(), false);
        TransformVerticesStrided(sources, c.mask, matrix, count, entry.data());
        EXPECT_EQ(loop, entry) << c.name;
    }
}
