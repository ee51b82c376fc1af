#include "Runtime/Dynamics/DynamicsClasses.h"

#include "Runtime/Utilities/BaseAllocator.h"

IMPLEMENT_ABSTRACT_OBJECT_CLASS(Joint)
IMPLEMENT_OBJECT_CLASS(HingeJoint)
IMPLEMENT_OBJECT_CLASS(FixedJoint)
IMPLEMENT_OBJECT_CLASS(CharacterController)
IMPLEMENT_OBJECT_CLASS(CharacterJoint)
IMPLEMENT_OBJECT_CLASS(SpringJoint)
IMPLEMENT_OBJECT_CLASS(WheelCollider)
IMPLEMENT_OBJECT_CLASS(ConfigurableJoint)

void RegisterDynamicsClasses()
{
    Rigidbody::RegisterClassStub();
    PhysicsManager::RegisterClassStub();
    Collider::RegisterClassStub();
    Joint::RegisterClassStub();
    HingeJoint::RegisterClassStub();
    MeshCollider::RegisterClassStub();
    BoxCollider::RegisterClassStub();
    ConstantForce::RegisterClassStub();
    PhysicMaterial::RegisterClassStub();
    SphereCollider::RegisterClassStub();
    CapsuleCollider::RegisterClassStub();
    FixedJoint::RegisterClassStub();
    RaycastCollider::RegisterClassStub();
    CharacterController::RegisterClassStub();
    CharacterJoint::RegisterClassStub();
    SpringJoint::RegisterClassStub();
    WheelCollider::RegisterClassStub();
    ConfigurableJoint::RegisterClassStub();
}
