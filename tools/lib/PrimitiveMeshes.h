#pragma once
// The built-in primitive meshes, built in code: a unit cube, a UV sphere of
// radius 0.5, a capsule and a cylinder of radius 0.5 and height 2, and a
// 10 x 10 plane of 11 x 11 vertices facing up. Each has positions, normals
// and UVs, triangles wound so that (b - a) x (c - a) points outwards, and its
// collision triangles.

#include <cstdint>
#include <string>

class Mesh;
class SerializedFileWriter;

void BuildCubeMesh(Mesh& mesh);
void BuildSphereMesh(Mesh& mesh);
void BuildCapsuleMesh(Mesh& mesh);
void BuildCylinderMesh(Mesh& mesh);
void BuildPlaneMesh(Mesh& mesh);

struct BuiltinPrimitiveMesh
{
    const char* name;
    int32_t localID;
    void (*build)(Mesh& mesh);
};

// The five meshes with the names and local IDs the built-in resource table gives them.
extern const BuiltinPrimitiveMesh kBuiltinPrimitiveMeshes[5];

// Adds the five meshes to writer at their local IDs; false when one cannot be written.
bool AddPrimitiveMeshResources(SerializedFileWriter& writer);
