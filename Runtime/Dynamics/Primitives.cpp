#include "Runtime/Dynamics/Primitives.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/DynamicsClasses.h"
#include "Runtime/Filters/FiltersClasses.h"
#include "Runtime/GameCode/DestroyObject.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Shaders/ShadersClasses.h"

namespace
{
struct PrimitiveDescription
{
    const char* name;
    const char* colliderClass;
    const char* meshName;
};

// By kind. A cylinder gets a capsule collider: there is no cylinder-shaped one.
const PrimitiveDescription kPrimitives[] = {
    {"Sphere", "SphereCollider", "New-Sphere.fbx"},
    {"Capsule", "CapsuleCollider", "New-Capsule.fbx"},
    {"Cylinder", "CapsuleCollider", "New-Cylinder.fbx"},
    {"Cube", "BoxCollider", "Cube.fbx"},
    {"Plane", "MeshCollider", "New-Plane.fbx"},
};

const char* const kDefaultMaterialName = "Default-Diffuse.mat";
} // namespace

Mesh* GetBuiltinPrimitiveMesh(const char* name)
{
    return ResourceManager::GetBuiltinResource<Mesh>(name);
}

GameObject* CreatePrimitive(int kind)
{
    if (kind < 0 || kind >= int(sizeof(kPrimitives) / sizeof(kPrimitives[0])))
        return nullptr;
    const PrimitiveDescription& primitive = kPrimitives[kind];

    // MeshFilter requires a Transform, which therefore comes first.
    GameObject* gameObject =
        NewGameObjectWithComponents(primitive.name, "MeshFilter", primitive.colliderClass, "MeshRenderer", nullptr);
    if (gameObject == nullptr)
        return nullptr;

    if (MeshFilter* filter = gameObject->QueryComponent<MeshFilter>())
        filter->SetSharedMesh(PPtr<Mesh>(GetBuiltinPrimitiveMesh(primitive.meshName)));

    // Reset again now that the mesh is there, so the collider fits itself to it.
    if (Collider* collider = gameObject->QueryComponent<Collider>())
        ResetAndAwakeObject(*collider);

    if (Renderer* renderer = gameObject->QueryComponent<Renderer>())
        renderer->SetMaterial(PPtr<Material>(ResourceManager::GetBuiltinResource<Material>(kDefaultMaterialName)), 0);

    return gameObject;
}
