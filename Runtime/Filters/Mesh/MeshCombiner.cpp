/*
 * Builds the target in two phases: a measuring phase that reads the sources, sizes the result and
 * can still refuse, then a writing phase that fills arrays already at their final length. Both
 * phases walk the sources in the same order, and the index count measured first must equal the
 * number written later, joins included. A single list sub-mesh switches the whole result to lists,
 * with strips expanded beforehand. A running vertex base ties the writing together: it places each
 * source's channels and shifts its indices and collision indices.
 */
#include "Runtime/Filters/Mesh/MeshCombiner.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/TriangleStrips.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// i counts indices, not bytes: with firstByte 12 and 16-bit indices, i = 3 reads bytes 18 and 19.
// The range is not checked, so callers keep i below the sub-mesh's indexCount.
uint32_t ReadIndex(const Mesh& mesh, uint32_t firstByte, size_t i)
{
    const uint8_t* base = mesh.GetIndexBuffer().data() + firstByte;
    if (mesh.Uses16BitIndices())
    {
        // Copying the bytes avoids any demand on the alignment of base.
        uint16_t value;
        std::memcpy(&value, base + i * 2, 2);
        return value;
    }
    uint32_t value;
    std::memcpy(&value, base + i * 4, 4);
    return value;
}

size_t CountSourceStripTriangles(const Mesh& mesh, const SubMesh& subMesh)
{
    const void* indices = mesh.GetIndexBuffer().data() + subMesh.firstByte;
    return mesh.Uses16BitIndices() ? CountStripTriangles(static_cast<const uint16_t*>(indices), subMesh.indexCount)
                                   : CountStripTriangles(static_cast<const uint32_t*>(indices), subMesh.indexCount);
}

// The upper 3x3 with each column divided by its length: the rotation
// without the scale.
Matrix4x4f RotationOnly(const Matrix4x4f& m)
{
    // Starting from the identity leaves the translation at zero.
    Matrix4x4f r = Matrix4x4f::identity;
    for (int c = 0; c < 3; ++c)
    {
        const Vector3f column(m.Get(0, c), m.Get(1, c), m.Get(2, c));
        // A column (0, 3, 4) has length 5 and becomes (0, 0.6, 0.8). The length is never negative,
        // so a mirrored axis stays mirrored; a zero column stays zero instead of dividing by zero.
        const float length = Magnitude(column);
        for (int row = 0; row < 3; ++row)
            r.Get(row, c) = length > 0.0f ? m.Get(row, c) / length : 0.0f;
    }
    return r;
}
} // namespace

