#pragma once
// Lets the particles of the emitter on its game object meet the scene's
// colliders: one closest-hit ray per moving particle per frame along the
// distance it covered, a bounce off the contact, energy loss, and
// "OnParticleCollision" to both game objects when asked.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Filters/Particles/ParticleStruct.h"
#include "Runtime/Serialize/SerializeMacros.h"
#include "Runtime/Utilities/BitField.h"

class WorldParticleCollider : public Component
{
    DECLARE_OBJECT_CLASS(WorldParticleCollider, Component, 76)
    DECLARE_OBJECT_SERIALIZE()
public:
    using Component::Component;
    void Reset() override;

    // Called by the emitter after its animator has moved the particles.
    void Update(ParticleArray& particles, ParticleUpdateInfo& info, float deltaTime);

    float m_BounceFactor = 0.5f;
    float m_CollisionEnergyLoss = 0;
    BitField m_CollidesWith = BitField(0xFFFFFFFFu);
    bool m_SendCollisionMessage = false;
    float m_MinKillVelocity = 0;
};
