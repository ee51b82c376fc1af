#pragma once
// Ages and moves the particles of the emitter on its game object: counts
// their energy down and removes the dead, colours them from a five-key ramp
// over their life, applies damping, forces and a rotation about an axis,
// grows them and keeps the emitter's bounds current. Destroys its game
// object once a finished effect has died out, when asked to.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Filters/Particles/ParticleStruct.h"
#include "Runtime/Serialize/SerializeMacros.h"

class ParticleAnimator : public Component
{
    DECLARE_OBJECT_CLASS(ParticleAnimator, Component, 12)
    DECLARE_OBJECT_SERIALIZE()
public:
    ParticleAnimator(BaseAllocator* allocator, ObjectCreationMode mode);

    enum AutodestructState
    {
        kAutodestructOff = 0,
        kAutodestructArmed = 1,
        kAutodestructSeenParticles = 2,
    };

    // Called by the emitter right after emission.
    void Update(ParticleArray& particles, ParticleUpdateInfo& info, float deltaTime);
    bool WillAutodestruct(const ParticleUpdateInfo& info) const;

    void SetAutodestruct(bool on) { m_Autodestruct = on ? kAutodestructArmed : kAutodestructOff; }
    bool GetAutodestruct() const { return m_Autodestruct != kAutodestructOff; }
    int GetAutodestructState() const { return m_Autodestruct; }
    void GetColorAnimation(ColorRGBAf* colors) const;
    void SetColorAnimation(const ColorRGBAf* colors);

    enum { kColorKeys = 5 };
    bool m_DoesAnimateColor = true;
    ColorRGBA32 m_ColorAnimation[kColorKeys];
    Vector3f m_WorldRotationAxis = Vector3f(0, 0, 0);
    Vector3f m_LocalRotationAxis = Vector3f(0, 0, 0);
    float m_SizeGrow = 0;
    Vector3f m_RndForce = Vector3f(0, 0, 0);
    Vector3f m_Force = Vector3f(0, 0, 0);
    float m_Damping = 1.0f;
    bool m_StopSimulation = false;

private:
    void Simulate(ParticleArray& particles, ParticleUpdateInfo& info, float deltaTime);

    int m_Autodestruct = kAutodestructOff;
};

// The bound on a particle's size over its life that the renderer pads its
// bounds with: maxSize x max(1, (1 + sizeGrow)^maxEnergy), kept finite.
float ParticleGrownSizeBound(float maxSize, float sizeGrow, float maxEnergy);
