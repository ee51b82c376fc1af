/*
 * Finds a box for a game object by trying two sources in order: a renderer that should be in the
 * scene, then the shared mesh of a mesh filter. The local and world queries share the two lookup
 * helpers and write the zero box when both fail, so the output is set on either result.
 */
#include "Runtime/Camera/GameObjectBounds.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/MeshFilter.h"
#include "Runtime/BaseClasses/Transform.h"

namespace
{
Renderer* RendererInScene(GameObject& gameObject)
{
    Renderer* renderer = gameObject.QueryComponent<Renderer>();
    return renderer != nullptr && renderer->ShouldBeInScene() ? renderer : nullptr;
}

Mesh* FilterMesh(GameObject& gameObject)
{
    MeshFilter* filter = gameObject.QueryComponent<MeshFilter>();
    return filter != nullptr ? filter->GetSharedMesh().Dereference() : nullptr;
}
} // namespace

bool GetLocalAABBOfGameObject(GameObject& gameObject, AABB& box)
{
    if (Renderer* renderer = RendererInScene(gameObject))
    {
        renderer->GetLocalAABB(box);
        return true;
    }
    if (Mesh* mesh = FilterMesh(gameObject))
    {
        box = mesh->GetBounds();
        return true;
    }
    box = AABB::zero;
    return false;
}

bool GetWorldAABBOfGameObject(GameObject& gameObject, AABB& box)
{
    if (Renderer* renderer = RendererInScene(gameObject))
    {
        renderer->GetWorldAABB(box);
        return true;
    }
    // A renderer supplies its world box itself, but a mesh knows only local bounds, so this path
    // also needs a transform; without one the result is false even though the local query would
    // succeed.
    Mesh* mesh = FilterMesh(gameObject);
    Transform* transform = gameObject.QueryComponent<Transform>();
    if (mesh != nullptr && transform != nullptr)
    {
        TransformAABBByMatrix(mesh->GetBounds(), transform->GetLocalToWorldMatrix(), box);
        return true;
    }
    box = AABB::zero;
    return false;
}

AABB GetWorldAABBOfGameObject(GameObject& gameObject)
{
    AABB box;
    GetWorldAABBOfGameObject(gameObject, box);
    return box;
}
