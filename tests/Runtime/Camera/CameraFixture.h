#pragma once
// A scene, a render manager and a time manager in their slots; game objects
// with cube mesh renderers and cameras made in code; a recorder component
// that logs the renderer and camera messages its game object receives.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Culler.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Filters/FiltersClasses.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/BaseClasses/SceneTestSupport.h"
#include "Support/ObjectStreams.h"

// Logs "<game object> <message>" (class ID of Component: handlers for class
// 2 reach it); wantsWillRender makes the game object ask for
// "OnWillRenderObject".
class RenderMessageRecorder : public Component
{
public:
    using Component::Component;
    uint32_t MessageInterestMask() override { return wantsWillRender ? 16u : 0u; }

    std::vector<std::string>* log = nullptr;
    bool wantsWillRender = false;
    std::function<void(const std::string&)> onMessage;
};

// Logs "<game object> <message>" for the recorders.
inline void RecordRenderMessage(Object* receiver, int messageID, const MessageData&)
{
    RenderMessageRecorder* recorder = dynamic_cast<RenderMessageRecorder*>(receiver);
    if (recorder == nullptr || recorder->log == nullptr)
        return;
    const std::string name = GetMessageHandler().MessageIDToName(messageID);
    recorder->log->push_back(std::string(recorder->GetGameObject().GetName()) + " " + name);
    if (recorder->onMessage)
        recorder->onMessage(name);
}

// The engine registry with the renderer, camera and mesh-filter message
// handlers, and the recorders registered for the renderer and camera messages.
inline void EnsureRendererClasses()
{
    EnsureSceneEngine();
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    Renderer::InitializeClass();
    MeshRenderer::InitializeClass();
    Camera::InitializeClass();
    MeshFilter::InitializeClass();
    for (const MessageIdentifier* m : {&kBecameVisible, &kBecameInvisible, &kOnWillRenderObject, &kPreCull})
        GameObject::AddMessageCallback(Component::kClassID, *m, &RecordRenderMessage, 0);
    GameObject::BuildClassMessageTable();
}

// A unit cube (half size 0.5) of one sub-mesh, its faces wound clockwise
// seen from outside.
inline Mesh* NewCubeMesh()
{
    Mesh* mesh = Object::Produce<Mesh>();
    mesh->Reset();
    mesh->Awake(kInstantiateOrCreateFromCodeAwakeFromLoad);
    std::vector<Vector3f> v;
    for (int i = 0; i < 8; ++i)
        v.push_back(Vector3f(i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f));
    mesh->SetVertices(v.data(), v.size());
    const int faces[] = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                         2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
    mesh->SetTriangles(faces, 36, 0, false);
    mesh->RecalculateBounds();
    return mesh;
}

class CameraTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureRendererClasses();
        GlobalManagerTable& table = GetGlobalManagerTable();
        m_Time = Object::Produce<TimeManager>();
        table.managers[kTimeManagerSlot] = m_Time;
        m_Scene = Object::Produce<Scene>();
        table.managers[kSceneSlot] = m_Scene;
        m_RenderManager = Object::Produce<RenderManager>();
        table.managers[kRenderManagerSlot] = m_RenderManager;
        m_RenderManager->SetWindowRect(Rectf(0, 0, 480, 320));
        m_Cube = MakeCubeMesh();
    }

    void TearDown() override
    {
        for (int id : m_Objects)
            DestroyGameObjectIfAlive(id);
        Renderer::ProcessPendingSceneUpdates();
        GlobalManagerTable& table = GetGlobalManagerTable();
        table.managers[kSceneSlot] = nullptr;
        table.managers[kRenderManagerSlot] = nullptr;
        table.managers[kTimeManagerSlot] = nullptr;
        DeleteObject(m_Scene);
        DeleteObject(m_RenderManager);
        DeleteObject(m_Time);
        for (int id : m_Assets)
            if (Object* o = InstanceIDToObjectIfLoaded(id))
                DestroyObjectImmediate(o);
        Renderer::DestroyStaticBatchIdentityTransform();
    }

    Mesh* MakeCubeMesh()
    {
        Mesh* mesh = NewCubeMesh();
        m_Assets.push_back(mesh->GetInstanceID());
        return mesh;
    }

    GameObject& MakeObject(const char* name, const Vector3f& position, int layer = 0)
    {
        GameObject* go = NewActiveGameObject(name);
        m_Objects.push_back(go->GetInstanceID());
        go->SetLayer(layer);
        AddComponent<Transform>(*go).SetPosition(position);
        return *go;
    }
    template <class T> T& AddComponent(GameObject& go)
    {
        Component* c = ProduceAndAttachComponent(go, T::kClassID, nullptr, nullptr);
        if (c == nullptr)
            c = go.QueryComponent<T>();
        return *static_cast<T*>(c);
    }
    // A cube renderer, in the scene after the next pending update.
    MeshRenderer& MakeRenderer(const char* name, const Vector3f& position, int layer = 0, Mesh* mesh = nullptr)
    {
        GameObject& go = MakeObject(name, position, layer);
        AddComponent<MeshFilter>(go).SetSharedMesh(PPtr<Mesh>(mesh != nullptr ? mesh : m_Cube));
        return AddComponent<MeshRenderer>(go);
    }
    Camera& MakeCamera(const char* name, const Vector3f& position, float depth = 0)
    {
        GameObject& go = MakeObject(name, position);
        Camera& camera = AddComponent<Camera>(go);
        camera.SetDepth(depth);
        return camera;
    }
    RenderMessageRecorder& Recorder(GameObject& go, bool wantsWillRender = false)
    {
        RenderMessageRecorder* r = NewTestObject<RenderMessageRecorder>();
        r->log = &m_Log;
        r->wantsWillRender = wantsWillRender;
        go.AttachComponent(*r);
        go.RefreshSupportedMessages();
        return *r;
    }
    // A stored component read into an attached one: the stream's game-object
    // reference is the writer's, so the reader's own goes back afterwards.
    // check runs before that, while both name the same game object.
    static bool ReadAttached(Component& component, const std::vector<uint8_t>& bytes,
                             const std::function<void()>& check = nullptr)
    {
        GameObject* own = component.GetGameObjectPtr();
        const bool read = ReadObject(component, bytes);
        if (check)
            check();
        component.SetGameObjectInternal(own);
        return read;
    }
    size_t CountLog(const std::string& line) const { return size_t(std::count(m_Log.begin(), m_Log.end(), line)); }
    static bool Contains(const VisibleSlotList& list, BaseRenderer& renderer)
    {
        for (SceneSlot* slot : list)
            if (slot->node->renderer == &renderer)
                return true;
        return false;
    }
    void NextFrame()
    {
        m_Scene->ExpireInvisibleSlots(m_Time->GetCacheFrameCounter() & 0xFFFF);
        m_Time->IncrementCacheFrameCounter();
    }

    TimeManager* m_Time = nullptr;
    Scene* m_Scene = nullptr;
    RenderManager* m_RenderManager = nullptr;
    Mesh* m_Cube = nullptr;
    std::vector<int> m_Objects;
    std::vector<int> m_Assets;
    std::vector<std::string> m_Log;
};
