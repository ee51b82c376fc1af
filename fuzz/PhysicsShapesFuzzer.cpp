// Reads arbitrary bytes as the stored form of a ray, mesh or wheel collider,
// a character controller or one of the five joints (the first byte picks
// which, and whether it sits under a body), or as a cooked kit-mesh stream.
// The object is awakened beside a body, a floor and a mesh collider, and one
// fixed step runs: nothing non-finite may reach the kit, nothing may crash.

#include <cstddef>
#include <cstdint>

#include "PhysicsFuzzSupport.h"
#include "Runtime/Dynamics/DynamicsClasses.h"
#include "Runtime/Dynamics/MemoryStream.h"
#include "Runtime/GameCode/DestroyObject.h"
#include "Runtime/BaseClasses/Transform.h"

namespace
{
Mesh* QuadMesh()
{
    Mesh* mesh = Object::Produce<Mesh>();
    const Vector3f v[] = {{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}};
    const int t[] = {0, 2, 1, 0, 3, 2};
    mesh->SetVertices(v, 4);
    mesh->SetTriangles(t, 6, 0, false);
    return mesh;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static PhysicsManager* manager = StartPhysicsForFuzzing();
    static Mesh* quad = QuadMesh();
    if (size < 1 || manager == nullptr || GetPhysicsSDK() == nullptr)
        return 0;
    const int kClasses[] = {RaycastCollider::kClassID, MeshCollider::kClassID, WheelCollider::kClassID,
                            CharacterController::kClassID, FixedJoint::kClassID, SpringJoint::kClassID,
                            HingeJoint::kClassID, CharacterJoint::kClassID, ConfigurableJoint::kClassID};
    const int kKinds = 11;
    const int kind = data[0] % kKinds;
    const bool underBody = (data[0] / kKinds) % 2 == 1;

    if (kind >= 9)
    {
        // A cooked stream straight to the SDK: checked, never trusted.
        std::vector<uint8_t> bytes(data + 1, data + size);
        MemoryStream stream(bytes.empty() ? nullptr : bytes.data(), uint32_t(bytes.size()));
        if (kind == 9)
        {
            if (nivex::physkit::TriangleMesh* mesh = GetPhysicsSDK()->createTriangleMesh(stream))
                GetPhysicsSDK()->releaseTriangleMesh(*mesh);
        }
        else if (nivex::physkit::ConvexMesh* mesh = GetPhysicsSDK()->createConvexMesh(stream))
            GetPhysicsSDK()->releaseConvexMesh(*mesh);
        return 0;
    }

    GameObject* floor = NewGameObjectWithComponents("Floor", "Transform", "MeshCollider", nullptr);
    floor->QueryComponent<MeshCollider>()->SetSharedMesh(quad);
    GameObject* faller = NewGameObjectWithComponents("Faller", "Transform", "Rigidbody", "BoxCollider", nullptr);
    faller->QueryComponent<Transform>()->SetPosition(Vector3f(0, 1, 0));
    GameObject* holder = NewGameObjectWithComponents("Holder", "Transform", nullptr);
    holder->QueryComponent<Transform>()->SetPosition(Vector3f(0, 3, 0));
    const int classID = kClasses[kind];
    bool joint = Object::IsClassDerivedFrom(classID, Joint::kClassID);
    if (underBody || joint || classID == WheelCollider::kClassID)
        AddComponentsByName(*holder, "Rigidbody", "SphereCollider", nullptr);
    Component* component = static_cast<Component*>(Object::CreateObjectOfClass(classID));
    component->Reset();
    ReadStoredObject(*component, data + 1, size - 1);
    holder->AttachComponent(*component);
    component->CheckConsistency();
    if (classID == MeshCollider::kClassID && (data[0] / (2 * kKinds)) % 2 == 0)
        static_cast<MeshCollider*>(component)->SetSharedMesh(quad);
    component->Awake(kDidLoadFromDisk);
    if (classID == CharacterController::kClassID)
    {
        auto* controller = static_cast<CharacterController*>(component);
        controller->Move(Vector3f(0.3f, -0.5f, 0.1f));
        controller->SimpleMove(Vector3f(1, 0, 1));
    }
    if (classID == WheelCollider::kClassID)
    {
        auto* wheel = static_cast<WheelCollider*>(component);
        wheel->SetMotorTorque(50);
        wheel->SetSteerAngle(20);
    }
    manager->FixedStep();
    manager->AfterBehaviourUpdate();
    DestroyObjectImmediate(holder);
    DestroyObjectImmediate(faller);
    DestroyObjectImmediate(floor);
    return 0;
}
