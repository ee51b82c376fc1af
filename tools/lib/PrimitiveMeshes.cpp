/*
 * Generates five primitive meshes and adds them to a serialized file. Each builder gathers
 * vertices and triangles in a Geometry, which settles the winding from the vertex normals, and
 * ends with StoreInto to hand the result to the Mesh. The sphere, the capsule and the cylinder's
 * side are lists of Rings that AddRevolution joins, with HemisphereRings supplying the round ends.
 * AddPrimitiveMeshResources runs the builders through the table that gives their names and local
 * IDs.
 */
#include "tools/lib/PrimitiveMeshes.h"

#include <cmath>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Math/FloatConversion.h"
#include "Runtime/Misc/ResourceManager.h"
#include "tools/lib/SerializedFileWriter.h"

namespace
{
// Vertex data under construction. Add keeps positions, normals and UVs the same length, so the
// index it returns is valid in all three.
struct Geometry
{
    std::vector<Vector3f> vertices;
    std::vector<Vector3f> normals;
    std::vector<Vector2f> uv;
    std::vector<int> triangles;

    int Add(const Vector3f& position, const Vector3f& normal, const Vector2f& texture)
    {
        vertices.push_back(position);
        normals.push_back(normal);
        uv.push_back(texture);
        return int(vertices.size()) - 1;
    }

    // Two triangles over a, b, c, d, with the outward winding for the
    // vertex normals (checked per triangle, so callers need not care).
    void AddTriangle(int a, int b, int c)
    {
        // The cross product gives the side the triangle faces now, and the summed normals the side
        // it should face. The three vertices must therefore already have their final normals.
        const Vector3f face = Cross(vertices[size_t(b)] - vertices[size_t(a)], vertices[size_t(c)] - vertices[size_t(a)]);
        const Vector3f normal = normals[size_t(a)] + normals[size_t(b)] + normals[size_t(c)];
        // Exchanging two corners reverses the winding. A degenerate triangle has a zero product
        // and keeps its order.
        if (Dot(face, normal) < 0.0f)
            std::swap(b, c);
        triangles.insert(triangles.end(), {a, b, c});
    }
    void AddQuad(int a, int b, int c, int d)
    {
        // The quad is cut along a-c, so the corners must run around its outline, in either
        // direction.
        AddTriangle(a, b, c);
        AddTriangle(a, c, d);
    }

    void StoreInto(Mesh& mesh) const
    {
        mesh.SetVertices(vertices.data(), vertices.size());
        mesh.SetNormals(normals.data(), normals.size());
        mesh.SetUV(uv.data(), uv.size());
        mesh.SetTriangles(triangles.data(), triangles.size(), 0, false);
        mesh.RecalculateBounds();
    }
};

// One ring of a solid of revolution: height, radius, and the normal's
// vertical and radial parts; v is the texture row.
struct Ring
{
    // The two normal parts need not have unit length together: AddRevolution normalizes them.
    float y, radius, normalY, normalRadial, v;
};

// 24 segments are steps of 15 degrees, and with the repeated seam vertex a ring has 25 vertices.
const int kSegments = 24;

// Rings around the y axis joined by quads; each ring repeats its first
// vertex so that the texture seam has u 0 and 1.
void AddRevolution(Geometry& geometry, const std::vector<Ring>& rings)
{
    // Indices count from here, so a Geometry that already holds vertices can take a further solid.
    const int first = int(geometry.vertices.size());
    for (const Ring& ring : rings)
    {
        for (int s = 0; s <= kSegments; ++s)
        {
            const float angle = float(s) / float(kSegments) * kTwoPI;
            const float c = std::cos(angle), sn = std::sin(angle);
            geometry.Add(Vector3f(ring.radius * c, ring.y, ring.radius * sn),
                         Vector3f::Normalize(Vector3f(ring.normalRadial * c, ring.normalY, ring.normalRadial * sn)),
                         Vector2f(float(s) / float(kSegments), ring.v));
        }
    }
    const int stride = kSegments + 1;
    // Written as r + 1 < size because size - 1 would wrap around for an empty list.
    for (size_t r = 0; r + 1 < rings.size(); ++r)
    {
        for (int s = 0; s < kSegments; ++s)
        {
            // Vertex a lies on ring r and b straight below it in the list, one stride on. Ring 2,
            // segment 3 gives a = first + 53 and b = first + 78.
            const int a = first + int(r) * stride + s;
            const int b = a + stride;
            // Rings of radius 0 (the poles) give degenerate halves; keep the real one.
            if (rings[r].radius == 0.0f)
                geometry.AddTriangle(a, b + 1, b);
            else if (rings[r + 1].radius == 0.0f)
                geometry.AddTriangle(a, a + 1, b);
            else
                geometry.AddQuad(a, a + 1, b + 1, b);
        }
    }
}

// Hemisphere rings of radius 0.5 from the pole (sign +1 top, -1 bottom) to
// the equator, raised by offset; v runs over [v0, v1].
std::vector<Ring> HemisphereRings(float sign, float offset, float v0, float v1)
{
    const int steps = 6;
    std::vector<Ring> rings;
    for (int i = 0; i <= steps; ++i)
    {
        const float polar = float(i) / float(steps) * (kPI * 0.5f);
        const float y = std::cos(polar), r = std::sin(polar);
        // The pole's radius is a literal 0 because AddRevolution compares it with 0 exactly to
        // leave out the degenerate halves. For the top of the sphere, i = 2 is 30 degrees from the
        // pole: y 0.433, radius 0.25, v 0.833.
        rings.push_back({sign * 0.5f * y + offset, i == 0 ? 0.0f : 0.5f * r, sign * y, r,
                         v0 + (v1 - v0) * float(i) / float(steps)});
    }
    return rings;
}
} // namespace

