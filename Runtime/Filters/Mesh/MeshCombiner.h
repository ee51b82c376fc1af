#pragma once
// Filling one mesh with the geometry of several: channels concatenated, each
// source's chosen sub-mesh shifted to the combined vertex numbering, merged
// into one sub-mesh or kept one per source. Strips stay strips (joined by
// degenerate triangles) when every source sub-mesh is one.

#include <vector>

#include "Runtime/Math/Matrix4x4.h"

class Mesh;

struct CombineInstance
{
    // Null entries are skipped.
    Mesh* mesh = nullptr;
    int subMeshIndex = 0;
    Matrix4x4f transform = Matrix4x4f::identity;
};

// On failure (the target among the sources, a sub-mesh index out of range,
// more vertices than 16-bit indices can name) reports why and leaves the
// target untouched.
void CombineMeshes(const std::vector<CombineInstance>& sources, Mesh& target, bool mergeSubMeshes, bool useMatrices);
