/*
 * Converts a mesh's channels to bit-packed vectors and back. Compress quantises floats to a width
 * chosen by level, stores normals and tangents as x, y and sign flags, and reduces skin weights to
 * 31sts. Decompress checks the counts and decodes the skin before it writes to the mesh, so
 * corrupt data leads to a cleared mesh rather than a half-filled one. A channel with no packed
 * items is skipped, which leaves that channel of the mesh as it was. The encoder and decoder share
 * their layouts by convention, so a change to one side needs the same change to the other.
 */
#include "Runtime/Filters/Mesh/CompressedMesh.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Bits per stored float for each channel.
struct BaseWidths
{
    int vertices, uvs, normals, tangents;
};

// Levels 1 to 3 share the same widths; any other level gives 0 for every channel.
BaseWidths WidthsForLevel(int compression)
{
    if (compression >= 1 && compression <= 3)
        return {20, 16, 8, 8};
    return {0, 0, 0, 0};
}

// Weights in 31sts: up to three stored per vertex, the fourth implied by the
// total of 31; a vertex whose stored weights already reach 31 stops there.
void EncodeSkin(const ObjectVector<BoneInfluence>& skin, std::vector<uint32_t>& weights, std::vector<uint32_t>& bones)
{
    for (const BoneInfluence& influence : skin)
    {
        // The last slot with a nonzero weight. Zeros before it are still stored, because the
        // decoder assigns slots by position.
        int last = influence.weight[3] != 0.0f ? 3 : influence.weight[2] != 0.0f ? 2 : influence.weight[1] != 0.0f ? 1 : 0;
        uint32_t sum = 0;
        int taken = 0;
        for (int j = 0; j < 3 && j <= last && sum <= 30; ++j)
        {
            // Rounds down, so 0.5 becomes 15 (from 15.5). Negative weights become 0 and weights
            // above 1 are capped at 31.
            float scaled = influence.weight[j] * 31.0f;
            uint32_t q = scaled > 0.0f ? uint32_t(std::min(scaled, 31.0f)) : 0;
            weights.push_back(q);
            bones.push_back(uint32_t(influence.boneIndex[j]));
            sum += q;
            ++taken;
        }
        // The decoder also closes a vertex once its sum passes 30, so nothing more may be written
        // for it.
        if (sum > 30)
            continue;
        // With three weights stored, only the fourth bone index is needed: four weights of 0.25
        // store 7, 7, 7 and leave 31 - 21 = 10 for the fourth. With fewer, the last weight takes
        // the remainder, so 0.5 and 0.5 store 15 and 16; without that the decoder would read the
        // next vertex's weight into this one.
        if (taken == 3)
            bones.push_back(uint32_t(influence.boneIndex[3]));
        else
            weights.back() += 31 - sum;
    }
}

// The mirror of EncodeSkin; false when the lists do not describe exactly
// vertexCount vertices.
bool DecodeSkin(const std::vector<uint32_t>& weights, const std::vector<uint32_t>& bones, size_t vertexCount,
                ObjectVector<BoneInfluence>& skin)
{
    // Slots the lists do not fill keep weight 0 and bone 0.
    skin.assign(vertexCount, BoneInfluence{{0, 0, 0, 0}, {0, 0, 0, 0}});
    size_t vertex = 0;
    size_t bone = 0;
    int slot = 0;
    uint32_t sum = 0;
    for (uint32_t q : weights)
    {
        // Checked before each read, as corrupt lists may hold more weights than there are vertices
        // or bones.
        if (vertex >= vertexCount || bone >= bones.size())
            return false;
        BoneInfluence& influence = skin[vertex];
        influence.weight[slot] = float(double(q) / 31.0);
        influence.boneIndex[slot] = int(bones[bone++]);
        ++slot;
        sum += q;
        // A vertex ends when its weights reach 31 or three are read. In the second case a sum of
        // 30 or less means a fourth bone follows, with the rest as its weight.
        if (sum > 30 || slot == 3)
        {
            if (sum <= 30)
            {
                if (bone >= bones.size())
                    return false;
                influence.weight[3] = float(double(31 - sum) / 31.0);
                influence.boneIndex[3] = int(bones[bone++]);
            }
            ++vertex;
            slot = 0;
            sum = 0;
        }
    }
    // A nonzero slot means the weights ran out within a vertex; leftover bones or missing vertices
    // also fail.
    return slot == 0 && vertex == vertexCount && bone == bones.size();
}

