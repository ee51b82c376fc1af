#pragma once
// Shared set-up of the mesh tests: the engine registry with a recording
// stand-in for the mesh renderers that will hear a mesh's change messages,
// and meshes made for a test and destroyed after it.

#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/MeshFilter.h"
#include "Runtime/Utilities/BaseAllocator.h"
#include "Support/EngineClasses.h"
#include "Support/LogCapture.h"

// An object user of a mesh (class ID 2, Component): records the messages it
// receives and can leave the list while told.
class RecordingMeshUser : public Component
{
public:
    RecordingMeshUser(BaseAllocator* allocator, ObjectCreationMode mode) : Component(allocator, mode), node(this) {}

    void Use(Mesh& mesh) { mesh.GetObjectUsers().PushBack(node); }

    MeshUserNode node;
    std::vector<std::string> received;
    bool leaveWhenTold = false;

    static std::vector<std::string>& AllReceived()
    {
        static std::vector<std::string> all;
        return all;
    }

    static void Record(Object* receiver, int messageID, const MessageData&)
    {
        RecordingMeshUser* user = static_cast<RecordingMeshUser*>(receiver);
        const std::string name = GetMessageHandler().MessageIDToName(messageID);
        user->received.push_back(name);
        AllReceived().push_back(name);
        if (user->leaveWhenTold)
            user->node.RemoveFromList();
    }
};

// A transient renderer that records its two hooks; it drops the mesh when
// told the mesh goes away.
class RecordingIntermediateUser : public MeshIntermediateUser
{
public:
    RecordingIntermediateUser() : node(this) {}
    ~RecordingIntermediateUser() { node.RemoveFromList(); }

    void Use(Mesh& mesh) { mesh.GetIntermediateUsers().PushBack(node); }
    void OnMeshBoundsChanged() override { ++boundsChanged; }
    void OnMeshDestroyed() override
    {
        ++destroyed;
        node.RemoveFromList();
    }

    MeshIntermediateUserNode node;
    int boundsChanged = 0;
    int destroyed = 0;
};

inline void EnsureMeshTestEngine()
{
    static bool registered = false;
    EnsureEngineClassRegistry();
    if (registered)
        return;
    for (const MessageIdentifier* message : {&kDidModifyMesh, &kDidModifyBounds, &kDidDeleteMesh})
        GameObject::AddMessageCallback(Component::kClassID, *message, &RecordingMeshUser::Record, 0);
    // The mesh filter's hand-over to components added later.
    MeshFilter::InitializeClass();
    GameObject::BuildClassMessageTable();
    registered = true;
}

class MeshTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureMeshTestEngine();
        RecordingMeshUser::AllReceived().clear();
    }

    void TearDown() override
    {
        for (int id : m_Objects)
            if (Object* object = InstanceIDToObjectIfLoaded(id))
                DeleteObject(object);
    }

    Mesh* NewMesh()
    {
        Mesh* mesh = Object::Produce<Mesh>();
        m_Objects.push_back(mesh->GetInstanceID());
        return mesh;
    }

    RecordingMeshUser* NewUser(Mesh& mesh)
    {
        BaseAllocator* allocator = &GetNivexDefaultAllocator();
        RecordingMeshUser* user = new (allocator->Allocate(sizeof(RecordingMeshUser)))
            RecordingMeshUser(allocator, kCreateObjectDefault);
        Object::AssignNewInstanceID(user);
        m_Objects.push_back(user->GetInstanceID());
        user->Use(mesh);
        return user;
    }

    // n distinct vertices.
    static std::vector<Vector3f> Line(size_t n)
    {
        std::vector<Vector3f> v;
        for (size_t i = 0; i < n; ++i)
            v.push_back(Vector3f(float(i), float(i % 3), -float(i % 2)));
        return v;
    }

    // Indices of sub-mesh s as stored, widened.
    static std::vector<uint32_t> StoredIndices(const Mesh& mesh, int s)
    {
        const SubMesh& subMesh = mesh.GetSubMesh(s);
        std::vector<uint32_t> out;
        for (uint32_t i = 0; i < subMesh.indexCount; ++i)
        {
            if (mesh.Uses16BitIndices())
                out.push_back(static_cast<const uint16_t*>(mesh.GetSubMeshIndices(s))[i]);
            else
                out.push_back(static_cast<const uint32_t*>(mesh.GetSubMeshIndices(s))[i]);
        }
        return out;
    }

    std::vector<int> m_Objects;
};
