#pragma once
// The bounds of a game object: its renderer's box while the renderer is in
// the scene, else its mesh filter's mesh box, else none.

#include "Runtime/Math/AABB.h"

class GameObject;

// False, with the zero box, when neither source exists.
bool GetLocalAABBOfGameObject(GameObject& gameObject, AABB& box);
bool GetWorldAABBOfGameObject(GameObject& gameObject, AABB& box);
AABB GetWorldAABBOfGameObject(GameObject& gameObject);