// z of a unit vector from x and y: the positive root, or 0 with (x, y)
// normalised when x and y lie outside the unit circle.
Vector3f UnitFromXY(float x, float y)
{
    // Quantised x and y can land just outside the unit circle, which would make the root invalid.
    // For x = 0.6, y = 0 the result is z = 0.8; for x = 1, y = 0.1 the square is -0.01 and the
    // vector is scaled back to length 1 with z = 0.
    float zSquared = 1.0f - x * x - y * y;
    if (zSquared >= 0.0f)
        return Vector3f(x, y, std::sqrt(zSquared));
    // The length is above 1 here, so the division cannot be by zero.
    float length = std::sqrt(x * x + y * y);
    return Vector3f(x / length, y / length, 0.0f);
}
} // namespace

void CompressedMesh::Compress(const Mesh& mesh, int compression)
{
    const BaseWidths widths = WidthsForLevel(compression);
    const size_t vertexCount = mesh.m_Vertices.size();

    // The vertices are packed as one flat run of floats, three per vertex. An empty array has no
    // element 0 to point at, hence the null.
    m_Vertices.Pack(vertexCount != 0 ? &mesh.m_Vertices[0].x : nullptr, int(vertexCount * 3), widths.vertices, false);

    const Mesh::IndexBuffer& indices = mesh.m_IndexBuffer;
    if (mesh.Uses16BitIndices())
    {
        // The index buffer is sized in bytes, so half its size is the number of 16-bit indices.
        std::vector<uint16_t> values(indices.size() / 2);
        if (!values.empty())
            std::memcpy(values.data(), indices.data(), values.size() * 2);
        m_Triangles.Pack(values.data(), int(values.size()));
    }
    else
    {
        std::vector<uint32_t> values(indices.size() / 4);
        if (!values.empty())
            std::memcpy(values.data(), indices.data(), values.size() * 4);
        m_Triangles.Pack(values.data(), int(values.size()));
    }

    const bool hasUV = !mesh.m_UV.empty();
    const bool hasUV1 = !mesh.m_UV1.empty();
    if (hasUV && !hasUV1)
    {
        m_UV.Pack(&mesh.m_UV[0].x, int(vertexCount * 2), widths.uvs, true);
    }
    else if (hasUV && hasUV1)
    {
        // The two sets are stored one after the other, not interleaved. For 100 vertices, UV fills
        // floats 0 to 199 and UV1 fills 200 to 399, and the total of four per vertex tells
        // Decompress that both exist.
        std::vector<float> both(vertexCount * 4);
        std::memcpy(both.data(), &mesh.m_UV[0].x, vertexCount * 2 * sizeof(float));
        std::memcpy(both.data() + vertexCount * 2, &mesh.m_UV1[0].x, vertexCount * 2 * sizeof(float));
        m_UV.Pack(both.data(), int(vertexCount * 4), widths.uvs, true);
    }
    else if (hasUV1)
    {
        ErrorString("Mesh compression doesn't work on Meshes wich only have a UV1 channel but no UV0 channel. UVs will "
                    "be dropped.");
    }

    if (!mesh.m_Normals.empty())
    {
        std::vector<float> xy(vertexCount * 2);
        std::vector<uint32_t> signs(vertexCount);
        for (size_t i = 0; i < vertexCount; ++i)
        {
            const Vector3f& n = mesh.m_Normals[i];
            xy[i * 2] = n.x;
            xy[i * 2 + 1] = n.y;
            // One bit replaces z, whose size is recomputed from x and y on the assumption of a
            // unit normal.
            signs[i] = n.z > 0.0f ? 1 : 0;
        }
        m_Normals.Pack(xy.data(), int(xy.size()), widths.normals, false);
        m_NormalSigns.Pack(signs.data(), int(signs.size()));
    }

    if (!mesh.m_Tangents.empty())
    {
        std::vector<float> xy(vertexCount * 2);
        std::vector<uint32_t> signs(vertexCount * 2);
        for (size_t i = 0; i < vertexCount; ++i)
        {
            const Vector4f& t = mesh.m_Tangents[i];
            xy[i * 2] = t.x;
            xy[i * 2 + 1] = t.y;
            // Two flags per vertex: the sign of z, then the sign of w. Only the sign of w
            // survives, and it comes back as 1 or -1.
            signs[i * 2] = t.z > 0.0f ? 1 : 0;
            signs[i * 2 + 1] = t.w > 0.0f ? 1 : 0;
        }
        m_Tangents.Pack(xy.data(), int(xy.size()), widths.tangents, false);
        m_TangentSigns.Pack(signs.data(), int(signs.size()));
    }

    if (!mesh.m_Skin.empty())
    {
        std::vector<uint32_t> weights, bones;
        EncodeSkin(mesh.m_Skin, weights, bones);
        m_Weights.Pack(weights.data(), int(weights.size()));
        m_BoneIndices.Pack(bones.data(), int(bones.size()));
    }
}

