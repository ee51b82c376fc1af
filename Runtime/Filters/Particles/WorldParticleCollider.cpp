/*
 * Bounces moving particles off the scene's colliders. Update walks the particle array once: it
 * takes a particle's last step, in world space if the particles are local, casts a ray along it,
 * and on a hit rewrites position and velocity, takes energy away and may remove the particle. Hits
 * are kept as instance IDs during the walk, and the messages go out only once the array and the
 * component's fields are no longer needed.
 */
#include "Runtime/Filters/Particles/WorldParticleCollider.h"

#include <vector>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfers.h"

IMPLEMENT_OBJECT_CLASS(WorldParticleCollider)

template <class TransferFunction>
void WorldParticleCollider::Transfer(TransferFunction& transfer)
{
    TRANSFER_BASE_CLASS(transfer);
    transfer.Transfer(m_BounceFactor, "m_BounceFactor");
    transfer.Transfer(m_CollisionEnergyLoss, "m_CollisionEnergyLoss");
    transfer.Transfer(m_CollidesWith, "m_CollidesWith");
    transfer.Transfer(m_SendCollisionMessage, "m_SendCollisionMessage");
    transfer.Align();
    transfer.Transfer(m_MinKillVelocity, "m_MinKillVelocity");
}

IMPLEMENT_OBJECT_SERIALIZE(WorldParticleCollider)

void WorldParticleCollider::Reset()
{
    Component::Reset();
    m_BounceFactor = 0.5f;
    m_CollisionEnergyLoss = 0;
    m_CollidesWith = BitField(0xFFFFFFFFu);
    m_SendCollisionMessage = false;
    m_MinKillVelocity = 0;
}

void WorldParticleCollider::Update(ParticleArray& particles, ParticleUpdateInfo& info, float deltaTime)
{
    GameManager* physics = GetGlobalManagerIfExists(kPhysicsManagerSlot);
    if (physics == nullptr || GetGameObjectPtr() == nullptr)
        return;
    Transform* transform = GetGameObject().QueryComponent<Transform>();
    Matrix4x4f toWorld = Matrix4x4f::identity, toLocal = Matrix4x4f::identity;
    bool local = !info.useWorldSpace && transform != nullptr;
    if (local)
    {
        toWorld = transform->GetUnscaledLocalToWorldMatrix();
        toLocal = transform->GetUnscaledWorldToLocalMatrix();
    }
    // Messages go out after the loop: a handler may clear these particles or
    // destroy this component.
    std::vector<int> hitObjects;
    const int selfObjectID = GetGameObjectInstanceID();
    const int mask = int(m_CollidesWith.m_Bits);
    // i moves on only when the particle at i stays: a removal puts the last one in its place, and
    // that one needs its own test.
    for (size_t i = 0; i < particles.size();)
    {
        Particle& p = particles[i];
        Vector3f d = p.velocity * deltaTime;
        Vector3f position = p.position, velocity = p.velocity;
        if (local)
        {
            d = toWorld.MultiplyVector3(d);
            position = toWorld.MultiplyPoint3(position);
            velocity = toWorld.MultiplyVector3(velocity);
        }
        float dist = Magnitude(d);
        // Without a step there is no direction to cast along, and d / dist would divide by zero.
        if (dist < 0.00001f)
        {
            ++i;
            continue;
        }
        RaycastHit hit;
        // The particle has already moved, so the ray starts one step back and reaches half a size
        // past the present centre: a step of 0.2 and a size of 0.1 give a length of 0.25.
        Ray ray(position - d, d / dist);
        if (!physics->Raycast(ray, dist + 0.5f * p.size, hit, mask))
        {
            ++i;
            continue;
        }
        Vector3f v = velocity * m_BounceFactor;
        // Mirrors the scaled velocity about the contact plane: (3, -4, 0) with factor 0.5 and
        // normal (0, 1, 0) becomes (1.5, -2, 0), then (1.5, 2, 0).
        v = v - hit.normal * (2 * Dot(v, hit.normal));
        Vector3f placed = hit.point + hit.normal * (0.51f * p.size);
        if (local)
        {
            placed = toLocal.MultiplyPoint3(placed);
            v = toLocal.MultiplyVector3(v);
        }
        p.position = placed;
        p.velocity = v;
        // Recorded before the kill test, so a particle that dies on this contact still reports it.
        if (m_SendCollisionMessage && hit.collider != nullptr && hit.collider->GetGameObjectPtr() != nullptr)
            hitObjects.push_back(hit.collider->GetGameObjectInstanceID());
        Particle& q = particles[i];
        q.energy -= m_CollisionEnergyLoss;
        // With m_MinKillVelocity at 0 the speed test removes nothing, since a square is not below
        // 0.
        if (q.energy <= 0 || SqrMagnitude(v) < m_MinKillVelocity * m_MinKillVelocity)
        {
            q = particles.back();
            particles.pop_back();
            continue;
        }
        info.bounds.ExtendByPoint(q.position);
        ++i;
    }
    for (int otherID : hitObjects)
    {
        GameObject* self = dynamic_pptr_cast<GameObject>(InstanceIDToObjectIfLoaded(selfObjectID));
        GameObject* other = dynamic_pptr_cast<GameObject>(InstanceIDToObjectIfLoaded(otherID));
        if (self != nullptr && other != nullptr)
            self->SendMessage(kOnParticleCollision, MessageData::FromObject(GameObject::kClassID, other));
        // Looked up again because the first handler may have destroyed either object.
        self = dynamic_pptr_cast<GameObject>(InstanceIDToObjectIfLoaded(selfObjectID));
        other = dynamic_pptr_cast<GameObject>(InstanceIDToObjectIfLoaded(otherID));
        if (self != nullptr && other != nullptr)
            other->SendMessage(kOnParticleCollision, MessageData::FromObject(GameObject::kClassID, self));
    }
}
