#pragma once
// The managed records of physics messages: the Collision of a collision
// message (describing the other side) and the ControllerColliderHit of a
// controller's move.
#include "Runtime/Dynamics/ContactRecord.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Mono/MonoTypes.h"

class CharacterController;
class Collider;

MonoObject* ConvertContactRecordToCollision(const ContactRecord& record);
// Installs the conversion into the script message dispatch.
void InstallCollisionConversion();

// One shape a controller's move touched.
struct ControllerHitRecord
{
    Collider* collider = nullptr;
    Vector3f point;
    Vector3f normal;
    Vector3f moveDirection;
    float moveLength = 0;
};
// A new managed hit filled through the runtime's field offsets (checked once:
// controller 16, collider 24, point 32, normal 44, direction 56, length 68,
// push 72 on x86-64); null without the runtime or with another layout.
MonoObject* CreateControllerColliderHit(CharacterController& controller, const ControllerHitRecord& record);
