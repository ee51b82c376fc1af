#pragma once
// Ready-to-render game objects of five simple shapes, built from the engine's
// built-in resources: a mesh, a matching collider and the default material.

class GameObject;
class Mesh;

enum PrimitiveType
{
    kPrimitiveSphere = 0,
    kPrimitiveCapsule = 1,
    kPrimitiveCylinder = 2,
    kPrimitiveCube = 3,
    kPrimitivePlane = 4,
};

// An active game object with a Transform, a MeshFilter, the kind's collider
// and a MeshRenderer, in that order; null for an unknown kind. Without the
// built-in resources the object is still made, with empty mesh and material.
GameObject* CreatePrimitive(int kind);

// The built-in mesh of that file name; null when there is none.
Mesh* GetBuiltinPrimitiveMesh(const char* name);