bool CompressedMesh::IsConsistent(bool use16BitIndices) const
{
    const PackedBitVectorFloat* floats[] = {&m_Vertices, &m_UV, &m_BindPoses, &m_Normals, &m_Tangents};
    const PackedBitVectorInt* ints[] = {&m_NormalSigns, &m_TangentSigns, &m_Weights, &m_BoneIndices, &m_Triangles};
    for (const PackedBitVectorFloat* v : floats)
        if (!v->IsConsistent())
            return false;
    for (const PackedBitVectorInt* v : ints)
        if (!v->IsConsistent())
            return false;
    // Positions come in threes and bind poses in 16-float matrices; the vertex count that the
    // later checks compare against is derived from the first.
    if (m_Vertices.m_NumItems % 3 != 0 || m_BindPoses.m_NumItems % 16 != 0)
        return false;
    const uint64_t vc = m_Vertices.m_NumItems / 3;
    if (m_UV.m_NumItems != 0 && m_UV.m_NumItems != vc * 2 && m_UV.m_NumItems != vc * 4)
        return false;
    if (m_Normals.m_NumItems != 0 && (m_Normals.m_NumItems != vc * 2 || m_NormalSigns.m_NumItems != vc))
        return false;
    if (m_Tangents.m_NumItems != 0 && (m_Tangents.m_NumItems != vc * 2 || m_TangentSigns.m_NumItems != vc * 2))
        return false;
    // Only the plain contradiction is caught here. Whether weights and bones match vertex by
    // vertex is known only after DecodeSkin has walked them.
    if (m_Weights.m_NumItems == 0 && m_BoneIndices.m_NumItems != 0)
        return false;
    // Index values beyond 16 bits cannot be stored as 16-bit indices.
    if (use16BitIndices && m_Triangles.m_BitSize > 16)
        return false;
    return true;
}

