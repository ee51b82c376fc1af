/*
 * Registers the physics component and manager classes with the object system through one call.
 */
#include "Runtime/Dynamics/DynamicsClasses.h"

#include "Runtime/Utilities/BaseAllocator.h"


// Collider and Joint come before the collider and joint classes derived from them. A new dynamics
// class needs its own line here to be registered.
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
