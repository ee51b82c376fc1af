#pragma once
// The classes of the physics integration, registered with their class IDs and places in
// the class tree so that files and inheritance tests know them. Each grows
// its fields and behaviour in a file of its own as its area is built.

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Dynamics/CharacterController.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/ConstantForce.h"
#include "Runtime/Dynamics/D6Joints.h"
#include "Runtime/Dynamics/Joint.h"
#include "Runtime/Dynamics/MeshCollider.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PrimitiveColliders.h"
#include "Runtime/Dynamics/RaycastCollider.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/WheelCollider.h"

void RegisterDynamicsClasses();
