#pragma once
// The component that names a game object's mesh and hands it to the mesh
// renderer and mesh particle emitter beside it.

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Serialize/SerializeMacros.h"

class MeshFilter : public Component
{
    DECLARE_OBJECT_CLASS(MeshFilter, Component, 33)
    DECLARE_OBJECT_SERIALIZE()
public:
    using Component::Component;

    // Registers the hand-over to components added later ("OnDidAddComponent").
    static void InitializeClass();
    static void CleanupClass() {}

    // After the component part: the siblings get the filter's mesh.
    void Awake(AwakeFromLoadMode mode) override;

    // The stored reference, not resolved.
    PPtr<Mesh> GetSharedMesh() const { return m_Mesh; }
    // Stores the reference and hands it to the mesh renderer and the mesh
    // particle emitter of the game object, changed or not.
    void SetSharedMesh(PPtr<Mesh> mesh);
    // Hands the mesh to the renderer and the emitter whose reference differs.
    void AssignMeshToSiblings();
    // The filter's own copy of its mesh (made on first use, an empty mesh
    // named after the game object without one), handed to the siblings.
    Mesh* GetInstantiatedMesh();

private:
    PPtr<Mesh> m_Mesh;
};
