/*
 * Checks how TransformVertices moves, turns and packs vertex channels. A test fills six channel
 * sources, each a pointer and a stride, and passes a mask whose bit c selects sources[c]:
 * position, normal, colour, uv0, uv1, tangent from bit 0 up. The selected channels come out
 * tightly packed in that order. The results are held against hand-worked numbers, against
 * TransformVerticesScalar, or against the input itself.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Filters/Mesh/TransformVertices.h"
#include "Runtime/Math/Quaternion.h"

namespace
{
// An interleaved source vertex of every channel.
struct SourceVertex
{
    float position[3];
    float normal[3];
    uint8_t color[4];
    float uv0[2];
    float uv1[2];
    float tangent[4];
};

// The output layout for mask 0x3F: 3 + 3 + 1 + 2 + 2 + 4 words, 60 bytes a vertex. The members
// must stay in mask-bit order and free of padding, or the fields no longer line up with the packed
// words.
struct PackedAll
{
    float position[3];
    float normal[3];
    uint8_t color[4];
    float uv0[2];
    float uv1[2];
    float tangent[4];
};

// The sources point into the vector's storage, so it must outlive them and must not be resized
// while they are in use.
void InterleavedSources(const std::vector<SourceVertex>& vertices, VertexChannelSource sources[6])
{
    const uint8_t* base = reinterpret_cast<const uint8_t*>(vertices.data());
    const size_t offsets[6] = {offsetof(SourceVertex, position), offsetof(SourceVertex, normal),
                               offsetof(SourceVertex, color),    offsetof(SourceVertex, uv0),
                               offsetof(SourceVertex, uv1),      offsetof(SourceVertex, tangent)};
    for (int c = 0; c < 6; ++c)
        sources[c] = VertexChannelSource{base + offsets[c], sizeof(SourceVertex)};
}
} // namespace

TEST(TransformVerticesTest, PositionsMoveDirectionsTurnAndTheRestIsCopied)
{
    // Turned 90 degrees about z and moved by (10, 20, 30): x goes to y.
    Matrix4x4f matrix;
    matrix.MakeRotationTranslation(Vector3f(10, 20, 30),
                                   QuaternionFromEulerAngles(Vector3f(0, 0, 1.5707963f)));
    std::vector<SourceVertex> vertices(1);
    // The turn takes position (1, 0, 0) to (0, 1, 0) and the move makes it (10, 21, 30). Normal
    // and tangent take the turn alone and end at (0, 1, 0).
    vertices[0] = SourceVertex{{1, 0, 0}, {1, 0, 0}, {1, 2, 3, 4}, {0.5f, 0.25f}, {0.75f, 1}, {1, 0, 0, -1}};
    VertexChannelSource sources[6];
    InterleavedSources(vertices, sources);
    PackedAll out;
    std::memset(&out, 0, sizeof(out));
    // Asserted before the call because the transform writes this many bytes into out; a larger
    // stride would run past it.
    ASSERT_EQ(PackedVertexStride(0x3F), int(sizeof(PackedAll)));
    // True asks for the colour exchange, turning bytes 1, 2, 3, 4 into 3, 2, 1, 4.
    TransformVertices(sources, 0x3F, matrix, 1, &out, true);
    EXPECT_NEAR(out.position[0], 10.0f, 1e-5f);
    EXPECT_NEAR(out.position[1], 21.0f, 1e-5f);
    EXPECT_NEAR(out.position[2], 30.0f, 1e-5f);
    EXPECT_NEAR(out.normal[0], 0.0f, 1e-6f);
    EXPECT_NEAR(out.normal[1], 1.0f, 1e-6f);
    EXPECT_NEAR(out.tangent[1], 1.0f, 1e-6f);
    EXPECT_EQ(out.tangent[3], -1.0f);
    // The first and third colour bytes exchanged for the device's byte order.
    EXPECT_EQ(out.color[0], 3);
    EXPECT_EQ(out.color[2], 1);
    EXPECT_EQ(out.uv0[1], 0.25f);
    EXPECT_EQ(out.uv1[0], 0.75f);

    // Position and uv0 only, packed 20 bytes apart; a channel without source stays unwritten.
    sources[3].data = nullptr;
    // The -7 fill shows which words were written: position takes words 0 to 2, while words 3 and 4
    // stay reserved for uv0 although its source is null.
    float packed[5] = {-7, -7, -7, -7, -7};
    TransformVertices(sources, 1u | (1u << 3), matrix, 1, packed, false);
    EXPECT_NEAR(packed[1], 21.0f, 1e-5f);
    EXPECT_EQ(packed[3], -7.0f);
}

TEST(TransformVerticesTest, TheVectorFormEqualsTheScalarReferenceBitForBit)
{
    Matrix4x4f matrix;
    matrix.MakeTRS(Vector3f(-3.5f, 2.25f, 100.0f), QuaternionFromEulerAngles(Vector3f(0.3f, 1.1f, -0.7f)),
                   Vector3f(1.5f, 0.5f, 2.0f));
    // 257 leaves one vertex over when vertices are taken in groups of two, four or eight, so a
    // remainder is compared as well.
    std::vector<SourceVertex> vertices(257);
    for (size_t i = 0; i < vertices.size(); ++i)
    {
        const float f = float(i) * 0.37f - 40.0f;
        vertices[i] = SourceVertex{{f, f * 0.5f + 1, -f * f * 0.01f},
                                   {0.6f, -0.8f, f * 0.001f},
                                   {uint8_t(i), uint8_t(i * 3), uint8_t(i * 7), 255},
                                   {f, -f},
                                   {f * 2, 1},
                                   {0, f, 1, 1}};
    }
    VertexChannelSource sources[6];
    InterleavedSources(vertices, sources);
    // In turn: position; with normal; with normal and uv0; all but the tangent; all six; position,
    // normal and tangent.
    for (uint32_t mask : {0x01u, 0x03u, 0x0Bu, 0x1Fu, 0x3Fu, 0x23u})
    {
        const size_t bytes = size_t(PackedVertexStride(mask)) * vertices.size();
        // Both buffers start with the same fill, so a byte that just one of the two forms writes
        // shows up as a difference unless it happens to be 0xCD.
        std::vector<uint8_t> vector(bytes, 0xCD), scalar(bytes, 0xCD);
        TransformVertices(sources, mask, matrix, vertices.size(), vector.data(), false);
        TransformVerticesScalar(sources, mask, matrix, vertices.size(), scalar.data(), false);
        EXPECT_EQ(vector, scalar) << "mask " << mask;
    }
}

// The shapes the batcher hands over: two vertices of position, normal and
// two copied words (uv0) 32 bytes apart come back unchanged through the
// identity; the same positions and words read 48 bytes apart pack to five
// words; a translation moves positions only, tangent w passing through.
TEST(TransformVerticesTest, IdentityReproducesWiderStridesCompactAndTranslationLeavesDirections)
{
    struct Vertex32
    {
        float position[3];
        float normal[3];
        float uv0[2];
    };
    const Vertex32 in32[2] = {{{1, -2, 3}, {0, 1, 0}, {0.5f, 0.25f}}, {{-4, 5, -6}, {0.6f, 0, 0.8f}, {1, 0}}};
    VertexChannelSource sources[6];
    const uint8_t* base = reinterpret_cast<const uint8_t*>(in32);
    sources[0] = {base, sizeof(Vertex32)};
    sources[1] = {base + offsetof(Vertex32, normal), sizeof(Vertex32)};
    sources[3] = {base + offsetof(Vertex32, uv0), sizeof(Vertex32)};
    Vertex32 out32[2];
    // Mask 0x0B packs 12 + 12 + 8 = 32 bytes, the size of Vertex32, so the output can be compared
    // as a whole. The sources left unset are not in the mask.
    TransformVertices(sources, 0x0Bu, Matrix4x4f::identity, 2, out32, false);
    // Comparing bytes is stricter than comparing floats: a -0 in place of 0 would fail.
    EXPECT_EQ(std::memcmp(out32, in32, sizeof(in32)), 0);

    // The nines are words outside the chosen channels; one of them in the output means the source
    // stride or an offset was misread.
    float in48[2][12] = {{1, 2, 3, 9, 9, 9, 0.5f, 0.75f, 9, 9, 9, 9}, {4, 5, 6, 9, 9, 9, 0.25f, 1, 9, 9, 9, 9}};
    sources[0] = {in48[0], sizeof(in48[0])};
    sources[3] = {&in48[0][6], sizeof(in48[0])};
    // Two vertices of five words, plus one guard word at the end.
    float packed[11];
    packed[10] = -7;
    TransformVertices(sources, 0x09u, Matrix4x4f::identity, 2, packed, false);
    const float expected[10] = {1, 2, 3, 0.5f, 0.75f, 4, 5, 6, 0.25f, 1};
    EXPECT_EQ(std::memcmp(packed, expected, sizeof(expected)), 0);
    EXPECT_EQ(packed[10], -7.0f) << "one vertex past the count was written";

    struct VertexNT
    {
        float position[3];
        float normal[3];
        float tangent[4];
    };
    const VertexNT inNT = {{1, 2, 3}, {0, 0, 1}, {1, 0, 0, -1}};
    base = reinterpret_cast<const uint8_t*>(&inNT);
    sources[0] = {base, sizeof(VertexNT)};
    sources[1] = {base + offsetof(VertexNT, normal), sizeof(VertexNT)};
    sources[3] = {};
    sources[5] = {base + offsetof(VertexNT, tangent), sizeof(VertexNT)};
    Matrix4x4f moved = Matrix4x4f::identity;
    moved.SetTranslation(Vector3f(10, 20, 30));
    VertexNT outNT;
    TransformVertices(sources, 0x23u, moved, 1, &outNT, false);
    // Exact comparison works here because 1 + 10 and 3 + 30 have no rounding in float.
    EXPECT_EQ(outNT.position[0], 11.0f);
    EXPECT_EQ(outNT.position[2], 33.0f);
    EXPECT_EQ(std::memcmp(outNT.normal, inNT.normal, sizeof(inNT.normal)), 0);
    EXPECT_EQ(std::memcmp(outNT.tangent, inNT.tangent, sizeof(inNT.tangent)), 0);
}
