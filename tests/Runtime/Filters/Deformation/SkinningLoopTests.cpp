// The skinning loops and the packed routines: results, the dispatch table,
// and the routines compared word for word with the plain loops.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "Runtime/Filters/Deformation/SkinMeshDispatcher.h"
#include "Runtime/Filters/Deformation/SkinningRoutines.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Filters/MeshTestSupport.h"

namespace
{
// Builds packed vertices as 32-bit words, skins them through SkinMeshDispatcher or by calling a
// routine directly, and reads the output back as words or floats. SkinFixture owns the buffers and
// hands out a SkinningRequest pointing into them, so it is filled with AddVertex, closed with
// Finish and kept alive while the request is used. Working in words lets copied data hold NaN
// patterns and lets two implementations be compared bit by bit. The dispatch tests read
// GetLastSkinningDispatch to see which body ran.
uint32_t Word(float f)
{
    uint32_t w;
    std::memcpy(&w, &f, 4);
    return w;
}
// Copies the bits instead of converting the value, so Float(Word(f)) gives f back; a cast would
// turn the word 1 into 1.0f.
float Float(uint32_t w)
{
    float f;
    std::memcpy(&f, &w, 4);
    return f;
}

Matrix4x4f Identity()
{
    Matrix4x4f m;
    m.SetIdentity();
    return m;
}
Matrix4x4f Scale(float s)
{
    Matrix4x4f m = Identity();
    // Elements 0, 5 and 10 are the first three of the diagonal. Element 15 stays 1, so positions
    // are scaled without a change of w.
    m.m_Data[0] = m.m_Data[5] = m.m_Data[10] = s;
    return m;
}
Matrix4x4f Translation(float x, float y, float z)
{
    Matrix4x4f m = Identity();
    m.SetTranslation(Vector3f(x, y, z));
    return m;
}

// Vertices of position, optional normal, 2 copied words, optional tangent,
// with the influences of every form for the same bones.
struct SkinFixture
{
    // Set the layout fields before the first AddVertex: the offsets and the stride are computed
    // from them on each call, and changing them later would misread the words already packed.
    bool normals = true;
    bool tangents = false;
    int words = 2;
    int count = 0;
    std::vector<uint32_t> in, out;
    std::vector<Matrix4x4f> bones, bindPoses;
    std::vector<int> influences1;
    std::vector<BoneInfluence2> influences2;
    std::vector<BoneInfluence> influences4;

    // The default layout has 3 + 3 + 2 = 8 words, or 32 bytes; tangents make it 12 words.
    int Floats() const { return 3 + (normals ? 3 : 0) + words + (tangents ? 4 : 0); }
    int CopyAt() const { return normals ? 6 : 3; }
    int TangentAt() const { return CopyAt() + words; }
    uint32_t* Vertex(std::vector<uint32_t>& v, int i) { return v.data() + size_t(i) * size_t(Floats()); }

    void AddVertex(const float p[3], const float n[3], const float t[4], uint32_t word0, uint32_t word1,
                   const BoneInfluence& influence)
    {
        for (int i = 0; i < 3; ++i)
            in.push_back(Word(p[i]));
        // The normal and the tangent are read only when their flags are set, so callers may pass
        // null for a channel the layout leaves out.
        if (normals)
            for (int i = 0; i < 3; ++i)
                in.push_back(Word(n[i]));
        // Two words are pushed whatever the value of words, so it must be at least 2 or the
        // vertices would be longer than Floats() says. Further words derive from word0: with words
        // at 4 they are word0 ^ 2 and word0 ^ 3.
        in.push_back(word0);
        in.push_back(word1);
        for (int i = 2; i < words; ++i)
            in.push_back(word0 ^ uint32_t(i));
        if (tangents)
            for (int i = 0; i < 4; ++i)
                in.push_back(Word(t[i]));
        influences4.push_back(influence);
        influences1.push_back(influence.boneIndex[0]);
        // The 2-bone form drops the last two influences and rescales the first two to a sum of 1:
        // weights 0.3 and 0.3 become 0.5 and 0.5. The first two weights must not add up to zero.
        const float sum = influence.weight[0] + influence.weight[1];
        influences2.push_back({{influence.weight[0] / sum, influence.weight[1] / sum},
                               {influence.boneIndex[0], influence.boneIndex[1]}});
        ++count;
    }

