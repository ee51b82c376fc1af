#pragma once
// Spawns particles inside an ellipsoid shell around the emitter.
#include "Runtime/Filters/Particles/ParticleEmitter.h"

class EllipsoidParticleEmitter : public ParticleEmitter
{
    DECLARE_OBJECT_CLASS(EllipsoidParticleEmitter, ParticleEmitter, 15)
    DECLARE_OBJECT_SERIALIZE()
public:
    using ParticleEmitter::ParticleEmitter;

    Vector3f m_Ellipsoid = Vector3f(1, 1, 1);
    float m_MinEmitterRange = 0;

protected:
    bool InitParticles(ParticleArray& particles, const Vector3f& velocity, const Matrix3x3f& rotation,
                       size_t first) override;
};

// A random unit direction scaled by the cube root of a fraction between
// minRange and 1, times the half-axes.
Vector3f RandomPointInEllipsoidShell(XorshiftRandom& random, const Vector3f& halfAxes, float minRange);
// A point uniformly inside the ellipsoid of the given half-axes.
Vector3f RandomPointInEllipsoid(XorshiftRandom& random, const Vector3f& halfAxes);
