// Cooked meshes: our own stream format, the convex hull through Bullet's hull
// computer, triangle meshes as Bullet BVH shapes, and their lifetime in the SDK.
#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btTriangleIndexVertexArray.h>
#include <LinearMath/btConvexHullComputer.h>

#include <algorithm>
#include <cstdio>

#include "Platform/Physics/KitBullet.h"

namespace nivex::physkit {

namespace {
constexpr uint32_t kCookMagic = 0x534D584E;  // "NXMS"
// ReadCooked accepts this exact number only, so a change to the stream layout needs a new one, and
// meshes cooked before it must be cooked again.
constexpr uint32_t kCookVersion = 1;
constexpr uint32_t kKindTriangles = 1, kKindConvex = 2;
// Bounds of what a stream may claim, so a hostile count cannot ask for gigabytes.
constexpr uint32_t kMaxPoints = 1u << 22, kMaxTriangles = 1u << 23;

// 32-bit FNV-1a over the bytes in the order they are added. Cook and ReadCooked must add the same
// fields in the same order, but how the bytes are split between calls makes no difference.
struct Checksum {
    uint32_t value = 2166136261u;
    void add(const void* bytes, size_t size) {
        const uint8_t* p = static_cast<const uint8_t*>(bytes);
        for (size_t i = 0; i < size; ++i)
            value = (value ^ p[i]) * 16777619u;
    }
    void add(uint32_t word) { add(&word, 4); }
};

// Always false, so a caller can report and fail in one return statement. Without an output the
// message is dropped and the failure still stands.
bool Report(OutputStream* output, const char* message) {
    if (output)
        output->reportError(kErrInvalidParameter, message, __FILE__, __LINE__);
    return false;
}

// Points and triangles of a description, checked: finite points, indices
// below the point count.
bool ReadDescription(const SimpleTriangleMesh& d, std::vector<Vec3>& points, std::vector<uint32_t>& triangles,
                     OutputStream* output) {
    if (d.numVertices == 0 || d.points == nullptr)
        return Report(output, "Cooking: the mesh has no points");
    // Tested before the resizes below. ReadCooked applies the same limits, so a mesh that cooks is
    // not refused for its size on loading. They also keep byte counts within 32 bits: 2^23
    // triangles of 12 bytes are 100,663,296 bytes.
    if (d.numVertices > kMaxPoints || d.numTriangles > kMaxTriangles)
        return Report(output, "Cooking: the mesh has too many points or triangles");
    // Twelve bytes hold three floats or three 32-bit indices. A larger stride steps over
    // interleaved data: at stride 32, point 2 starts at byte 64. Triangles may be absent when
    // their count is 0, which suits a convex mesh made from points alone.
    if (d.pointStrideBytes < 12 || (d.numTriangles > 0 && (d.triangles == nullptr || d.triangleStrideBytes < 12)))
        return Report(output, "Cooking: a stride is below 12 bytes or the triangles are missing");
    points.resize(d.numVertices);
    const uint8_t* p = static_cast<const uint8_t*>(d.points);
    for (uint32_t i = 0; i < d.numVertices; ++i) {
        const float* f = reinterpret_cast<const float*>(p + size_t(i) * d.pointStrideBytes);
        points[i] = {f[0], f[1], f[2]};
        if (!Finite(points[i]))
            return Report(output, "Cooking: a point is not finite");
    }
    triangles.resize(size_t(d.numTriangles) * 3);
    const uint8_t* t = static_cast<const uint8_t*>(d.triangles);
    // Swapping the last two indices reverses the winding and so the normal: 0 1 2 becomes 0 2 1.
    // The stream holds the swapped indices together with the flag, so applying the flag again
    // after loading would undo the flip.
    bool flip = (d.flags & kCookFlipNormals) != 0;
    for (uint32_t i = 0; i < d.numTriangles; ++i) {
        const uint32_t* idx = reinterpret_cast<const uint32_t*>(t + size_t(i) * d.triangleStrideBytes);
        for (int k = 0; k < 3; ++k)
            if (idx[k] >= d.numVertices)
                return Report(output, "Cooking: a triangle index is not below the point count");
        triangles[size_t(i) * 3 + 0] = idx[0];
        triangles[size_t(i) * 3 + 1] = flip ? idx[2] : idx[1];
        triangles[size_t(i) * 3 + 2] = flip ? idx[1] : idx[2];
    }
    return true;
}

// An empty array stores nothing and leaves the sum as it was, which matches the reader skipping
// its read for a count of 0.
void Write(Stream& stream, const std::vector<Vec3>& v, Checksum& sum) {
    if (!v.empty())
        stream.storeBuffer(v.data(), uint32_t(v.size() * sizeof(Vec3)));
    sum.add(v.data(), v.size() * sizeof(Vec3));
}

// Everything that can be refused is refused before the first store, so a bad description leaves
// the stream untouched. The layout is seven header words, points, triangles, hull points, then the
// check word.
bool Cook(uint32_t kind, const SimpleTriangleMesh& d, Stream& stream, OutputStream* output) {
    std::vector<Vec3> points;
    std::vector<uint32_t> triangles;
    if (!ReadDescription(d, points, triangles, output))
        return false;
    std::vector<Vec3> hull;
    if (kind == kKindConvex) {
        btConvexHullComputer computer;
        // ReadDescription guarantees at least one point, so points[0] exists. The two zeros ask
        // for no shrinking, which leaves the hull at its full size.
        computer.compute(&points[0].x, sizeof(Vec3), int(points.size()), 0, 0);
        // Only corners of the hull come back: a cube's 8 corners plus its centre go in as 9 points
        // and give 8. The full point list is still stored beside them.
        for (int i = 0; i < computer.vertices.size(); ++i)
            hull.push_back(FromBt(computer.vertices[i]));
        if (hull.empty())
            return Report(output, "Cooking: the convex hull has no points");
    } else if (triangles.empty()) {
        return Report(output, "Cooking: a triangle mesh needs at least one triangle");
    }
    // With a 12-byte Vec3, a cube cooked as triangles has counts 8, 12 and 0, and takes 28 + 96 +
    // 144 + 0 + 4 = 272 bytes.
    const uint32_t header[8] = {kCookMagic,  kCookVersion, kind, d.flags, uint32_t(points.size()),
                                uint32_t(triangles.size() / 3), uint32_t(hull.size()), 0};
    Checksum sum;
    for (uint32_t i = 0; i < 7; ++i) {
        stream.storeDword(header[i]);
        sum.add(header[i]);
    }
    Write(stream, points, sum);
    if (!triangles.empty())
        stream.storeBuffer(triangles.data(), uint32_t(triangles.size() * 4));
    sum.add(triangles.data(), triangles.size() * 4);
    Write(stream, hull, sum);
    stream.storeDword(sum.value);
    return true;
}

struct Cooked {
    uint32_t flags = 0;
    std::vector<Vec3> points;
    std::vector<uint32_t> triangles;
    std::vector<Vec3> hull;
};

// The order of the tests matters: the kind and version give the counts their meaning, the counts
// must be in range before they size any memory, and the contents are examined once the check word
// agrees. On failure `out` may be partly filled and must be dropped.
bool ReadCooked(const Stream& stream, uint32_t wantKind, Cooked& out, const Sdk& sdk) {
    uint32_t header[7];
    Checksum sum;
    for (uint32_t& word : header) {
        word = stream.readDword();
        sum.add(word);
    }
    if (header[0] != kCookMagic)
        return sdk.refuse("Cooked mesh stream: wrong magic");
    if (header[1] != kCookVersion)
        return sdk.refuse("Cooked mesh stream: unsupported version");
    if (header[2] != wantKind)
        return sdk.refuse("Cooked mesh stream: holds the other kind of mesh");
    out.flags = header[3];
    uint32_t nPoints = header[4], nTriangles = header[5], nHull = header[6];
    // Hull points are chosen from the points, so they cannot outnumber them. Each kind must also
    // carry the part its shape is built from.
    if (nPoints == 0 || nPoints > kMaxPoints || nTriangles > kMaxTriangles || nHull > nPoints ||
        (wantKind == kKindConvex && nHull == 0) || (wantKind == kKindTriangles && nTriangles == 0))
        return sdk.refuse("Cooked mesh stream: counts out of range");
    out.points.resize(nPoints);
    out.triangles.resize(size_t(nTriangles) * 3);
    out.hull.resize(nHull);
    stream.readBuffer(out.points.data(), uint32_t(nPoints * sizeof(Vec3)));
    sum.add(out.points.data(), out.points.size() * sizeof(Vec3));
    if (nTriangles > 0)
        stream.readBuffer(out.triangles.data(), uint32_t(out.triangles.size() * 4));
    sum.add(out.triangles.data(), out.triangles.size() * 4);
    if (nHull > 0)
        stream.readBuffer(out.hull.data(), uint32_t(nHull * sizeof(Vec3)));
    sum.add(out.hull.data(), out.hull.size() * sizeof(Vec3));
    // A truncated stream reads zeros (or nothing) and fails the check word.
    if (stream.readDword() != sum.value)
        return sdk.refuse("Cooked mesh stream: truncated or altered (check word differs)");
    // A matching check word shows only that the bytes agree with their sum, so the values get the
    // same tests as in ReadDescription.
    for (const Vec3& p : out.points)
        if (!Finite(p))
            return sdk.refuse("Cooked mesh stream: a point is not finite");
    for (const Vec3& p : out.hull)
        if (!Finite(p))
            return sdk.refuse("Cooked mesh stream: a hull point is not finite");
    // Bullet uses these indices to address the point array directly, so one out of range would
    // read past its end.
    for (uint32_t i : out.triangles)
        if (i >= nPoints)
            return sdk.refuse("Cooked mesh stream: a triangle index is not below the point count");
    return true;
}

// Release has two stages: a mesh that shapes still use is only marked, and dropMeshUse erases it
// with the last of them. With two shapes, the first drop leaves a count of 1 and the second frees
// the mesh.
template <class M>
void ReleaseMesh(std::vector<std::unique_ptr<M>>& list, M& mesh, const Sdk& sdk) {
    auto it = std::find_if(list.begin(), list.end(), [&](const std::unique_ptr<M>& m) { return m.get() == &mesh; });
    // The list is searched by address first, so m_Released is read only from a mesh known to be
    // alive. A second release of a marked mesh is refused here.
    if (it == list.end() || mesh.m_Released) {
        sdk.refuse("Releasing a mesh this SDK does not hold", kErrInvalidOperation);
        return;
    }
    mesh.m_Released = true;
    if (mesh.m_ShapeRefs == 0)
        list.erase(it);
}
}  // namespace

bool CookTriangleMesh(const SimpleTriangleMesh& desc, Stream& stream, OutputStream* output) {
    return Cook(kKindTriangles, desc, stream, output);
}

bool CookConvexMesh(const SimpleTriangleMesh& desc, Stream& stream, OutputStream* output) {
    return Cook(kKindConvex, desc, stream, output);
}

TriangleMesh::TriangleMesh() = default;
TriangleMesh::~TriangleMesh() = default;

// Bullet keeps pointers into `triangles` and `points` instead of copying them, and the BVH shape
// points at m_Arrays. Both vectors must be filled before this call and not resized afterwards.
// Indices lie below 2^22, so reading them as int is lossless. The two true arguments select
// quantized bounds and build the tree at once.
void TriangleMesh::build() {
    m_Arrays = std::make_unique<btTriangleIndexVertexArray>(
        int(getNbTriangles()), reinterpret_cast<int*>(triangles.data()), 12, int(points.size()), &points[0].x,
        int(sizeof(Vec3)));
    m_Bvh = std::make_unique<btBvhTriangleMeshShape>(m_Arrays.get(), true, true);
}

TriangleMesh* Sdk::createTriangleMesh(const Stream& stream) {
    Cooked cooked;
    if (!ReadCooked(stream, kKindTriangles, cooked, *this))
        return nullptr;
    auto mesh = std::make_unique<TriangleMesh>();
    mesh->flags = cooked.flags;
    mesh->points = std::move(cooked.points);
    mesh->triangles = std::move(cooked.triangles);
    mesh->build();
    // The SDK owns the mesh. The list moves only the unique_ptr, so the returned address stays
    // valid as the list grows, as do the pointers Bullet holds.
    m_TriangleMeshes.push_back(std::move(mesh));
    return m_TriangleMeshes.back().get();
}

ConvexMesh* Sdk::createConvexMesh(const Stream& stream) {
    Cooked cooked;
    if (!ReadCooked(stream, kKindConvex, cooked, *this))
        return nullptr;
    auto mesh = std::make_unique<ConvexMesh>();
    mesh->flags = cooked.flags;
    mesh->points = std::move(cooked.points);
    mesh->triangles = std::move(cooked.triangles);
    mesh->hullPoints = std::move(cooked.hull);
    m_ConvexMeshes.push_back(std::move(mesh));
    return m_ConvexMeshes.back().get();
}

void Sdk::releaseTriangleMesh(TriangleMesh& mesh) { ReleaseMesh(m_TriangleMeshes, mesh, *this); }
void Sdk::releaseConvexMesh(ConvexMesh& mesh) { ReleaseMesh(m_ConvexMeshes, mesh, *this); }

// Gives back one shape's use of whichever mesh is passed; either pointer may be null. Each call
// must pair with one earlier count in m_ShapeRefs. At zero an unreleased mesh stays listed for
// further shapes, while a released one is destroyed, so the caller must not touch it afterwards.
void Sdk::dropMeshUse(TriangleMesh* triangleMesh, ConvexMesh* convexMesh) {
    if (triangleMesh && --triangleMesh->m_ShapeRefs == 0 && triangleMesh->m_Released)
        m_TriangleMeshes.erase(std::find_if(m_TriangleMeshes.begin(), m_TriangleMeshes.end(),
                                            [&](const auto& m) { return m.get() == triangleMesh; }));
    if (convexMesh && --convexMesh->m_ShapeRefs == 0 && convexMesh->m_Released)
        m_ConvexMeshes.erase(std::find_if(m_ConvexMeshes.begin(), m_ConvexMeshes.end(),
                                          [&](const auto& m) { return m.get() == convexMesh; }));
}

}  // namespace nivex::physkit