void BuildCubeMesh(Mesh& mesh)
{
    Geometry geometry;
    for (int axis = 0; axis < 3; ++axis)
    {
        for (float sign : {1.0f, -1.0f})
        {
            // Indexing from x relies on Vector3f keeping x, y and z next to each other. For axis
            // 0, u runs along y and v along z. Each face adds its own four vertices, 24 in all, so
            // the normals stay flat and the edges sharp.
            Vector3f normal(0, 0, 0), u(0, 0, 0), v(0, 0, 0);
            (&normal.x)[axis] = sign;
            (&u.x)[(axis + 1) % 3] = 0.5f;
            (&v.x)[(axis + 2) % 3] = 0.5f;
            const Vector3f centre = normal * 0.5f;
            const int a = geometry.Add(centre - u - v, normal, Vector2f(0, 0));
            const int b = geometry.Add(centre + u - v, normal, Vector2f(1, 0));
            const int c = geometry.Add(centre + u + v, normal, Vector2f(1, 1));
            const int d = geometry.Add(centre - u + v, normal, Vector2f(0, 1));
            geometry.AddQuad(a, b, c, d);
        }
    }
    geometry.StoreInto(mesh);
}

void BuildSphereMesh(Mesh& mesh)
{
    Geometry geometry;
    std::vector<Ring> rings = HemisphereRings(1.0f, 0.0f, 1.0f, 0.5f);
    std::vector<Ring> bottom = HemisphereRings(-1.0f, 0.0f, 0.0f, 0.5f);
    // The bottom rings start at the pole, so they are added in reverse. The + 1 skips their
    // equator, which the top half already ended with, leaving 7 + 6 = 13 rings.
    for (auto ring = bottom.rbegin() + 1; ring != bottom.rend(); ++ring)
        rings.push_back(*ring);
    AddRevolution(geometry, rings);
    geometry.StoreInto(mesh);
}

void BuildCapsuleMesh(Mesh& mesh)
{
    Geometry geometry;
    std::vector<Ring> rings = HemisphereRings(1.0f, 0.5f, 1.0f, 0.75f);
    std::vector<Ring> bottom = HemisphereRings(-1.0f, -0.5f, 0.0f, 0.25f);
    // Here both equators are kept: they lie at y 0.5 and -0.5, and the quads between them are the
    // straight side, with v from 0.75 to 0.25.
    for (auto ring = bottom.rbegin(); ring != bottom.rend(); ++ring)
        rings.push_back(*ring);
    AddRevolution(geometry, rings);
    geometry.StoreInto(mesh);
}

void BuildCylinderMesh(Mesh& mesh)
{
    Geometry geometry;
    AddRevolution(geometry, {{1.0f, 0.5f, 0.0f, 1.0f, 1.0f}, {-1.0f, 0.5f, 0.0f, 1.0f, 0.0f}});
    // The caps cannot share the side's vertices, whose normals are horizontal.
    for (float sign : {1.0f, -1.0f})
    {
        const Vector3f normal(0, sign, 0);
        const int centre = geometry.Add(Vector3f(0, sign, 0), normal, Vector2f(0.5f, 0.5f));
        const int first = int(geometry.vertices.size());
        for (int s = 0; s < kSegments; ++s)
        {
            const float angle = float(s) / float(kSegments) * kTwoPI;
            const float c = std::cos(angle), sn = std::sin(angle);
            geometry.Add(Vector3f(0.5f * c, sign, 0.5f * sn), normal, Vector2f(0.5f + 0.5f * c, 0.5f + 0.5f * sn));
        }
        // The modulo closes the circle: segment 23 joins the last rim vertex to the first. No seam
        // vertex is needed, as the cap's UVs are a flat disc.
        for (int s = 0; s < kSegments; ++s)
            geometry.AddTriangle(centre, first + s, first + (s + 1) % kSegments);
    }
    geometry.StoreInto(mesh);
}

void BuildPlaneMesh(Mesh& mesh)
{
    Geometry geometry;
    const int side = 11;
    for (int z = 0; z < side; ++z)
        for (int x = 0; x < side; ++x)
            geometry.Add(Vector3f(float(x) - 5.0f, 0.0f, float(z) - 5.0f), Vector3f(0, 1, 0),
                         Vector2f(float(x) / 10.0f, float(z) / 10.0f));
    for (int z = 0; z + 1 < side; ++z)
        for (int x = 0; x + 1 < side; ++x)
        {
            // Vertices are stored row by row along x, so a + side is the neighbour one step
            // further in z.
            const int a = z * side + x;
            geometry.AddQuad(a, a + 1, a + side + 1, a + side);
        }
    geometry.StoreInto(mesh);
}

const BuiltinPrimitiveMesh kBuiltinPrimitiveMeshes[5] = {
    {"Cube.fbx", 10202, &BuildCubeMesh},         {"New-Sphere.fbx", 10207, &BuildSphereMesh},
    {"New-Capsule.fbx", 10208, &BuildCapsuleMesh}, {"New-Cylinder.fbx", 10206, &BuildCylinderMesh},
    {"New-Plane.fbx", 10209, &BuildPlaneMesh},
};

bool AddPrimitiveMeshResources(SerializedFileWriter& writer)
{
    bool written = true;
    for (const BuiltinPrimitiveMesh& primitive : kBuiltinPrimitiveMeshes)
    {
        // The mesh lives only until its bytes are in the writer, and is deleted even when writing
        // fails.
        Mesh* mesh = Object::Produce<Mesh>();
        mesh->SetName(primitive.name);
        primitive.build(*mesh);
        // AddObject stands before written so that it still runs after an earlier failure.
        written = writer.AddObject(primitive.localID, *mesh) && written;
        DeleteObject(mesh);
    }
    return written;
}
