/*
 * Advances an emitter's particles by one time step and decides when a finished effect removes its
 * game object. The emitter calls Update after emitting; Update handles the empty case and the
 * autodestruct state, then has Simulate age, colour and move the particles, and finally bounds
 * their size. Results go back through the shared ParticleUpdateInfo, whose bounds are rebuilt from
 * the survivors. WillAutodestruct is also asked by the emitter, to hold back a new burst.
 */
#include "Runtime/Filters/Particles/ParticleAnimator.h"

#include <cfloat>
#include <cmath>

#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Math/Random/ParticleRandomGenerators.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfers.h"
#include "Runtime/Utilities/PlatformClock.h"

IMPLEMENT_OBJECT_CLASS(ParticleAnimator)

ParticleAnimator::ParticleAnimator(BaseAllocator* allocator, ObjectCreationMode mode) : Component(allocator, mode)
{
    // Key 0 is the colour at birth and key 4 the one at death, so the default white fades in
    // towards mid-life and out again.
    m_ColorAnimation[0] = ColorRGBA32(255, 255, 255, 10);
    m_ColorAnimation[1] = ColorRGBA32(255, 255, 255, 180);
    m_ColorAnimation[2] = ColorRGBA32(255, 255, 255, 255);
    m_ColorAnimation[3] = ColorRGBA32(255, 255, 255, 180);
    m_ColorAnimation[4] = ColorRGBA32(255, 255, 255, 10);
}

template <class TransferFunction>
void ParticleAnimator::Transfer(TransferFunction& transfer)
{
    TRANSFER_BASE_CLASS(transfer);
    if (transfer.IsRemapping())
        return;
    transfer.Transfer(m_DoesAnimateColor, "Does Animate Color?");
    transfer.Align();
    static const char* const kKeyNames[kColorKeys] = {"colorAnimation[0]", "colorAnimation[1]", "colorAnimation[2]",
                                                      "colorAnimation[3]", "colorAnimation[4]"};
    for (int i = 0; i < kColorKeys; ++i)
        transfer.Transfer(m_ColorAnimation[i], kKeyNames[i], kRecordedFieldFlag0x800);
    transfer.Transfer(m_WorldRotationAxis, "worldRotationAxis");
    transfer.Transfer(m_LocalRotationAxis, "localRotationAxis");
    transfer.Transfer(m_SizeGrow, "sizeGrow", kRecordedFieldFlag0x800);
    transfer.Transfer(m_RndForce, "rndForce", kRecordedFieldFlag0x800);
    transfer.Transfer(m_Force, "force", kRecordedFieldFlag0x800);
    transfer.Transfer(m_Damping, "damping", kRecordedFieldFlag0x800);
    transfer.Transfer(m_StopSimulation, "stopSimulation", kRecordedFieldFlag0x1);
    // One bool on disk; in memory a state that remembers whether particles
    // have existed, which a load keeps.
    bool autodestruct = m_Autodestruct != kAutodestructOff;
    transfer.Transfer(autodestruct, "autodestruct");
    // Reading true moves only the off state to armed; a state that has already seen particles
    // stays as it is.
    if (transfer.IsReading())
    {
        if (!autodestruct)
            m_Autodestruct = kAutodestructOff;
        else if (m_Autodestruct == kAutodestructOff)
            m_Autodestruct = kAutodestructArmed;
    }
}

IMPLEMENT_OBJECT_SERIALIZE(ParticleAnimator)

bool ParticleAnimator::WillAutodestruct(const ParticleUpdateInfo& info) const
{
    if (m_Autodestruct == kAutodestructOff || !IsGamePlaying())
        return false;
    if (m_Autodestruct == kAutodestructSeenParticles)
        return true;
    // Armed but no particles seen yet: an emitter that is still on may yet produce some, so this
    // waits until emission has been on and is then switched off.
    return info.emitWasOn && !info.emitIsOn;
}

// For example, size 2, growth 0.5 and energy 2 give 2 x 1.5^2 = 4.5.
float ParticleGrownSizeBound(float maxSize, float sizeGrow, float maxEnergy)
{
    float growth = std::pow(1.0f + sizeGrow, maxEnergy);
    // Shrinking particles are largest at birth, so the factor stays at least 1. The negated test
    // also turns a NaN factor into 1.
    if (!(growth > 1.0f))
        growth = 1.0f;
    float bound = maxSize * growth;
    if (!std::isfinite(bound))
        bound = std::isnan(bound) ? 0.0f : FLT_MAX;
    return bound;
}