    void Finish()
    {
        // The 1- and 2-bone arrays get one entry beyond the last vertex, so a read one influence
        // ahead stays inside them. Needs at least one vertex, since back() on an empty vector is
        // undefined.
        influences1.push_back(influences1.back());
        influences2.push_back({{0.0f, 0.0f}, {influences2.back().boneIndex[0], influences2.back().boneIndex[1]}});
        // The fill pattern makes words that skinning did not write recognisable afterwards.
        out.assign(in.size(), 0xdeadbeefu);
    }

    // Counts other than 1 and 2 get the 4-bone array, so the test with an unsupported count of 3
    // still passes a valid pointer.
    const void* Influences(int bones) const
    {
        return bones == 1 ? static_cast<const void*>(influences1.data())
               : bones == 2 ? static_cast<const void*>(influences2.data())
                            : static_cast<const void*>(influences4.data());
    }

    // The request holds raw pointers into the vectors of this fixture, so adding a vertex
    // afterwards can leave them dangling. skinMatrices is not filled in here; a test that calls
    // the plain loop itself has to set it. The parameter hides the member bones, hence
    // this->bones.
    SkinningRequest Request(int bones, AABB* bounds = nullptr)
    {
        SkinningRequest r;
        r.rootMatrix = Identity();
        r.boneMatrices = this->bones.data();
        r.bindPoses = bindPoses.data();
        r.boneCount = int(this->bones.size());
        r.bonesPerVertex = bones;
        r.boneInfluences = Influences(bones);
        r.inVertices = in.data();
        r.outVertices = out.data();
        r.inStride = r.outStride = Floats() * 4;
        // Without normals this is also where the copied words begin; skinNormals tells the two
        // layouts apart.
        r.normalOffset = 12;
        r.copyOffset = CopyAt() * 4;
        r.copySize = words * 4;
        r.tangentOffset = TangentAt() * 4;
        r.skinNormals = normals;
        r.skinTangents = tangents;
        r.outBounds = bounds;
        r.vertexCount = count;
        return r;
    }
};

BoneInfluence Influence(float w0, int b0, float w1 = 0.0f, int b1 = 0, float w2 = 0.0f, int b2 = 0, float w3 = 0.0f,
                        int b3 = 0)
{
    return {{w0, w1, w2, w3}, {b0, b1, b2, b3}};
}

struct LoopCase
{
    int bones;
    bool normals;
    bool tangents;
    bool bounds;
};

class SkinningLoops : public ::testing::TestWithParam<LoopCase>
{
};

TEST_P(SkinningLoops, IdentityReproducesTheInputAndCopiesTheRest)
{
    const LoopCase c = GetParam();
    SkinFixture f;
    f.normals = c.normals;
    f.tangents = c.tangents;
    f.bones = {Identity(), Identity()};
    f.bindPoses = {Identity(), Identity()};
    const float p[][3] = {{1, 2, 3}, {-4, 0.5f, 7}};
    const float n[3] = {0, 0.6f, 0.8f};
    const float t[4] = {1, 0, 0, -1};
    // The weights 0.5, 0.25 and 0.25 are exact in binary and add up to 1, so blending identity
    // matrices gives the input back without rounding.
    f.AddVertex(p[0], n, t, 0x7fc00001u, 0x12345678u, Influence(0.5f, 0, 0.25f, 1, 0.25f, 1));
    f.AddVertex(p[1], n, t, 0xffffffffu, 0x00000001u, Influence(1.0f, 1));
    f.Finish();
    // The box starts with values the vertices cannot produce, so bounds left unwritten would fail
    // the checks below.
    AABB bounds(Vector3f(9, 9, 9), Vector3f(9, 9, 9));
    SkinMeshDispatcher(f.Request(c.bones, c.bounds ? &bounds : nullptr));
    for (int v = 0; v < 2; ++v)
    {
        const uint32_t* in = f.Vertex(f.in, v);
        const uint32_t* out = f.Vertex(f.out, v);
        const int checked = c.normals ? f.Floats() : 3 + f.words; // no tangent slot is written without normals
        // Float equality accepts 0 against -0, and word equality accepts the copied NaN patterns,
        // which compare unequal to themselves as floats.
        for (int i = 0; i < checked; ++i)
            EXPECT_EQ(Float(in[i]) == Float(out[i]) || in[i] == out[i], true) << "vertex " << v << " word " << i;
        EXPECT_EQ(out[f.CopyAt()], in[f.CopyAt()]);
    }
    if (c.bounds)
    {
        // x runs from -4 to 1, so its centre is -1.5; z runs from 3 to 7, so its half size is 2.
        EXPECT_FLOAT_EQ(bounds.m_Center.x, -1.5f);
        EXPECT_FLOAT_EQ(bounds.m_Extent.z, 2.0f);
    }
}

TEST_P(SkinningLoops, DoubledBonesDoubleTheNormalsAndMovePositions)
{
    const LoopCase c = GetParam();
    SkinFixture f;
    f.normals = c.normals;
    f.tangents = c.tangents;
    f.bones = {Scale(2.0f), Scale(2.0f)};
    f.bindPoses = {Identity(), Identity()};
    const float p[3] = {1, -2, 3};
    const float n[3] = {0, 0.6f, 0.8f};
    const float t[4] = {1, 0, 0, 0.5f};
    f.AddVertex(p, n, t, 1, 2, Influence(0.7f, 0, 0.3f, 1));
    f.Finish();
    SkinMeshDispatcher(f.Request(c.bones));
    const uint32_t* out = f.Vertex(f.out, 0);
    EXPECT_FLOAT_EQ(Float(out[0]), 2.0f);
    EXPECT_FLOAT_EQ(Float(out[2]), 6.0f);
    if (c.normals)
    {
        // The x of the normal is 0, so words 4 and 5 give the whole length. A unit normal comes
        // out with length 2, which shows that skinning does not normalise it again.
        const float length = std::sqrt(Float(out[4]) * Float(out[4]) + Float(out[5]) * Float(out[5]));
        EXPECT_FLOAT_EQ(length, 2.0f);
    }
    if (c.normals && c.tangents)
    {
        EXPECT_FLOAT_EQ(Float(out[f.TangentAt()]), 2.0f);
        EXPECT_EQ(out[f.TangentAt() + 3], Word(0.5f)) << "w passes unscaled";
    }
}

// Covers 1, 2 and 4 bones with and without normals. Tangents are combined only with normals, since
// their slot is not written otherwise.
INSTANTIATE_TEST_SUITE_P(Shapes, SkinningLoops,
                         ::testing::Values(LoopCase{1, true, false, false}, LoopCase{1, true, true, true},
                                           LoopCase{1, false, false, true}, LoopCase{2, true, false, true},
                                           LoopCase{2, true, true, false}, LoopCase{2, false, false, false},
                                           LoopCase{4, true, false, false}, LoopCase{4, true, true, true},
                                           LoopCase{4, false, false, true}, LoopCase{4, false, false, false}));

class SkinningInfluences : public MeshTest
{
};

TEST_F(SkinningInfluences, OneBoneFollowsTheFirstBoneAndTwoBonesRenormalise)
{
    // The mesh builds the 1- and 2-bone caches from its 4-bone skin.
    Mesh* mesh = NewMesh();
    const Vector3f positions[] = {Vector3f(1, 1, 1)};
    ASSERT_TRUE(mesh->SetVertices(positions, 1));
    const BoneInfluence skin[] = {Influence(0.3f, 0, 0.3f, 1, 0.4f, 2)};
    ASSERT_TRUE(mesh->SetBoneWeights(skin, 1));

    SkinFixture f;
    f.normals = false;
    f.bones = {Translation(10, 0, 0), Translation(0, 10, 0), Translation(0, 0, 10)};
    f.bindPoses = {Identity(), Identity(), Identity()};
    const float p[3] = {1, 1, 1};
    f.AddVertex(p, nullptr, nullptr, 0, 0, skin[0]);
    f.Finish();

    SkinningRequest r = f.Request(1);
    r.boneInfluences = mesh->GetSkinInfluences(1);
    SkinMeshDispatcher(r);
    // Only bone 0 counts, with full weight although the skin gives it 0.3: x is 1 + 10 and y stays
    // 1.
    EXPECT_EQ(Float(f.out[0]), 11.0f);
    EXPECT_EQ(Float(f.out[1]), 1.0f);

    r = f.Request(2);
    r.boneInfluences = mesh->GetSkinInfluences(2);
    SkinMeshDispatcher(r);
    // Bones 0 and 1 end up with half the weight each, so x is 0.5 * 11 + 0.5 * 1 = 6, and y
    // likewise. Bone 2 is dropped, so z stays 1.
    EXPECT_FLOAT_EQ(Float(f.out[0]), 6.0f);
    EXPECT_FLOAT_EQ(Float(f.out[1]), 6.0f);
    EXPECT_FLOAT_EQ(Float(f.out[2]), 1.0f);
}

TEST(SkinningBounds, GatheredBoundsAndUnsupportedBonesPerVertex)
{
    SkinFixture f;
    f.normals = false;
    f.bones = {Identity()};
    f.bindPoses = {Identity()};
    const float a[3] = {0, 0, 0}, b[3] = {2, 4, -2};
    f.AddVertex(a, nullptr, nullptr, 0, 0, Influence(1, 0));
    f.AddVertex(b, nullptr, nullptr, 0, 0, Influence(1, 0));
    f.Finish();
    AABB bounds;
    SkinMeshDispatcher(f.Request(4, &bounds));
    EXPECT_EQ(bounds.m_Center, Vector3f(1, 2, -1));
    EXPECT_EQ(bounds.m_Extent, Vector3f(1, 2, 1));

    // Three bones per vertex: nothing runs, the output stays, the bounds are zero.
    std::fill(f.out.begin(), f.out.end(), 0xdeadbeefu);
    // The box still holds the result of the 4-bone run, so the zeros expected below must have been
    // written by this call.
    SkinMeshDispatcher(f.Request(3, &bounds));
    for (uint32_t word : f.out)
        EXPECT_EQ(word, 0xdeadbeefu);
    EXPECT_EQ(bounds.m_Center, Vector3f(0, 0, 0));
    EXPECT_EQ(bounds.m_Extent, Vector3f(0, 0, 0));
    EXPECT_FALSE(GetLastSkinningDispatch().ran);
}

// --- The packed routines against the plain loops -------------------------

struct RoutineCase
{
    const char* name;
    SkinningRoutine routine;
    int bones;
    bool normals;
    int words;
};

const RoutineCase kRoutines[] = {
    {"s_SkinVertices_VFP", s_SkinVertices_VFP, 1, true, 2},
    {"s_SkinVertices_Copy4Ints_VFP", s_SkinVertices_Copy4Ints_VFP, 1, true, 4},
    {"s_SkinVertices_NoNormals_VFP", s_SkinVertices_NoNormals_VFP, 1, false, 2},
    {"s_SkinVertices_NoNormals_Copy4Ints_VFP", s_SkinVertices_NoNormals_Copy4Ints_VFP, 1, false, 4},
    {"s_SkinVertices2Bones_VFP", s_SkinVertices2Bones_VFP, 2, true, 2},
    {"s_SkinVertices2Bones_Copy4Ints_VFP", s_SkinVertices2Bones_Copy4Ints_VFP, 2, true, 4},
    {"s_SkinVertices2Bones_NoNormals_VFP", s_SkinVertices2Bones_NoNormals_VFP, 2, false, 2},
    {"s_SkinVertices2Bones_NoNormals_Copy4Ints_VFP", s_SkinVertices2Bones_NoNormals_Copy4Ints_VFP, 2, false, 4},
    {"s_SkinVertices4Bones_VFP", s_SkinVertices4Bones_VFP, 4, true, 2},
    {"s_SkinVertices4Bones_Copy4Ints_VFP", s_SkinVertices4Bones_Copy4Ints_VFP, 4, true, 4},
    {"s_SkinVertices4Bones_NoNormals_VFP", s_SkinVertices4Bones_NoNormals_VFP, 4, false, 2},
    {"s_SkinVertices4Bones_NoNormals_Copy4Ints_VFP", s_SkinVertices4Bones_NoNormals_Copy4Ints_VFP, 4, false, 4},
};

// Random vertices over 32 random bones, fixed seed; copied words hold the
// NaN pattern 0x7fc00001 among random bits.
SkinFixture RandomFixture(const RoutineCase& c, int count, uint32_t seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> value(-3.0f, 3.0f);
    std::uniform_int_distribution<int> bone(0, 31);
    SkinFixture f;
    f.normals = c.normals;
    f.words = c.words;
    for (int b = 0; b < 32; ++b)
    {
        Matrix4x4f m;
        // All 16 elements are random, the last row included, so the matrices are not limited to
        // rotation, scale and translation.
        for (int i = 0; i < 16; ++i)
            m.m_Data[i] = value(random);
        f.bones.push_back(m);
        f.bindPoses.push_back(Identity());
    }
    for (int v = 0; v < count; ++v)
    {
        const float p[3] = {value(random), value(random), value(random)};
        const float n[3] = {value(random), value(random), value(random)};
        float w[4];
        // The added 0.01 keeps each weight above zero, so AddVertex can divide by the sum of the
        // first two. The four weights do not add up to 1, which does not matter when two
        // implementations get the same input.
        for (float& x : w)
            x = std::fabs(value(random)) + 0.01f;
        const uint32_t word0 = v % 7 == 0 ? 0x7fc00001u : uint32_t(random());
        // The order in which these arguments draw from the generator is up to the compiler. The
        // tests therefore compare two runs over one fixture and expect no fixed positions.
        f.AddVertex(p, n, nullptr, word0, uint32_t(random()),
                    Influence(w[0], bone(random), w[1], bone(random), w[2], bone(random), w[3], bone(random)));
    }
    f.Finish();
    return f;
}

// The dispatcher's palette of a fixture, for calling a routine directly.
std::vector<Matrix4x4f> Palette(const SkinFixture& f)
{
    // Each entry is root * bone * bind pose, in that order. Matrix products do not commute, so
    // swapping the factors would give different results once the bind poses are not identity.
    std::vector<Matrix4x4f> palette(f.bones.size());
    const Matrix4x4f root = Identity();
    for (size_t i = 0; i < f.bones.size(); ++i)
    {
        Matrix4x4f rootBone;
        MultiplyMatrices4x4(&root, &f.bones[i], &rootBone);
        MultiplyMatrices4x4(&rootBone, &f.bindPoses[i], &palette[i]);
    }
    return palette;
}

TEST(SkinningRoutines, EachEqualsThePlainLoopWordForWord)
{
    for (const RoutineCase& c : kRoutines)
    {
        SCOPED_TRACE(c.name);
        SkinFixture f = RandomFixture(c, 1000, 20261216u);
        std::vector<Matrix4x4f> palette = Palette(f);
        SkinningRequest r = f.Request(c.bones);
        r.skinMatrices = palette.data();
        SkinVerticesPlain(r, nullptr);
        // A null routine confirms that the reference came from the plain loop, so a routine is not
        // being compared with itself.
        ASSERT_EQ(GetLastSkinningDispatch().routine, nullptr);
        const std::vector<uint32_t> plain = f.out;

        // The plain result has been copied out by now. Clearing the buffer keeps its old words
        // from passing as output of the routine.
        f.out.assign(f.in.size(), 0u);
        // The routine gets no vertex count; the second input pointer, one past the last word,
        // tells it where to stop.
        c.routine(palette.data(), f.in.data(), f.in.data() + f.in.size(), f.Influences(c.bones), f.out.data());
        size_t mismatches = 0;
        for (size_t i = 0; i < plain.size(); ++i)
            mismatches += plain[i] != f.out[i];
        EXPECT_EQ(mismatches, 0u);
        // Vertex 0 gets the NaN pattern because 0 % 7 is 0, so its first copied word must arrive
        // with those bits unchanged.
        EXPECT_EQ(f.out[size_t(f.CopyAt())], 0x7fc00001u);
        EXPECT_EQ(GetSkinningRoutine(c.bones, c.normals, c.words), c.routine);
    }
}

TEST(SkinningRoutines, OneVertexWritesOnePackedVertex)
{
    for (const RoutineCase& c : kRoutines)
    {
        SCOPED_TRACE(c.name);
        SkinFixture f = RandomFixture(c, 1, 7u);
        std::vector<Matrix4x4f> palette = Palette(f);
        std::vector<uint32_t> out(size_t(f.Floats()) + 1, 0u);
        // The extra word after the vertex is a guard: a routine that writes past its one vertex
        // would overwrite it.
        out.back() = 0xcafef00du;
        c.routine(palette.data(), f.in.data(), f.in.data() + f.Floats(), f.Influences(c.bones), out.data());
        EXPECT_EQ(out.back(), 0xcafef00du);
        EXPECT_NE(out[0], 0u);
    }
}

TEST(SkinningRoutines, FourBonesOnOneBoneEqualOneBone)
{
    for (bool normals : {true, false})
    {
        // RandomFixture reads only normals and words from the case, so the name and the routine
        // can stay empty.
        const RoutineCase c{"", nullptr, 4, normals, 2};
        SkinFixture f = RandomFixture(c, 64, 11u);
        // The influences are changed after Finish, in place, so both arrays keep their length. The
        // 4-bone entries keep their random bones 1 to 3, which must have no effect at weight 0.
        for (size_t v = 0; v < f.influences4.size(); ++v)
        {
            BoneInfluence& b = f.influences4[v];
            b.weight[0] = 1.0f;
            b.weight[1] = b.weight[2] = b.weight[3] = 0.0f;
            f.influences1[v] = b.boneIndex[0];
        }
        std::vector<Matrix4x4f> palette = Palette(f);
        std::vector<uint32_t> one(f.in.size()), four(f.in.size());
        GetSkinningRoutine(1, normals, 2)(palette.data(), f.in.data(), f.in.data() + f.in.size(),
                                          f.influences1.data(), one.data());
        GetSkinningRoutine(4, normals, 2)(palette.data(), f.in.data(), f.in.data() + f.in.size(),
                                          f.influences4.data(), four.data());
        // Adding the zero-weighted bones can change the sign of a zero, so float equality is
        // allowed here; the word comparison covers the copied NaN patterns.
        for (size_t i = 0; i < one.size(); ++i)
            ASSERT_EQ(Float(one[i]) == Float(four[i]) || one[i] == four[i], true) << i;
    }
}

TEST(SkinningRoutines, TranslationMovesPositionsAndLeavesNormals)
{
    for (int bones : {1, 2, 4})
    {
        SCOPED_TRACE(bones);
        SkinFixture f;
        f.bones = {Translation(1, 2, 3)};
        f.bindPoses = {Identity()};
        const float p[3] = {0.5f, 0, -1}, n[3] = {0, 0.6f, 0.8f};
        f.AddVertex(p, n, nullptr, 5, 6, Influence(1, 0));
        f.Finish();
        std::vector<Matrix4x4f> palette = Palette(f);
        // One vertex of this layout is 8 words: position, normal and two copied words.
        GetSkinningRoutine(bones, true, 2)(palette.data(), f.in.data(), f.in.data() + 8, f.Influences(bones),
                                           f.out.data());
        // The position takes the translation, 0.5 + 1 = 1.5, 0 + 2 = 2 and -1 + 3 = 2, while the
        // normal is a direction and must ignore it.
        EXPECT_EQ(Float(f.out[0]), 1.5f);
        EXPECT_EQ(Float(f.out[1]), 2.0f);
        EXPECT_EQ(Float(f.out[2]), 2.0f);
        for (int i = 3; i < 6; ++i)
            EXPECT_EQ(Float(f.out[size_t(i)]), Float(f.in[size_t(i)]));
    }
}

// --- Dispatch -----------------------------------------------------------

struct DispatchCase
{
    const char* layout;
    bool normals;
    int words;
    bool tangents;
    bool bounds;
    // Expected value of fastLayout in the record. It is separate from the choice of routine: a
    // layout can count as fast and still run the plain loop because of bounds or tangents.
    bool fast;
    int routineWords; // 0: the plain loop runs
};

TEST(SkinningDispatch, LayoutsPickTheirBody)
{
    // A packed routine is expected only for 2 or 4 copied words with neither tangents nor bounds.
    // The 36-byte layout copies 3 words, which no routine in kRoutines handles, so it falls to the
    // plain loop.
    const DispatchCase cases[] = {
        {"position, normal, UV (32 bytes)", true, 2, false, false, true, 2},
        {"position, normal, UV, bounds", true, 2, false, true, true, 0},
        {"position, normal, two UVs (40 bytes)", true, 4, false, false, false, 4},
        {"position, normal, colour, UV (36 bytes)", true, 3, false, false, false, 0},
        {"position, normal, UV, tangent", true, 2, true, false, true, 0},
        {"position, normal, two UVs, tangent", true, 4, true, false, false, 0},
        {"position, UV", false, 2, false, false, false, 2},
        {"position, two UVs, bounds", false, 4, false, true, false, 0},
    };
    for (const DispatchCase& c : cases)
    {
        for (int bones : {1, 2, 4})
        {
            SCOPED_TRACE(std::string(c.layout) + ", bones " + std::to_string(bones));
            SkinFixture f;
            f.normals = c.normals;
            f.words = c.words;
            f.tangents = c.tangents;
            f.bones = {Identity()};
            f.bindPoses = {Identity()};
            const float p[3] = {1, 2, 3}, n[3] = {0, 1, 0}, t[4] = {1, 0, 0, 1};
            f.AddVertex(p, n, t, 1, 2, Influence(1, 0));
            f.AddVertex(p, n, t, 3, 4, Influence(1, 0));
            f.Finish();
            AABB bounds;
            SkinMeshDispatcher(f.Request(bones, c.bounds ? &bounds : nullptr));
            const SkinningDispatchRecord& record = GetLastSkinningDispatch();
            EXPECT_TRUE(record.ran);
            EXPECT_EQ(record.fastLayout, c.fast);
            EXPECT_EQ(record.routine,
                      c.routineWords != 0 ? GetSkinningRoutine(bones, c.normals, c.routineWords) : nullptr);
            EXPECT_EQ(f.out[size_t(f.CopyAt())], 1u);
            // The second word of the second vertex is right only if both the stride and the copy
            // size were followed; checking vertex 0 alone would miss a wrong stride.
            EXPECT_EQ(f.Vertex(f.out, 1)[f.CopyAt() + 1], 4u);
        }
    }
}
} // namespace
