#pragma once
// The rendered scene fixture on a 128 x 128 surface with the built-in
// resources written by the project's generator (without the baked font):
// the GUI texture shader loads by name. GUI textures and cameras with GUI
// layers made in code; the dynamic buffer's last draw read back through the
// recording GL table.

#include <stdlib.h>

#include <string>
#include <vector>

#include "../RenderSceneFixture.h"
#include "Runtime/Camera/RenderLayers/GUILayer.h"
#include "Runtime/Camera/RenderLayers/GUIText.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/Filters/Misc/TextMeshGenerator2.h"
#include "Runtime/GfxDevice/opengles/GLESRecorder.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Utilities/File.h"
#include "tools/lib/DefaultResources.h"
#include "Support/PersistentObjects.h"
#include "tests/Support/TestWorkingDirectory.h"

// The vertices and indices of the last indexed draw from client memory.
struct RecordedGUIDraw
{
    std::vector<GUITextureVertex> vertices;
    std::vector<uint16_t> indices;
    int draws = 0;
};

inline RecordedGUIDraw ReadRecordedGUIDraw(const GLESRecorder& calls)
{
    RecordedGUIDraw out;
    const std::vector<GLESRecordedCall> draws = calls.CallsNamed("glDrawElements");
    const std::vector<GLESRecordedCall> pointers = calls.CallsNamed("glVertexPointer");
    out.draws = int(draws.size());
    if (draws.empty() || pointers.empty())
        return out;
    const GLESRecordedCall& draw = draws.back();
    const uint16_t* indices = reinterpret_cast<const uint16_t*>(uintptr_t(draw.args[3]));
    out.indices.assign(indices, indices + size_t(draw.args[1]));
    uint16_t highest = 0;
    for (uint16_t i : out.indices)
        highest = std::max(highest, i);
    const GUITextureVertex* vertices =
        reinterpret_cast<const GUITextureVertex*>(uintptr_t(pointers.back().args[3]));
    out.vertices.assign(vertices, vertices + highest + 1);
    return out;
}

class GUITest : public RenderSceneTest
{
protected:
    GUITest() { m_SurfaceSize = 128; }

    void SetUp() override
    {
        RenderSceneTest::SetUp();
        GUITexture::InitializeClass();
        const std::string folder = MakeScratchFolder("nivex-gui");
        ASSERT_FALSE(folder.empty());
        m_Folder = folder;
        m_Manager = new PathNamePersistentManager(2);
        GetBuiltinResourceManager().ResetForTests();
        ASSERT_TRUE(WriteDefaultResources(m_Folder));
        AddBuiltinResourcesPathRemap(*m_Manager, m_Folder);
        GetBuiltinResourceManager().RegisterBuiltinResources();
        renderManager->SetWindowRect(Rectf(0, 0, 128, 128));
    }

    void TearDown() override
    {
        for (int id : m_GUIObjects)
            DestroyGameObjectIfAlive(id);
        m_GUIObjects.clear();
        GUIElement::ApplyPendingChanges();
        GUITexture::CleanupClass();
        TextMeshGenerator2::ClearCache();
        GetBuiltinResourceManager().ResetForTests();
        DeleteLoadedPersistentObjects();
        delete m_Manager;
        DeleteFileOrFolderRecursive(m_Folder);
        RenderSceneTest::TearDown();
    }

    GameObject& MakeGUIObject(const char* name, const Vector3f& position, int layer = 0)
    {
        GameObject* go = NewActiveGameObject(name);
        m_GUIObjects.push_back(go->GetInstanceID());
        go->SetLayer(layer);
        Transform* transform = static_cast<Transform*>(ProduceAndAttachComponent(*go, Transform::kClassID, nullptr, nullptr));
        transform->SetPosition(position);
        return *go;
    }
    template <class T>
    T& Add(GameObject& go)
    {
        Component* c = ProduceAndAttachComponent(go, T::kClassID, nullptr, nullptr);
        return *static_cast<T*>(c != nullptr ? c : go.QueryComponent<T>());
    }
    // A texture element at viewport position with a pixel inset, scale 0.
    GUITexture& MakeElement(const char* name, const Vector3f& position, const Rectf& inset, Texture* texture,
                            int layer = 0)
    {
        GameObject& go = MakeGUIObject(name, position, layer);
        go.QueryComponent<Transform>()->SetLocalScale(Vector3f(0, 0, 0));
        GUITexture& element = Add<GUITexture>(go);
        element.SetPixelInset(inset);
        element.SetTexture(texture);
        return element;
    }
    // A camera over the whole surface clearing to black, with a GUI layer.
    Camera& MakeGUICamera()
    {
        Camera& camera = MakeCamera(Vector3f(0, 0, -10));
        Add<GUILayer>(camera.GetGameObject());
        return camera;
    }
    // A texture of 2 x 2 texels, rows given top first.
    Texture2D* MakeQuadTexture(const ColorRGBA32 (&topRow)[2], const ColorRGBA32 (&bottomRow)[2])
    {
        Texture2D* texture = MakeSolidTexture(2, 2, ColorRGBA32());
        ColorRGBA32* texels = reinterpret_cast<ColorRGBA32*>(texture->GetRawImageData());
        texels[0] = bottomRow[0];
        texels[1] = bottomRow[1];
        texels[2] = topRow[0];
        texels[3] = topRow[1];
        texture->GetSettings().m_FilterMode = 0;
        texture->UpdateImageData();
        texture->ApplySettings();
        return texture;
    }
    // Projection over y-down pixels of the surface, as the GUI draws.
    void LoadGUIMatrices()
    {
        Matrix4x4f projection;
        projection.MakeOrtho(0, 128, 128, 0, -1, 100);
        device->SetProjectionMatrix(projection);
        device->SetViewMatrix(Matrix4x4f::identity);
        device->SetWorldMatrix(Matrix4x4f::identity);
        device->SetViewport(0, 0, 128, 128);
    }

    PathNamePersistentManager* m_Manager = nullptr;
    std::string m_Folder;
    std::vector<int> m_GUIObjects;
};
