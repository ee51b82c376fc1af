/*
 * Places newborn particles on a mesh and gives them velocity, spin, colour and size. InitParticles
 * checks the mesh, gathers its buffers and the frame's transforms into one Surface, then picks a
 * point per particle by one of three modes: vertices in turn, random points on triangles, or
 * random vertices. Each pick ends in InitFromPoint, which turns the point and normal into particle
 * state. A false result makes the base class's Emit drop the slots it had added, so checks that
 * can fail come before the first particle is written.
 */
#include "Runtime/Filters/Particles/MeshParticleEmitter.h"

#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Particles/EllipsoidParticleEmitter.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Math/Random/ParticleRandomGenerators.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfers.h"
#include "Runtime/Utilities/LogAssert.h"

IMPLEMENT_OBJECT_CLASS(MeshParticleEmitter)

template <class TransferFunction>
void MeshParticleEmitter::Transfer(TransferFunction& transfer)
{
    TRANSFER_BASE_CLASS(transfer);
    // A remapping pass visits just the mesh reference, since the plain values hold no object
    // references. The running vertex index is not transferred at all.
    if (!transfer.IsRemapping())
    {
        transfer.Transfer(m_InterpolateTriangles, "m_InterpolateTriangles");
        transfer.Transfer(m_Systematic, "m_Systematic");
        transfer.Align();
        transfer.Transfer(m_MinNormalVelocity, "m_MinNormalVelocity");
        transfer.Transfer(m_MaxNormalVelocity, "m_MaxNormalVelocity");
    }
    transfer.Transfer(m_Mesh, "m_Mesh");
}

IMPLEMENT_OBJECT_SERIALIZE(MeshParticleEmitter)

void MeshParticleEmitter::Reset()
{
    // The mesh reference and the running vertex index survive a reset.
    ParticleEmitter::Reset();
    m_InterpolateTriangles = false;
    m_Systematic = false;
    m_MinNormalVelocity = 0;
    m_MaxNormalVelocity = 0;
}

// Inputs shared by the particles of one InitParticles call. The pointers borrow the mesh's
// buffers, so a Surface must not outlive that call. Point applies scale alone and leaves rotation
// to InitFromPoint, while Normal yields an already rotated unit vector, or zero when the mesh has
// no usable normals.
struct MeshParticleEmitter::Surface
{
    const Vector3f* vertices = nullptr;
    const Vector3f* normals = nullptr;
    const uint16_t* indices = nullptr;
    int vertexCount = 0;
    uint32_t indexCount = 0;
    Matrix3x3f scale;
    Matrix3x3f normalMatrix;
    Vector3f velocity;
    Matrix3x3f rotation;
    float dt = 0;

    Vector3f Point(uint32_t i) const { return scale.MultiplyVector3(vertices[i]); }
    Vector3f Normal(const Vector3f& n) const
    {
        return normals != nullptr ? NormalizeSafe(normalMatrix.MultiplyVector3(n)) : Vector3f(0, 0, 0);
    }
    // Takes the position of a strip triangle's last index, so k must be at least 2.
    bool Degenerate(uint32_t k) const
    {
        uint16_t a = indices[k - 2], b = indices[k - 1], c = indices[k];
        return a == b || b == c || a == c;
    }
    bool InRange(uint32_t i) const { return i < uint32_t(vertexCount); }
};

// Expects the point scaled but unrotated and the normal already rotated. A zero normal simply
// removes the normal speed from the sum. Energy is not set here, so callers run InitParticleEnergy
// as well.
void MeshParticleEmitter::InitFromPoint(XorshiftRandom& random, Particle& p, const Surface& s, const Vector3f& point,
                                        const Vector3f& normal)
{
    p.position = SpreadPosition(random, s.velocity, s.dt) + s.rotation.MultiplyVector3(point);
    GetInfo().bounds.ExtendByPoint(p.position);
    p.velocity = s.velocity + normal * random.FractionRange(m_MinNormalVelocity, m_MaxNormalVelocity);
    p.velocity += s.rotation.MultiplyVector3(RandomPointInEllipsoid(random, m_RndVelocity));
    InitParticleRotation(random, p);
    InitParticleColorAndSize(random, p);
}

