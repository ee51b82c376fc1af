/*
 * Holds one mesh reference and pushes it to the mesh renderer and mesh particle emitter on the
 * same game object. The push happens when the filter awakes, when a component is added, when a
 * mesh is set, and when an instantiated copy takes the place of the stored mesh.
 */
#include "Runtime/Filters/MeshFilter.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Filters/FiltersClasses.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfers.h"

IMPLEMENT_OBJECT_CLASS_WITH_CALLBACKS(MeshFilter, &MeshFilter::InitializeClass, &MeshFilter::CleanupClass)

namespace
{
void MeshFilterDidAddComponent(Object* receiver, int, const MessageData&)
{
    static_cast<MeshFilter*>(receiver)->AssignMeshToSiblings();
}
} // namespace

void MeshFilter::InitializeClass()
{
    GameObject::AddMessageCallback(kClassID, kDidAddComponent, &MeshFilterDidAddComponent,
                                   MessageIdentifier::kComponentParameter);
}

template <class TransferFunction>
void MeshFilter::Transfer(TransferFunction& transfer)
{
    TRANSFER_BASE_CLASS(transfer);
    transfer.Transfer(m_Mesh, "m_Mesh", kKeepReferenceOnRemap | kRecordedFieldFlag0x800);
}

IMPLEMENT_OBJECT_SERIALIZE(MeshFilter)

void MeshFilter::Awake(AwakeFromLoadMode mode)
{
    Super::Awake(mode);
    AssignMeshToSiblings();
}

void MeshFilter::SetSharedMesh(PPtr<Mesh> mesh)
{
    // Stored before the early return, so a filter without a game object still keeps the mesh for a
    // later hand-over.
    m_Mesh = mesh;
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    if (MeshRenderer* renderer = gameObject->QueryComponent<MeshRenderer>())
        renderer->SetSharedMesh(mesh);
    if (MeshParticleEmitter* emitter = gameObject->QueryComponent<MeshParticleEmitter>())
        emitter->SetMesh(mesh);
}

void MeshFilter::AssignMeshToSiblings()
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    MeshRenderer* renderer = gameObject->QueryComponent<MeshRenderer>();
    // The comparison spares siblings that already hold this mesh, as this runs again for each
    // component added.
    if (renderer != nullptr && renderer->GetMeshReference() != m_Mesh)
        renderer->SetSharedMesh(m_Mesh);
    MeshParticleEmitter* emitter = gameObject->QueryComponent<MeshParticleEmitter>();
    if (emitter != nullptr && emitter->GetMesh() != m_Mesh)
        emitter->SetMesh(m_Mesh);
}

Mesh* MeshFilter::GetInstantiatedMesh()
{
    Mesh* mesh = Mesh::GetInstantiatedMesh(m_Mesh.Dereference(), this);
    // No mesh counts as ID 0. The siblings are touched just when the call yields another mesh than
    // the stored one, so repeated calls returning the same copy change nothing.
    const int instanceID = mesh != nullptr ? mesh->GetInstanceID() : 0;
    if (instanceID != m_Mesh.GetInstanceID())
        SetSharedMesh(PPtr<Mesh>(mesh));
    return mesh;
}