void CombineMeshes(const std::vector<CombineInstance>& sources, Mesh& target, bool mergeSubMeshes, bool useMatrices)
{
    // Checks and counts first: nothing changes before every check passed.
    bool allStrips = true;
    size_t stripLength = 0;
    size_t vertexTotal = 0, collisionTotal = 0, bindPoseTotal = 0, entries = 0;
    bool hasNormals = false, hasTangents = false, hasUV = false, hasUV1 = false, hasColors = false, hasSkin = false;
    for (const CombineInstance& source : sources)
    {
        const Mesh* mesh = source.mesh;
        if (mesh == nullptr)
            continue;
        // Clearing the target would destroy the data of a source that is the same mesh. The test
        // stands ahead of the allStrips shortcut below, so it covers sources that follow a list as
        // well.
        if (mesh == &target)
        {
            ErrorString("Output mesh can't be the same as one of the input meshes!");
            return;
        }
        // One source with a channel is enough to give it to the whole result; the writing loop
        // fills in defaults for sources that lack it.
        hasNormals |= !mesh->m_Normals.empty();
        hasTangents |= !mesh->m_Tangents.empty();
        hasUV |= !mesh->m_UV.empty();
        hasUV1 |= !mesh->m_UV1.empty();
        hasColors |= !mesh->m_Colors.empty();
        hasSkin |= !mesh->m_Skin.empty() && !mesh->m_BindPose.empty();
        // The whole vertex array counts whichever sub-mesh is chosen, so a mesh listed twice
        // counts, and is copied, twice.
        vertexTotal += mesh->m_Vertices.size();
        collisionTotal += mesh->m_CollisionTriangles.size();
        if (!mesh->m_Skin.empty())
            bindPoseTotal += mesh->m_BindPose.size();
        ++entries;
        // After the first list the strip length no longer matters. The range checks skipped from
        // here on are made by the second loop.
        if (!allStrips)
            continue;
        if (source.subMeshIndex < 0 || source.subMeshIndex >= mesh->GetSubMeshCount())
        {
            ErrorString(StringPrintf("Submesh index out of range: %d!", source.subMeshIndex));
            return;
        }
        const SubMesh& subMesh = mesh->GetSubMesh(source.subMeshIndex);
        // A join costs two indices after an even running length and three after an odd one: strips
        // of 5 and 4 need 5 + 3 + 4 = 12, strips of 4 and 4 need 4 + 2 + 4 = 10. This sum must
        // stay in step with the joins in the writing loop, because the index buffer gets exactly
        // this length.
        if (subMesh.isTriStrip == 0)
            allStrips = false;
        else if (subMesh.indexCount != 0)
            stripLength += (stripLength > 0 ? (stripLength % 2 != 0 ? 3 : 2) : 0) + subMesh.indexCount;
    }

    // One slot per source, null ones included, so that e names the same source here and in the
    // writing loop.
    std::vector<std::vector<uint32_t>> convertedStrips(sources.size());
    size_t listLength = 0;
    if (!allStrips)
    {
        for (size_t e = 0; e < sources.size(); ++e)
        {
            const Mesh* mesh = sources[e].mesh;
            if (mesh == nullptr)
                continue;
            const int subMeshIndex = sources[e].subMeshIndex;
            if (subMeshIndex < 0 || subMeshIndex >= mesh->GetSubMeshCount())
            {
                ErrorString("Submesh index out of range!");
                return;
            }
            const SubMesh& subMesh = mesh->GetSubMesh(subMeshIndex);
            if (subMesh.isTriStrip != 0)
            {
                // Expanding the strip now gives its exact list length before the buffer is sized;
                // the writing loop reuses the result.
                mesh->GetTriangles(convertedStrips[e], subMeshIndex);
                listLength += convertedStrips[e].size();
            }
            else
                listLength += subMesh.indexCount;
        }
    }

    // Within this limit an index below its own mesh's vertex count still fits 16 bits after base
    // is added. The narrowing casts in the writing loop depend on it, also for sources with 32-bit
    // indices.
    if (vertexTotal > size_t(Mesh::kMaxVertexCount))
    {
        ErrorString(StringPrintf("Combining these meshes would give %d vertices, more than the 65535 that 16-bit "
                                 "indices can name; the meshes are not combined.",
                                 int(vertexTotal)));
        return;
    }

    // The first change to the target. Any new check that can fail belongs above this line.
    target.Clear();
    target.m_Use16BitIndices = 1;
    // Sized by entries rather than sources.size(), since null sources get no record.
    target.m_SubMeshes.assign(mergeSubMeshes ? 1 : entries, SubMesh());
    target.m_Vertices.resize(vertexTotal);
    target.m_CollisionTriangles.resize(collisionTotal);
    const size_t indexTotal = allStrips ? stripLength : listLength;
    // The buffer is measured in bytes, two for each 16-bit index.
    target.m_IndexBuffer.assign(indexTotal * 2, 0);
    if (mergeSubMeshes)
    {
        SubMesh& merged = target.m_SubMeshes[0];
        merged.indexCount = uint32_t(indexTotal);
        merged.isTriStrip = allStrips ? 1 : 0;
        // Three list indices make a triangle. The count for a strip has to wait until the joined
        // strip is written.
        merged.triangleCount = allStrips ? 0 : uint32_t(indexTotal / 3);
    }
    if (hasNormals)
        target.m_Normals.resize(vertexTotal);
    if (hasTangents)
        target.m_Tangents.resize(vertexTotal);
    if (hasUV)
        target.m_UV.resize(vertexTotal);
    if (hasUV1)
        target.m_UV1.resize(vertexTotal);
    if (hasColors)
        target.m_Colors.resize(vertexTotal);
    if (hasSkin)
    {
        target.m_Skin.resize(vertexTotal);
        target.m_BindPose.clear();
        target.m_BindPose.reserve(bindPoseTotal);
    }

    // The pointer holds because the index buffer is not resized after this.
    uint16_t* out = reinterpret_cast<uint16_t*>(target.m_IndexBuffer.data());
    size_t written = 0;
    size_t base = 0;
    size_t collisionWritten = 0;
    uint32_t collisionVertexCount = 0;
    size_t record = 0;
    for (size_t e = 0; e < sources.size(); ++e)
    {
        const Mesh* mesh = sources[e].mesh;
        if (mesh == nullptr)
            continue;
        const Matrix4x4f& matrix = sources[e].transform;
        const size_t vc = mesh->m_Vertices.size();

        for (size_t i = 0; i < vc; ++i)
            target.m_Vertices[base + i] = useMatrices ? matrix.MultiplyPoint3(mesh->m_Vertices[i]) : mesh->m_Vertices[i];
        // Normals and tangents turn with the matrix but do not take on its scale, so a uniform
        // scale leaves their length alone.
        const Matrix4x4f rotation = RotationOnly(matrix);
        if (hasNormals)
        {
            for (size_t i = 0; i < vc; ++i)
            {
                // The up vector standing in for missing normals is not rotated. Indexing by i
                // relies on a channel being either empty or as long as the vertex array.
                Vector3f n = mesh->m_Normals.empty() ? Vector3f(0, 1, 0) : mesh->m_Normals[i];
                if (useMatrices && !mesh->m_Normals.empty())
                    n = rotation.MultiplyVector3(n);
                target.m_Normals[base + i] = n;
            }
        }
        if (hasTangents)
        {
            for (size_t i = 0; i < vc; ++i)
            {
                Vector4f t = mesh->m_Tangents.empty() ? Vector4f(1, 0, 0, 1) : mesh->m_Tangents[i];
                if (useMatrices && !mesh->m_Tangents.empty())
                {
                    // Only x, y and z are a direction; w is carried over unchanged.
                    const Vector3f turned = rotation.MultiplyVector3(Vector3f(t.x, t.y, t.z));
                    t = Vector4f(turned.x, turned.y, turned.z, t.w);
                }
                target.m_Tangents[base + i] = t;
            }
        }
        for (size_t i = 0; i < vc; ++i)
        {
            if (hasUV)
                target.m_UV[base + i] = mesh->m_UV.empty() ? Vector2f(0, 0) : mesh->m_UV[i];
            if (hasUV1)
                target.m_UV1[base + i] = mesh->m_UV1.empty() ? Vector2f(0, 0) : mesh->m_UV1[i];
            if (hasColors)
                target.m_Colors[base + i] = mesh->m_Colors.empty() ? ColorRGBA32(255, 255, 255, 255) : mesh->m_Colors[i];
        }
        if (hasSkin)
        {
            // Taken before this source's bind poses are appended. If earlier sources brought 3
            // poses, bone 1 of this one becomes bone 4, which is where its pose lands below.
            const int boneOffset = int(target.m_BindPose.size());
            for (size_t i = 0; i < vc; ++i)
            {
                // Vertices of a source without skin get zero weights, and no offset is applied to
                // them.
                BoneInfluence influence{{0, 0, 0, 0}, {0, 0, 0, 0}};
                if (!mesh->m_Skin.empty())
                {
                    influence = mesh->m_Skin[i];
                    for (int& bone : influence.boneIndex)
                        bone += boneOffset;
                }
                target.m_Skin[base + i] = influence;
            }
            if (!mesh->m_Skin.empty())
                target.m_BindPose.insert(target.m_BindPose.end(), mesh->m_BindPose.begin(), mesh->m_BindPose.end());
        }

        const SubMesh& subMesh = mesh->GetSubMesh(sources[e].subMeshIndex);
        SubMesh entry;
        if (allStrips)
        {
            // A strip without indices gets no join: it has no first index to join to.
            if (written > 0 && subMesh.indexCount != 0)
            {
                const uint16_t first = uint16_t(ReadIndex(*mesh, subMesh.firstByte, 0) + base);
                // Parity is taken before the join moves written. The join repeats the last index
                // and then the new first one, a second time after an odd length, so the new strip
                // starts at an even position and keeps its winding. With 5 written, positions 5 to
                // 7 hold the join and the strip starts at 8.
                const bool odd = written % 2 != 0;
                out[written] = out[written - 1];
                ++written;
                out[written++] = first;
                if (odd)
                    out[written++] = first;
            }
            entry.firstByte = uint32_t(written * 2);
            entry.indexCount = subMesh.indexCount;
            entry.isTriStrip = 1;
            entry.triangleCount = uint32_t(CountSourceStripTriangles(*mesh, subMesh));
            for (size_t i = 0; i < subMesh.indexCount; ++i)
                out[written++] = uint16_t(ReadIndex(*mesh, subMesh.firstByte, i) + base);
        }
        else
        {
            entry.firstByte = uint32_t(written * 2);
            if (subMesh.isTriStrip != 0)
            {
                // Already a triangle list, so only the vertex shift is left to do.
                for (uint32_t index : convertedStrips[e])
                    out[written++] = uint16_t(index + base);
                entry.indexCount = uint32_t(convertedStrips[e].size());
            }
            else
            {
                for (size_t i = 0; i < subMesh.indexCount; ++i)
                    out[written++] = uint16_t(ReadIndex(*mesh, subMesh.firstByte, i) + base);
                entry.indexCount = subMesh.indexCount;
            }
            entry.triangleCount = entry.indexCount / 3;
        }
        entry.firstVertex = uint32_t(base);
        entry.vertexCount = uint32_t(vc);
        if (!mergeSubMeshes)
            target.m_SubMeshes[record] = entry;
        // Counts the non-null sources: for a mesh, a null and a mesh, e is 0 and 2 while record is
        // 0 and 1.
        ++record;

        for (uint32_t index : mesh->m_CollisionTriangles)
        {
            // The collision vertex count ends one above the highest shifted index: index 7 with
            // base 100 gives 107 and a count of at least 108. Without collision triangles it stays
            // 0.
            const uint32_t shifted = uint32_t(index + base);
            target.m_CollisionTriangles[collisionWritten++] = shifted;
            collisionVertexCount = std::max(collisionVertexCount, shifted + 1);
        }
        // Moves last, since the channels, indices and collision indices above all use this
        // source's own base.
        base += vc;
    }
    target.m_CollisionVertexCount = int(collisionVertexCount);

    if (mergeSubMeshes)
    {
        SubMesh& merged = target.m_SubMeshes[0];
        merged.firstVertex = 0;
        merged.vertexCount = uint32_t(vertexTotal);
        // Counted over the finished strip, joins included, rather than summed from the sources.
        if (allStrips)
            merged.triangleCount = uint32_t(CountStripTriangles(out, written));
    }
    target.SetChannelsDirty(true, true);
    target.RecalculateBounds();
}