void ParticleAnimator::Update(ParticleArray& particles, ParticleUpdateInfo& info, float deltaTime)
{
    // Tested before m_StopSimulation, so a stopped animator can still destroy its object once no
    // particles remain.
    if (particles.empty())
    {
        if (WillAutodestruct(info) && GetGameObjectPtr() != nullptr)
            DestroyObjectDelayed(&GetGameObject(), -100.0f);
        return;
    }
    // Recorded while particles exist, so that the next update finding none knows the effect has
    // run.
    if (m_Autodestruct == kAutodestructArmed)
        m_Autodestruct = kAutodestructSeenParticles;
    if (m_StopSimulation)
        return;
    // Emptied first so that the bounds can shrink as particles die or move inwards.
    info.EmptyBounds();
    Simulate(particles, info, deltaTime);
    info.maxParticleSize = ParticleGrownSizeBound(info.maxEmitterParticleSize, m_SizeGrow, info.maxEnergy);
}

void ParticleAnimator::Simulate(ParticleArray& particles, ParticleUpdateInfo& info, float dt)
{
    Transform* transform = GetGameObjectPtr() != nullptr ? GetGameObject().QueryComponent<Transform>() : nullptr;
    Vector3f axis;
    // Both axes are summed in the space the particles live in: the local axis is turned into world
    // space, or the world axis into local space.
    if (info.useWorldSpace)
        axis = m_WorldRotationAxis + (transform != nullptr ? transform->TransformDirection(m_LocalRotationAxis)
                                                            : m_LocalRotationAxis);
    else
        axis = m_LocalRotationAxis + (transform != nullptr ? transform->InverseTransformDirection(m_WorldRotationAxis)
                                                            : m_WorldRotationAxis);
    axis = axis * dt;
    const Vector3f force = m_Force * dt;
    // Damping and growth are factors per second, so the power makes them independent of frame
    // rate: two steps of 0.5 s at damping 0.25 multiply by 0.5 twice.
    const float damping = std::pow(m_Damping, dt);
    const float grow = std::pow(1.0f + m_SizeGrow, dt);
    const Vector3f rndForce = m_RndForce * dt;
    // Reversed because the ramp is indexed by remaining energy, which runs down from birth to
    // death.
    ColorRGBA32 keys[kColorKeys];
    for (int k = 0; k < kColorKeys; ++k)
        keys[k] = m_ColorAnimation[kColorKeys - 1 - k];
    XorshiftRandom& random = GetParticleAnimatorRandom();

    size_t i = 0;
    while (i < particles.size())
    {
        Particle& p = particles[i];
        p.energy -= dt;
        // "Not greater than 0", so a NaN energy dies too.
        if (!(p.energy > 0))
        {
            // The last particle now fills slot i and has not been processed, so i must not
            // advance. Particle order is not kept.
            particles.RemoveMovingLast(i);
            continue;
        }
        if (m_DoesAnimateColor)
        {
            // Energy 1.25 of 2 gives t = 2.5, so k = 2 and w = 128, about halfway between keys 2
            // and 3. The cap below 4 keeps k + 1 within the five keys.
            float t = p.energy * 4.0f / p.startEnergy;
            // A start energy of 0 gives infinity; NaN falls to the top as well.
            if (!(t < 4.0f - 0.00001f))
                t = 4.0f - 0.00001f;
            if (t < 0)
                t = 0;
            unsigned k = unsigned(t);
            unsigned w = unsigned(0.5f + (t - float(k)) * 255.0f);
            p.color = ColorRGBA32::Lerp(keys[k], keys[k + 1], w);
        }
        p.velocity = p.velocity * damping + force;
        float fx = random.FractionRange(-rndForce.x, rndForce.x);
        float fy = random.FractionRange(-rndForce.y, rndForce.y);
        float fz = random.FractionRange(-rndForce.z, rndForce.z);
        p.velocity += Vector3f(fx, fy, fz);
        // A first-order turn: axis (0, 0.1, 0) changes velocity (1, 0, 0) to (1, 0, -0.1). It
        // comes before the move, so this step's position already uses the new direction.
        p.velocity += Cross(axis, p.velocity);
        p.position += p.velocity * dt;
        p.size *= grow;
        info.bounds.ExtendByPoint(p.position);
        p.rotation += p.angularVelocity * dt;
        ++i;
    }
}

// The caller's array must hold kColorKeys entries, ordered from birth to death.
void ParticleAnimator::GetColorAnimation(ColorRGBAf* colors) const
{
    for (int i = 0; i < kColorKeys; ++i)
        colors[i] = ColorRGBAf::FromColor32(m_ColorAnimation[i]);
}

void ParticleAnimator::SetColorAnimation(const ColorRGBAf* colors)
{
    for (int i = 0; i < kColorKeys; ++i)
        ColorRGBAfToPackedColorRGBA(&m_ColorAnimation[i].r, colors[i]);
}
