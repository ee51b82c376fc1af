#pragma once
// The headless device with a level's render settings in their slot, lights
// and other game objects made in code, and the level's halo manager; all of
// it undone after each test.

#include <vector>

#include "CameraFixture.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/SceneTestSupport.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/CameraClasses.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/Math/Quaternion.h"
#include "Support/ShaderDevice.h"

class LightingTest : public ShaderDeviceTest
{
public:
    // Building the class message table consumes what was registered, so every
    // build registers again all that this program's suites rely on: the
    // rendering classes' handlers and the render-message recorder of the
    // culling tests.
    static void RegisterRenderingMessages()
    {
        Light::InitializeClass();
        RenderSettings::InitializeClass();
        Renderer::InitializeClass();
        MeshRenderer::InitializeClass();
        Camera::InitializeClass();
        MeshFilter::InitializeClass();
        TrailRenderer::InitializeClass();
        Halo::InitializeClass();
        LensFlare::InitializeClass();
        Tree::InitializeClass();
        for (const MessageIdentifier* m :
             {&kBecameVisible, &kBecameInvisible, &kOnWillRenderObject, &kPreCull, &kPreRender, &kPostRender})
            GameObject::AddMessageCallback(Component::kClassID, *m, &RecordRenderMessage, 0);
        GameObject::BuildClassMessageTable();
    }

protected:
    void SetUp() override
    {
        ShaderDeviceTest::SetUp();
        EnsureSceneEngine();
        RegisterRenderingMessages();
        settings = Object::Produce<RenderSettings>();
        settings->Reset();
        GetGlobalManagerTable().managers[kRenderSettingsSlot] = settings;
        settings->Awake(kDefaultAwakeFromLoad);
        halos = Object::Produce<HaloManager>();
        GetGlobalManagerTable().managers[kHaloManagerSlot] = halos;
    }

    void TearDown() override
    {
        for (int id : m_Objects)
            DestroyGameObjectIfAlive(id);
        for (Mesh* mesh : m_Meshes)
            DeleteObject(mesh);
        GetGlobalManagerTable().managers[kHaloManagerSlot] = nullptr;
        DeleteObject(halos);
        GetGlobalManagerTable().managers[kRenderSettingsSlot] = nullptr;
        DeleteObject(settings);
        ShaderDeviceTest::TearDown();
    }

    GameObject& MakeObject(const char* name, const Vector3f& position,
                           const Vector3f& eulerDegrees = Vector3f::zero)
    {
        GameObject* go = NewActiveGameObject(name);
        m_Objects.push_back(go->GetInstanceID());
        Transform* t =
            static_cast<Transform*>(ProduceAndAttachComponent(*go, Transform::kClassID, nullptr, nullptr));
        if (t == nullptr)
            t = go->QueryComponent<Transform>();
        t->SetPosition(position);
        t->SetLocalEulerAngles(eulerDegrees);
        return *go;
    }

    Light& MakeLight(int type, const Vector3f& position, const Vector3f& eulerDegrees = Vector3f::zero,
                     const char* name = "Light")
    {
        GameObject& go = MakeObject(name, position, eulerDegrees);
        Light& light = *static_cast<Light*>(ProduceAndAttachComponent(go, Light::kClassID, nullptr, nullptr));
        light.SetType(type);
        return light;
    }

    // A quad over the whole clip space at depth z, facing +z (normal (0, 0, 1)),
    // wound clockwise as the engine's front faces are.
    Mesh& MakeQuadMesh(float z)
    {
        Mesh* mesh = Object::Produce<Mesh>();
        m_Meshes.push_back(mesh);
        mesh->Reset();
        mesh->Awake(kInstantiateOrCreateFromCodeAwakeFromLoad);
        const Vector3f positions[] = {{-1, -1, z}, {-1, 1, z}, {1, 1, z}, {1, -1, z}};
        const Vector3f normals[] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
        mesh->SetVertices(positions, 4);
        mesh->SetNormals(normals, 4);
        const int triangles[] = {0, 1, 2, 0, 2, 3};
        mesh->SetTriangles(triangles, 6, 0, false);
        return *mesh;
    }
    // Position and normal, no texture stage.
    void DrawLitMesh(Mesh& mesh)
    {
        for (int unit = 0; unit < 2; ++unit)
            device->DisableTextureUnit(unit);
        ChannelAssigns channels;
        channels.Bind(kShaderChannelVertex, kVertexCompVertex);
        channels.Bind(kShaderChannelNormal, kVertexCompNormal);
        mesh.DrawSubMesh(channels, (1u << kShaderChannelVertex) | (1u << kShaderChannelNormal), 0);
    }

    static Transform& TransformOf(Component& c) { return *c.GetGameObject().QueryComponent<Transform>(); }

    RenderSettings* settings = nullptr;
    // The level's halo manager; not awake, so it joins no render manager.
    HaloManager* halos = nullptr;

    // The record of a handle, or null.
    const HaloRecord* HaloOf(int handle) const
    {
        for (const HaloRecord& record : halos->GetHalos())
            if (record.handle == handle)
                return &record;
        return nullptr;
    }

private:
    std::vector<int> m_Objects;
    std::vector<Mesh*> m_Meshes;
};
