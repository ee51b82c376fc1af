/*
 * Turns a mesh and a sub-mesh index into device draw calls. The matrix and pose entry points both
 * go through DrawWithWorldMatrix, which sets up the view and world matrices, draws one or all
 * sub-meshes through DrawMeshSubMesh, and puts the device's matrices back. DrawVBOSubMesh is the
 * separate path for a caller that brings its own vertex buffer and takes only the sub-mesh ranges
 * from the mesh.
 */
#include "Runtime/Filters/DrawMesh.h"

#include <algorithm>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/SetWorldMatrix.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"

void DrawVBOSubMesh(VBO& vbo, const Mesh& mesh, const ChannelAssigns& channels, int subMeshIndex,
                    uint32_t missingChannels, int /*channelOverride*/)
{
    const int count = mesh.GetSubMeshCount();
    if (count == 0)
        return;
    // The unsigned comparison clamps both ends: with 3 sub-meshes, index 5 gives 2, and -1 becomes
    // a huge value that also gives 2.
    const SubMesh& s = mesh.GetSubMesh(int(std::min(unsigned(subMeshIndex), unsigned(count - 1))));
    // Offsets into the 16-bit copy of 32-bit indices are half as large.
    const uint32_t firstByte = mesh.Uses16BitIndices() ? s.firstByte : s.firstByte / 2;
    // A 32-bit offset of 1200 bytes is index 300, which sits at byte 600 in the 16-bit copy.
    vbo.DrawVBO(channels, firstByte, s.indexCount, s.isTriStrip != 0 ? 1 : 0, s.triangleCount, s.firstVertex,
                s.vertexCount, missingChannels);
}

void DrawMeshSubMesh(const ChannelAssigns& channels, Mesh& mesh, int subMeshIndex)
{
    mesh.DrawSubMesh(channels, channels.GetSourceMap(), subMeshIndex);
}

namespace
{
void DrawWithWorldMatrix(const ChannelAssigns& channels, Mesh& mesh, const Matrix4x4f& matrix, int type,
                         int subMeshIndex)
{
    GfxDevice& device = GetGfxDevice();
    // Both matrices are copied out before anything is set, since the calls below overwrite the
    // device's state.
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    RenderManager* manager = GetRenderManagerPtr();
    // Without a manager or a current camera, the view already on the device stays in use.
    if (manager != nullptr && manager->GetCurrentCamera() != nullptr)
        device.SetViewMatrix(manager->GetCurrentCamera()->GetWorldToCameraMatrix());
    SetWorldMatrixAndFlags(matrix, type);
    if (subMeshIndex == -1)
    {
        for (int i = 0; i < mesh.GetSubMeshCount(); ++i)
            DrawMeshSubMesh(channels, mesh, i);
    }
    else
        DrawMeshSubMesh(channels, mesh, subMeshIndex);
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
}
} // namespace

void DrawMeshWithPositionRotation(const ChannelAssigns& channels, Mesh& mesh, const Vector3f& position,
                                  const Quaternionf& rotation, int subMeshIndex)
{
    Matrix4x4f matrix;
    matrix.MakeRotationTranslation(position, rotation);
    DrawWithWorldMatrix(channels, mesh, matrix, 1, subMeshIndex);
}

void DrawMeshWithMatrix(const ChannelAssigns& channels, Mesh& mesh, const Matrix4x4f& matrix, int subMeshIndex)
{
    DrawWithWorldMatrix(channels, mesh, matrix, 2, subMeshIndex);
}
