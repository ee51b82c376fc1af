/*
 * Builds small scenes in code and draws them through a real render manager, so that tests can read
 * back pixels. SetUp puts a time manager, a scene and a render manager into the global manager
 * table, the Make helpers add meshes, materials, renderers and cameras, and RenderFrame draws one
 * frame of the on-screen cameras. The helpers' recorded instance IDs, not pointers, drive the
 * clean-up, so a test may delete such an object itself. TearDown takes things apart in a fixed
 * order: scene objects, assets, managers, then the lighting fixture below.
 */
#pragma once
// Scenes built in code and drawn for real: the lighting fixture's device and
// render settings, a time manager, a scene and a render manager in their
// slots, cameras and mesh renderers of materials made from shader text.

#include <string>
#include <vector>

#include "LightingFixture.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Filters/FiltersClasses.h"
#include "Runtime/Filters/MeshFilter.h"
#include "Runtime/Filters/MeshRenderer.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

// The three manager pointers are valid only between SetUp and TearDown. A derived fixture that
// overrides either one must call this class's version: first in SetUp, last in TearDown.
class RenderSceneTest : public LightingTest
{
protected:
    void SetUp() override
    {
        LightingTest::SetUp();
        GlobalManagerTable& table = GetGlobalManagerTable();
        time = Object::Produce<TimeManager>();
        table.managers[kTimeManagerSlot] = time;
        scene = Object::Produce<Scene>();
        table.managers[kSceneSlot] = scene;
        renderManager = Object::Produce<RenderManager>();
        table.managers[kRenderManagerSlot] = renderManager;
        // The window covers the whole square drawing surface, so a camera on the screen has an
        // aspect of 1 and its pixels match the surface's.
        renderManager->SetWindowRect(Rectf(0, 0, float(m_SurfaceSize), float(m_SurfaceSize)));
    }

    void TearDown() override
    {
        // Game objects go first, while the scene and the render manager are still in their slots
        // and the meshes and materials they use still exist.
        for (int id : m_SceneObjects)
            DestroyGameObjectIfAlive(id);
        // Run after the objects are gone and before the scene is deleted, so that no queued update
        // outlives the scene.
        Renderer::ProcessPendingSceneUpdates();
        // An ID whose object is already gone is skipped. Assets go in the order they were made, so
        // a material is deleted before its own shader.
        for (int id : m_SceneAssets)
            if (Object* object = InstanceIDToObjectIfLoaded(id))
                DeleteObject(object);
        // The slots are emptied before the managers are deleted, so a lookup made during deletion
        // finds null and not a dying manager.
        GlobalManagerTable& table = GetGlobalManagerTable();
        table.managers[kSceneSlot] = nullptr;
        table.managers[kRenderManagerSlot] = nullptr;
        table.managers[kTimeManagerSlot] = nullptr;
        DeleteObject(scene);
        DeleteObject(renderManager);
        DeleteObject(time);
        Renderer::DestroyStaticBatchIdentityTransform();
        LightingTest::TearDown();
    }

    Material& MakeMaterial(const std::string& shaderText)
    {
        Material* material = Material::CreateWithString(shaderText, 0);
        // The shader made from the text is an object of its own, so it is recorded beside the
        // material for TearDown to delete both.
        m_SceneAssets.push_back(material->GetInstanceID());
        m_SceneAssets.push_back(material->GetShader()->GetInstanceID());
        return *material;
    }

    // A mesh of position and normal (and uv0 when asked) made in code.
    Mesh& MakeMesh(const std::vector<Vector3f>& positions, const std::vector<Vector3f>& normals,
                   const std::vector<int>& triangles, bool withUV = false)
    {
        Mesh* mesh = Object::Produce<Mesh>();
        m_SceneAssets.push_back(mesh->GetInstanceID());
        mesh->Reset();
        mesh->Awake(kInstantiateOrCreateFromCodeAwakeFromLoad);
        mesh->SetVertices(positions.data(), positions.size());
        // The normals are passed with their own count, so callers must give one for each position,
        // as MakeQuad and MakeCube do.
        mesh->SetNormals(normals.data(), normals.size());
        if (withUV)
        {
            // Each vertex gets the same coordinate, so a texture is sampled at its centre over the
            // whole mesh and gives one flat colour.
            std::vector<Vector2f> uv(positions.size(), Vector2f(0.5f, 0.5f));
            mesh->SetUV(uv.data(), uv.size());
        }
        mesh->SetTriangles(triangles.data(), triangles.size(), 0, false);
        // Computed once the vertices are in place. Without it the bounds would not describe the
        // mesh that cameras cull.
        mesh->RecalculateBounds();
        return *mesh;
    }

    // A unit quad in the xy plane facing -z (towards a camera looking along +z).
    Mesh& MakeQuad()
    {
        // The corners run up the left edge and down the right one, clockwise for a viewer on the
        // -z side. The two triangles share the diagonal from corner 0 to corner 2.
        return MakeMesh({{-0.5f, -0.5f, 0}, {-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {0.5f, -0.5f, 0}},
                        {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}}, {0, 1, 2, 0, 2, 3});
    }

