#pragma once
// The result of a scene query, shared with managed code field by field.
#include <cstdint>

#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"

class Collider;

struct RaycastHit
{
    Vector3f point;
    Vector3f normal;
    uint32_t faceID = 0;
    float distance = 0;
    Vector2f barycentric;
    Collider* collider = nullptr;
};
