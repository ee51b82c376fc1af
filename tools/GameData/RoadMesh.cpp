/*
 * Turns node positions and links into one flat mesh, four vertices and two triangles for a link,
 * then a fan of triangles for a node. The pieces share no vertices, so each keeps its own texture
 * coordinates. They gather in a local RoadGeometry, whose Add returns the index AddTriangle takes,
 * and go to the mesh together at the end.
 */
#include "tools/GameData/RoadMesh.h"

#include <cmath>

#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Math/Vector3.h"

namespace
{
const Vector3f kTowardsViewer(0.0f, 0.0f, -1.0f);

struct RoadGeometry
{
    std::vector<Vector3f> vertices;
    std::vector<Vector3f> normals;
    std::vector<Vector2f> uv;
    std::vector<int> triangles;
    // Has no default, so it must be set before the first Add.
    float z;

    int Add(float x, float y, float u, float v)
    {
        vertices.push_back(Vector3f(x, y, z));
        normals.push_back(kTowardsViewer);
        uv.push_back(Vector2f(u, v));
        return int(vertices.size()) - 1;
    }
    // Wound so that the face's normal points at the viewer.
    void AddTriangle(int a, int b, int c)
    {
        const Vector3f face = Cross(vertices[size_t(b)] - vertices[size_t(a)], vertices[size_t(c)] - vertices[size_t(a)]);
        if (Dot(face, kTowardsViewer) < 0.0f)
            std::swap(b, c);
        // Swapping two corners turns the face round, so callers may give the corners in either
        // direction.
        triangles.insert(triangles.end(), {a, b, c});
    }
};
} // namespace

void BuildRoadMesh(const std::vector<Vector2f>& nodes, const std::vector<std::pair<int, int>>& links,
                   const RoadShape& shape, Mesh& out)
{
    RoadGeometry road;
    road.z = shape.z;
    const float half = shape.width * 0.5f;
    for (const auto& [from, to] : links)
    {
        const Vector2f a = nodes[size_t(from)], b = nodes[size_t(to)];
        const Vector2f along = b - a;
        const float length = std::sqrt(along.x * along.x + along.y * along.y);
        // Ends that coincide give no direction and would divide by zero below.
        if (length <= 0.0f)
            continue;
        // With width 16, a link from (0, 0) to (32, 0) gets side (0, 8) and v 2.
        const Vector2f side(-along.y / length * half, along.x / length * half);
        const float v = length / shape.width;
        const int a0 = road.Add(a.x - side.x, a.y - side.y, 0.0f, 0.0f);
        const int a1 = road.Add(a.x + side.x, a.y + side.y, 1.0f, 0.0f);
        const int b1 = road.Add(b.x + side.x, b.y + side.y, 1.0f, v);
        const int b0 = road.Add(b.x - side.x, b.y - side.y, 0.0f, v);
        road.AddTriangle(a0, a1, b1);
        road.AddTriangle(a0, b1, b0);
    }
    const float pi = 3.14159265358979f;
    for (const Vector2f& node : nodes)
    {
        const int centre = road.Add(node.x, node.y, 0.5f, 0.5f);
        const int first = int(road.vertices.size());
        for (int i = 0; i < shape.discSegments; ++i)
        {
            const float angle = 2.0f * pi * float(i) / float(shape.discSegments);
            const float c = std::cos(angle), s = std::sin(angle);
            road.Add(node.x + c * shape.discRadius, node.y + s * shape.discRadius, 0.5f + 0.5f * c, 0.5f + 0.5f * s);
        }
        // The modulo closes the ring: with 16 segments the last triangle joins rim vertex 15 to 0.
        for (int i = 0; i < shape.discSegments; ++i)
            road.AddTriangle(centre, first + i, first + (i + 1) % shape.discSegments);
    }
    out.SetVertices(road.vertices.data(), road.vertices.size());
    out.SetNormals(road.normals.data(), road.normals.size());
    out.SetUV(road.uv.data(), road.uv.size());
    out.SetTriangles(road.triangles.data(), road.triangles.size(), 0, false);
    out.RecalculateBounds();
}
