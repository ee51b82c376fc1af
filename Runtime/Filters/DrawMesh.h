#pragma once
// The immediate mesh draws every mesh draw goes through: mesh renderers,
// transient renderers, text and the scripts' immediate drawing calls.

#include <cstdint>

class ChannelAssigns;
class Matrix4x4f;
class Mesh;
class Quaternionf;
class VBO;
struct Vector3f;

// Draws sub-mesh min(index, count - 1) from the buffer; nothing for a mesh
// without sub-meshes. This device always draws the channels the buffer holds,
// so channelOverride only documents the caller's wish.
void DrawVBOSubMesh(VBO& vbo, const Mesh& mesh, const ChannelAssigns& channels, int subMeshIndex,
                    uint32_t missingChannels, int channelOverride = -1);
// The mesh's buffer for the channels' source mask, then the sub-mesh.
void DrawMeshSubMesh(const ChannelAssigns& channels, Mesh& mesh, int subMeshIndex);
// The scripts' draws: the view from the current camera (when there is one),
// the world matrix from the pose (type 1) or the matrix (type 2), one
// sub-mesh or, for -1, every sub-mesh; view and world are restored after.
void DrawMeshWithPositionRotation(const ChannelAssigns& channels, Mesh& mesh, const Vector3f& position,
                                  const Quaternionf& rotation, int subMeshIndex);
void DrawMeshWithMatrix(const ChannelAssigns& channels, Mesh& mesh, const Matrix4x4f& matrix, int subMeshIndex);