    // A unit cube with a normal per face (24 vertices).
    Mesh& MakeCube()
    {
        std::vector<Vector3f> positions, normals;
        std::vector<int> triangles;
        const Vector3f axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        // Three axes with two signs give six faces. Each has four vertices of its own, as a shared
        // corner could hold only one normal: 24 vertices and 36 indices in all.
        for (int axis = 0; axis < 3; ++axis)
            for (float sign : {1.0f, -1.0f})
            {
                const Vector3f n = axes[axis] * sign;
                // u and v are the next two axes in turn, at half length. For +x they are y and z,
                // the centre is (0.5, 0, 0) and the first corner (0.5, -0.5, -0.5). They do not
                // change with the sign, so the opposite face would wind the other way and needs
                // its indices swapped below.
                const Vector3f u = axes[(axis + 1) % 3] * 0.5f, v = axes[(axis + 2) % 3] * 0.5f;
                // The first vertex of this face, taken before its corners are added: 0 for the
                // first face, 4 for the second, 20 for the last.
                const int base = int(positions.size());
                const Vector3f centre = n * 0.5f;
                for (const Vector3f& corner :
                     {centre - u - v, centre + u - v, centre + u + v, centre - u + v})
                {
                    positions.push_back(corner);
                    normals.push_back(n);
                }
                // Clockwise seen from outside.
                if (sign > 0)
                    triangles.insert(triangles.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
                else
                    triangles.insert(triangles.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
            }
        return MakeMesh(positions, normals, triangles);
    }

    MeshRenderer& MakeRenderer(const char* name, Mesh& mesh, Material& material, const Vector3f& position,
                               const Vector3f& eulerDegrees = Vector3f::zero,
                               const Vector3f& scale = Vector3f(1, 1, 1))
    {
        GameObject& go = MakeObject(name, position, eulerDegrees);
        m_SceneObjects.push_back(go.GetInstanceID());
        go.QueryComponent<Transform>()->SetLocalScale(scale);
        // The renderer first: the filter hands its mesh to the renderer beside it.
        MeshRenderer& renderer = *static_cast<MeshRenderer*>(
            ProduceAndAttachComponent(go, MeshRenderer::kClassID, nullptr, nullptr));
        static_cast<MeshFilter*>(ProduceAndAttachComponent(go, MeshFilter::kClassID, nullptr, nullptr))
            ->SetSharedMesh(PPtr<Mesh>(&mesh));
        // The slot must exist before a material can be put at index 0.
        renderer.SetMaterialCount(1);
        renderer.SetMaterial(PPtr<Material>(&material), 0);
        return renderer;
    }

    // A game object whose ellipsoid emitter emits nothing (its particles are
    // set by the test), drawn by a particle renderer of the mode.
    ParticleRenderer& MakeParticleRenderer(const char* name, Material& material, int mode,
                                           const Vector3f& position = Vector3f::zero)
    {
        GameObject& go = MakeObject(name, position);
        static_cast<ParticleEmitter*>(
            ProduceAndAttachComponent(go, EllipsoidParticleEmitter::kClassID, nullptr, nullptr))
            ->m_Emit = false;
        ParticleRenderer& renderer = *static_cast<ParticleRenderer*>(
            ProduceAndAttachComponent(go, ParticleRenderer::kClassID, nullptr, nullptr));
        renderer.m_StretchParticles = mode;
        renderer.SetMaterialCount(1);
        renderer.SetMaterial(PPtr<Material>(&material), 0);
        return renderer;
    }

    // Looking along +z from the position, solid-colour clear.
    Camera& MakeCamera(const Vector3f& position, const ColorRGBAf& background = ColorRGBAf(0, 0, 0, 1))
    {
        GameObject& go = MakeObject("Camera", position);
        m_SceneObjects.push_back(go.GetInstanceID());
        Camera& camera =
            *static_cast<Camera*>(ProduceAndAttachComponent(go, Camera::kClassID, nullptr, nullptr));
        // Pixels that no renderer covers read as the background colour, opaque black by default,
        // which gives tests a known value to compare with.
        camera.SetClearFlags(Camera::kClearSolidColor);
        camera.SetBackgroundColor(background);
        return camera;
    }

    // One frame of the render manager's cameras.
    void RenderFrame()
    {
        // Renderers made or changed since the last frame must reach the scene before the cameras
        // cull it. Cameras with a target texture are not drawn here; a test has to call
        // RenderOffscreenCameras for them.
        Renderer::ProcessPendingSceneUpdates();
        renderManager->RenderCameras();
    }

    TimeManager* time = nullptr;
    Scene* scene = nullptr;
    RenderManager* renderManager = nullptr;

private:
    std::vector<int> m_SceneObjects;
    std::vector<int> m_SceneAssets;
};
