#pragma once
// What the kit reported during a fixed step, kept until the step delivers it.
#include <cstdint>
#include <vector>

#include "Runtime/Math/Vector3.h"

class Collider;
class Rigidbody;

struct TriggerEvent
{
    uint32_t status;  // 1 enter, 2 leave, 4 stay
    Collider* trigger;
    Collider* other;
};

struct ContactPointRecord
{
    Collider* collider0;
    Collider* collider1;
    Vector3f point;
    Vector3f normal;
};

// The argument of the collision messages (argument class 100004).
struct ContactRecord
{
    uint32_t events = 0;  // 2 start touch, 4 end touch, 8 touch
    bool flipped = false;  // set while delivered to the second body's side
    Rigidbody* body0 = nullptr;
    Rigidbody* body1 = nullptr;
    Collider* collider0 = nullptr;
    Collider* collider1 = nullptr;
    Vector3f normalForce;
    Vector3f frictionForce;
    Vector3f relativeVelocity;  // body 0's velocity minus body 1's
    std::vector<ContactPointRecord> points;
};