bool MeshParticleEmitter::InitParticles(ParticleArray& particles, const Vector3f& velocity, const Matrix3x3f& rotation,
                                        size_t first)
{
    Mesh* mesh = m_Mesh;
    // Only the first submesh supplies indices, and an empty one means no particles, even in the
    // vertex modes.
    if (mesh == nullptr || mesh->GetSubMeshCount() == 0 || mesh->GetSubMesh(0).indexCount == 0)
        return false;
    if (!mesh->Uses16BitIndices())
    {
        ReportMessageString("Mesh particle emitter requires 16 bit index buffers. Please use a mesh with fewer vertices.",
                            0, "Runtime/Filters/Particles/MeshParticleEmitter", 47, kLogModeError, GetInstanceID());
        return false;
    }
    const SubMesh& subMesh = mesh->GetSubMesh(0);
    Surface s;
    s.vertexCount = mesh->GetVertexCount();
    s.vertices = mesh->GetVertices().data();
    // Normals are used only if there is one per vertex; otherwise indexing them by vertex could
    // run past their end.
    if (!mesh->GetNormals().empty() && int(mesh->GetNormals().size()) == s.vertexCount)
        s.normals = mesh->GetNormals().data();
    // Indices past the buffer (a damaged file) count as none.
    if (size_t(subMesh.firstByte) + size_t(subMesh.indexCount) * 2 > mesh->GetIndexBuffer().size())
        return false;
    // firstByte counts bytes, so it is added before the cast to 16-bit indices.
    s.indices = reinterpret_cast<const uint16_t*>(mesh->GetIndexBuffer().data() + subMesh.firstByte);
    s.indexCount = subMesh.indexCount;
    s.scale.SetIdentity();
    Transform* transform = GetGameObjectPtr() != nullptr ? GetGameObject().QueryComponent<Transform>() : nullptr;
    if (transform != nullptr)
    {
        Matrix4x4f scale;
        if (transform->GetScaleMatrix(scale) != 0)
            s.scale = Matrix3x3f::FromMatrix4x4f(scale);
    }
    // Rotation is folded in before the conversion, which is why InitFromPoint does not rotate
    // normals again.
    s.normalMatrix = rotation * s.scale;
    s.normalMatrix.MakeNormalMatrix();
    s.velocity = velocity;
    s.rotation = rotation;
    s.dt = ParticleFrameDeltaTime();
    XorshiftRandom& random = GetMeshParticleEmitterRandom();
    // Indices naming missing vertices (a damaged file) count as none.
    for (uint32_t k = 0; k < s.indexCount; ++k)
        if (!s.InRange(s.indices[k]))
            return false;

    if (m_Systematic)
    {
        if (s.vertexCount == 0)
            return false;
        // The index persists between calls and the mesh may have changed since: an index of 30 on
        // a 24-vertex mesh restarts at 0.
        if (m_SystematicIndex >= s.vertexCount || m_SystematicIndex < 0)
            m_SystematicIndex = 0;
        for (size_t i = first; i < particles.size(); ++i)
        {
            Particle& p = particles[i];
            InitParticleEnergy(random, p, s.dt);
            uint32_t v = uint32_t(m_SystematicIndex);
            InitFromPoint(random, p, s, s.Point(v), s.normals ? s.Normal(s.normals[v]) : Vector3f(0, 0, 0));
            // With 24 vertices and 10 births per call, the third call covers vertices 20 to 23 and
            // then 0 to 5.
            if (++m_SystematicIndex >= s.vertexCount)
                m_SystematicIndex = 0;
        }
        return true;
    }
    if (m_InterpolateTriangles)
    {
        const bool strip = subMesh.isTriStrip != 0;
        if (strip)
        {
            // A strip needs one non-degenerate triangle, or the pick below never ends.
            bool usable = false;
            // A strip with fewer than three indices never enters this loop and so counts as
            // unusable.
            for (uint32_t k = 2; k < s.indexCount && !usable; ++k)
                usable = !s.Degenerate(k);
            if (!usable)
                return false;
        }
        else if (s.indexCount / 3 == 0)
        {
            return false;
        }
        // Leftover indices of a list are ignored: 8 indices give 2 triangles.
        const int triangles = int(s.indexCount / 3);
        const int m = int(s.indexCount);
        for (size_t i = first; i < particles.size(); ++i)
        {
            Particle& p = particles[i];
            InitParticleEnergy(random, p, s.dt);
            uint32_t i0, i1, i2;
            if (strip)
            {
                uint32_t k = uint32_t(random.RangeInt(2, m));
                // After a degenerate first pick, a new draw walks forward to the next usable
                // triangle. If it reaches the end without one, the outer loop draws again. With m
                // = 8 and only k = 5 usable, a redraw of 2 walks to 5, while a redraw of 7 cannot
                // advance and is drawn again.
                while (s.Degenerate(k))
                {
                    k = uint32_t(random.RangeInt(2, m));
                    while (s.Degenerate(k) && int(k) + 1 < m)
                        ++k;
                }
                i0 = s.indices[k - 2];
                i1 = s.indices[k - 1];
                i2 = s.indices[k];
            }
            else
            {
                uint32_t j = uint32_t(random.RangeInt(0, triangles));
                i0 = s.indices[3 * j];
                i1 = s.indices[3 * j + 1];
                i2 = s.indices[3 * j + 2];
            }
            float u = random.RandomFraction();
            float v = random.RandomFraction();
            // Folds the far half of the unit square back onto the triangle so that w is not
            // negative: u = 0.8, v = 0.6 become 0.2 and 0.4, leaving w = 0.4.
            if (u + v > 1)
            {
                u = 1 - u;
                v = 1 - v;
            }
            float w = 1 - u - v;
            Vector3f point = s.scale.MultiplyVector3(s.vertices[i0] * u + s.vertices[i1] * v + s.vertices[i2] * w);
            Vector3f normal(0, 0, 0);
            // The blend of three unit normals is generally shorter than 1; Normal rescales it
            // afterwards.
            if (s.normals != nullptr)
                normal = s.Normal(s.normals[i0] * u + s.normals[i1] * v + s.normals[i2] * w);
            InitFromPoint(random, p, s, point, normal);
        }
        return true;
    }
    if (s.vertexCount == 0)
        return false;
    for (size_t i = first; i < particles.size(); ++i)
    {
        Particle& p = particles[i];
        // Draws from the vertices of the whole mesh, including ones the first submesh does not
        // index.
        uint32_t v = uint32_t(random.RangeInt(0, s.vertexCount));
        InitParticleEnergy(random, p, s.dt);
        InitFromPoint(random, p, s, s.Point(v), s.normals ? s.Normal(s.normals[v]) : Vector3f(0, 0, 0));
    }
    return true;
}
