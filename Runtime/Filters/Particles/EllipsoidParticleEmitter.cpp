/*
 * Gives newly emitted particles their starting state: a position in an ellipsoidal shell, a
 * velocity built from several parts, then rotation, colour and size. The two sampling functions
 * work in the emitter's unrotated space, and the rotation is applied to their results. All values
 * are drawn from one shared random generator, so changing the order of the calls changes what a
 * given seed produces.
 */
#include "Runtime/Filters/Particles/EllipsoidParticleEmitter.h"

#include <cmath>

#include "Runtime/Math/Random/ParticleRandomGenerators.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfers.h"

IMPLEMENT_OBJECT_CLASS(EllipsoidParticleEmitter)

template <class TransferFunction>
void EllipsoidParticleEmitter::Transfer(TransferFunction& transfer)
{
    TRANSFER_BASE_CLASS(transfer);
    // The fields below are plain numbers with no object references, so a remapping pass has
    // nothing to do here.
    if (transfer.IsRemapping())
        return;
    transfer.Align();
    transfer.Transfer(m_Ellipsoid, "m_Ellipsoid", kRecordedFieldFlag0x800);
    transfer.Transfer(m_MinEmitterRange, "m_MinEmitterRange");
}

IMPLEMENT_OBJECT_SERIALIZE(EllipsoidParticleEmitter)

Vector3f RandomPointInEllipsoidShell(XorshiftRandom& random, const Vector3f& halfAxes, float minRange)
{
    Vector3f d = random.FractionOnUnitSphere();
    // Volume grows with the cube of the radius, so the cube root spreads points evenly instead of
    // crowding the centre. minRange is thus a share of the volume: 0.125 keeps points outside half
    // the radius, and 1 leaves just the surface.
    float s = std::pow(random.FractionRange(minRange, 1.0f), 0.33333334f);
    return Vector3f(d.x * halfAxes.x * s, d.y * halfAxes.y * s, d.z * halfAxes.z * s);
}

Vector3f RandomPointInEllipsoid(XorshiftRandom& random, const Vector3f& halfAxes)
{
    Vector3f p = random.FractionInsideUnitSphere();
    return Vector3f(p.x * halfAxes.x, p.y * halfAxes.y, p.z * halfAxes.z);
}

bool EllipsoidParticleEmitter::InitParticles(ParticleArray& particles, const Vector3f& velocity,
                                             const Matrix3x3f& rotation, size_t first)
{
    XorshiftRandom& random = GetEllipsoidParticleEmitterRandom();
    const float dt = ParticleFrameDeltaTime();
    ParticleUpdateInfo& info = GetInfo();
    // Particles before first are already alive and are left untouched.
    for (size_t i = first; i < particles.size(); ++i)
    {
        Particle& p = particles[i];
        InitParticleEnergy(random, p, dt);
        Vector3f spread = SpreadPosition(random, velocity, dt);
        // Kept unrotated, because the directional velocities below are derived from it.
        Vector3f o = RandomPointInEllipsoidShell(random, m_Ellipsoid, m_MinEmitterRange);
        p.position = spread + rotation.MultiplyVector3(o);
        info.bounds.ExtendByPoint(p.position);
        p.velocity = velocity + rotation.MultiplyVector3(RandomPointInEllipsoid(random, m_RndVelocity));
        InitParticleRotation(random, p);
        // Horizontal and at right angles to the offset, for motion around the y axis: an offset of
        // (1, 0, 0) gives (0, 0, -1).
        Vector3f ta = NormalizeSafe(Vector3f(o.z, 0, -o.x));
        Vector3f tb = NormalizeSafe(Vector3f(o.x, 0, -o.y));
        Vector3f tr = NormalizeSafe(o);
        p.velocity += rotation.MultiplyVector3(ta * m_TangentVelocity.x);
        p.velocity += rotation.MultiplyVector3(tb * m_TangentVelocity.y);
        // Along the offset itself: positive values push away from the centre, negative ones pull
        // towards it.
        p.velocity += rotation.MultiplyVector3(tr * m_TangentVelocity.z);
        InitParticleColorAndSize(random, p);
    }
    return true;
}
