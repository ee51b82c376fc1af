#pragma once
// The classes of the physics integration, registered with their class IDs and places in
// the class tree so that files and inheritance tests know them. Each grows
// its fields and behaviour in a file of its own as its area is built.

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/ConstantForce.h"
#include "Runtime/Dynamics/MeshCollider.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PrimitiveColliders.h"
#include "Runtime/Dynamics/RaycastCollider.h"
#include "Runtime/Dynamics/Rigidbody.h"

class Joint : public Component
{
    DECLARE_OBJECT_CLASS(Joint, Component, 57)
public:
    using Component::Component;
};

class HingeJoint : public Joint
{
    DECLARE_OBJECT_CLASS(HingeJoint, Joint, 59)
public:
    using Joint::Joint;
};

class FixedJoint : public Joint
{
    DECLARE_OBJECT_CLASS(FixedJoint, Joint, 138)
public:
    using Joint::Joint;
};

class CharacterController : public Collider
{
    DECLARE_OBJECT_CLASS(CharacterController, Collider, 143)
public:
    using Collider::Collider;
};

class CharacterJoint : public Joint
{
    DECLARE_OBJECT_CLASS(CharacterJoint, Joint, 144)
public:
    using Joint::Joint;
};

class SpringJoint : public Joint
{
    DECLARE_OBJECT_CLASS(SpringJoint, Joint, 145)
public:
    using Joint::Joint;
};

class WheelCollider : public Collider
{
    DECLARE_OBJECT_CLASS(WheelCollider, Collider, 146)
public:
    using Collider::Collider;
};

class ConfigurableJoint : public Joint
{
    DECLARE_OBJECT_CLASS(ConfigurableJoint, Joint, 153)
public:
    using Joint::Joint;
};

void RegisterDynamicsClasses();