bool CompressedMesh::Decompress(Mesh& mesh) const
{
    const bool use16Bit = mesh.Uses16BitIndices();
    bool consistent = IsConsistent(use16Bit);
    const size_t vc = m_Vertices.m_NumItems / 3;
    // Decoded into a local first, so a bad skin is found while the mesh is still unchanged. It
    // takes the mesh's allocator because the two are swapped at the end.
    ObjectVector<BoneInfluence> skin(mesh.m_Skin.get_allocator());
    if (consistent && m_Weights.m_NumItems != 0)
    {
        std::vector<uint32_t> weights(m_Weights.m_NumItems), bones(m_BoneIndices.m_NumItems);
        m_Weights.Unpack(weights.data());
        m_BoneIndices.Unpack(bones.data());
        consistent = DecodeSkin(weights, bones, vc, skin);
    }
    if (!consistent)
    {
        ErrorString("Mesh '" + std::string(mesh.GetName()) +
                    "' has a corrupt compressed form: its counts disagree. The mesh is left empty.");
        mesh.Clear();
        return false;
    }

    // Sized in bytes: 300 indices take 600 bytes as 16-bit values or 1200 as 32-bit ones.
    mesh.m_IndexBuffer.resize(size_t(m_Triangles.m_NumItems) * (use16Bit ? 2 : 4));
    if (use16Bit)
        m_Triangles.Unpack(reinterpret_cast<uint16_t*>(mesh.m_IndexBuffer.data()));
    else
        m_Triangles.Unpack(reinterpret_cast<uint32_t*>(mesh.m_IndexBuffer.data()));

    mesh.m_Vertices.resize(vc);
    if (vc != 0)
        m_Vertices.Unpack(&mesh.m_Vertices[0].x);

    if (m_UV.m_NumItems != 0)
    {
        mesh.m_UV.resize(vc);
        if (vc != 0)
            m_UV.Unpack(&mesh.m_UV[0].x, 0, int(vc * 2));
        // The second half of the run is UV1, so it is read from item 2 * vc onwards.
        if (m_UV.m_NumItems == vc * 4)
        {
            mesh.m_UV1.resize(vc);
            if (vc != 0)
                m_UV.Unpack(&mesh.m_UV1[0].x, int(vc * 2), int(vc * 2));
        }
    }

    if (m_BindPoses.m_NumItems != 0)
    {
        std::vector<float> poses(m_BindPoses.m_NumItems);
        m_BindPoses.Unpack(poses.data());
        // 16 floats per matrix, so 32 floats give two bind poses.
        mesh.m_BindPose.resize(poses.size() / 16);
        for (size_t i = 0; i < mesh.m_BindPose.size(); ++i)
            std::memcpy(mesh.m_BindPose[i].m_Data, &poses[i * 16], 16 * sizeof(float));
    }

    if (m_Normals.m_NumItems != 0)
    {
        std::vector<float> xy(vc * 2);
        std::vector<uint32_t> signs(vc);
        m_Normals.Unpack(xy.data());
        m_NormalSigns.Unpack(signs.data());
        mesh.m_Normals.resize(vc);
        for (size_t i = 0; i < vc; ++i)
        {
            Vector3f n = UnitFromXY(xy[i * 2], xy[i * 2 + 1]);
            // UnitFromXY returns a z of 0 or more; the stored flag restores the negative side.
            if (signs[i] == 0)
                n.z = -n.z;
            mesh.m_Normals[i] = n;
        }
    }

    if (m_Tangents.m_NumItems != 0)
    {
        std::vector<float> xy(vc * 2);
        std::vector<uint32_t> signs(vc * 2);
        m_Tangents.Unpack(xy.data());
        m_TangentSigns.Unpack(signs.data());
        mesh.m_Tangents.resize(vc);
        for (size_t i = 0; i < vc; ++i)
        {
            Vector3f t = UnitFromXY(xy[i * 2], xy[i * 2 + 1]);
            if (signs[i * 2] == 0)
                t.z = -t.z;
            mesh.m_Tangents[i] = Vector4f(t.x, t.y, t.z, signs[i * 2 + 1] != 0 ? 1.0f : -1.0f);
        }
    }

    // The checked skin goes in last, and the mesh's old one is freed with the local.
    if (m_Weights.m_NumItems != 0)
        mesh.m_Skin.swap(skin);
    return true;
}
