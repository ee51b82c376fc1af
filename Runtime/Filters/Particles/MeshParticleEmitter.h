#pragma once
// Spawns particles on the vertices or the triangle surface of the mesh that
// the mesh filter of its game object hands to it.
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Filters/Particles/ParticleEmitter.h"

class Mesh;

class MeshParticleEmitter : public ParticleEmitter
{
    DECLARE_OBJECT_CLASS(MeshParticleEmitter, ParticleEmitter, 87)
    DECLARE_OBJECT_SERIALIZE()
public:
    using ParticleEmitter::ParticleEmitter;
    void Reset() override;

    void SetMesh(PPtr<Mesh> mesh) { m_Mesh = mesh; }
    PPtr<Mesh> GetMesh() const { return m_Mesh; }
    int GetSystematicIndex() const { return m_SystematicIndex; }

    bool m_InterpolateTriangles = false;
    bool m_Systematic = false;
    float m_MinNormalVelocity = 0;
    float m_MaxNormalVelocity = 0;

protected:
    bool InitParticles(ParticleArray& particles, const Vector3f& velocity, const Matrix3x3f& rotation,
                       size_t first) override;

private:
    struct Surface;
    void InitFromPoint(XorshiftRandom& random, Particle& p, const Surface& surface, const Vector3f& point,
                       const Vector3f& normal);

    PPtr<Mesh> m_Mesh;
    int m_SystematicIndex = 0;
};
