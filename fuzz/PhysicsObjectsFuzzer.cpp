// Reads arbitrary bytes as the stored form of a physics object: the first
// byte picks the physics manager, a rigidbody, a box, sphere or capsule
// collider, a physic material or a constant force; the rest is its stream. The object is
// awakened on a game object beside a ground box and a falling body, and one
// fixed step runs: nothing non-finite may reach the kit, nothing may crash.

#include <cstddef>
#include <cstdint>

#include "PhysicsFuzzSupport.h"
#include "Runtime/Dynamics/DynamicsClasses.h"
#include "Runtime/GameCode/DestroyObject.h"
#include "Runtime/BaseClasses/Transform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static PhysicsManager* manager = StartPhysicsForFuzzing();
    if (size < 1 || manager == nullptr || GetPhysicsSDK() == nullptr)
        return 0;
    const int kClasses[] = {PhysicsManager::kClassID,  Rigidbody::kClassID,      BoxCollider::kClassID,
                            SphereCollider::kClassID,  CapsuleCollider::kClassID, PhysicMaterial::kClassID,
                            ConstantForce::kClassID};
    const int classID = kClasses[data[0] % 7];

    GameObject* ground = NewGameObjectWithComponents("Ground", "Transform", "BoxCollider", nullptr);
    ground->QueryComponent<BoxCollider>()->SetSize(Vector3f(10, 1, 10));
    GameObject* faller = NewGameObjectWithComponents("Faller", "Transform", "Rigidbody", "SphereCollider", nullptr);
    faller->QueryComponent<Transform>()->SetPosition(Vector3f(0, 1, 0));
    GameObject* holder = nullptr;
    PhysicMaterial* material = nullptr;
    if (classID == PhysicsManager::kClassID)
    {
        ReadStoredObject(*manager, data + 1, size - 1);
        manager->Awake(kDefaultAwakeFromLoad);
    }
    else if (classID == PhysicMaterial::kClassID)
    {
        material = Object::Produce<PhysicMaterial>();
        material->Reset();
        ReadStoredObject(*material, data + 1, size - 1);
        material->Awake(kDidLoadFromDisk);
        faller->QueryComponent<SphereCollider>()->SetMaterial(material);
    }
    else
    {
        // Colliders alone (static) or under a body; a body with a box.
        holder = NewGameObjectWithComponents("Holder", "Transform", nullptr);
        holder->QueryComponent<Transform>()->SetPosition(Vector3f(0, 3, 0));
        if (classID != Rigidbody::kClassID && (data[0] / 7) % 2 == 1)
            AddComponentsByName(*holder, "Rigidbody", nullptr);
        Component* component = static_cast<Component*>(Object::CreateObjectOfClass(classID));
        component->Reset();
        ReadStoredObject(*component, data + 1, size - 1);
        holder->AttachComponent(*component);
        component->Awake(kDidLoadFromDisk);
        if (classID == ConstantForce::kClassID)
            static_cast<ConstantForce*>(component)->FixedUpdate();
        if (classID == Rigidbody::kClassID)
            AddComponentsByName(*holder, "BoxCollider", nullptr);
    }
    manager->FixedStep();
    if (holder != nullptr)
        DestroyObjectImmediate(holder);
    DestroyObjectImmediate(faller);
    DestroyObjectImmediate(ground);
    if (material != nullptr)
        DestroyObjectImmediate(material);
    // The next input starts from the stored defaults.
    manager->Reset();
    manager->Awake(kDefaultAwakeFromLoad);
    return 0;
}
