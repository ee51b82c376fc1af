#pragma once
// The level's set of renderers that are in the scene, the culling query each
// camera asks of it, and the level's occlusion data. Renderers with an
// entry in the occlusion data sit in the static list; all others in the
// dynamic list.

#include <cstdint>
#include <memory>
#include <vector>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/PVSData.h"
#include "Runtime/Math/Intersection.h"
#include "Runtime/Serialize/SerializeMacros.h"

class Renderer;

// Receives each renderer that passes culling.
typedef void (*SceneCullCallback)(void* context, SceneNode& node, const Plane* planes, int parameter,
                                  bool isIntermediate);

class Scene : public LevelGameManager
{
    DECLARE_OBJECT_CLASS(Scene, LevelGameManager, 29)
    DECLARE_OBJECT_SERIALIZE()
public:
    Scene(BaseAllocator* allocator, ObjectCreationMode mode);
    ~Scene() override;

    // Decodes the occlusion data (when there is any) and relinks the
    // occlusion objects at the next cull.
    void Awake(AwakeFromLoadMode mode) override;

    void AddRenderer(BaseRenderer& renderer);
    void RemoveRenderer(SceneNode& node);
    void UpdateRendererBounds(SceneNode& node);
    void UpdateRendererLayer(SceneNode& node);

    // planes: six (left, right, bottom, top, near, far); the far plane is
    // moved to each renderer's layer distance and restored afterwards.
    void CullScene(const Vector3f& cameraPosition, SceneCullCallback callback, void* context, Plane* planes,
                   uint32_t cullingMask, const float layerCullDistances[32],
                   const std::vector<BaseRenderer*>* cameraIntermediateRenderers, bool useOcclusion,
                   int parameter);

    // Releases, with the became-invisible call, every slot whose frame
    // marker differs from the marker (low 16 bits).
    void ExpireInvisibleSlots(int frameMarker);
    void ReleaseAllSlots();
    // Destroys the renderers drawn for this frame only.
    void ClearIntermediateRenderers();
    std::vector<BaseRenderer*>& GetIntermediateRenderers() { return m_IntermediateRenderers; }

    const PVSData* GetPVSData() const { return m_PVSData.get(); }
    void SetPVSStream(const std::vector<uint8_t>& data, const std::vector<PPtr<Renderer>>& objects);
    size_t GetStaticNodeCount() const { return m_StaticNodes.Size(); }
    size_t GetDynamicNodeCount() const { return m_DynamicNodes.Size(); }

private:
    void WalkSlots(IntrusiveList& list, bool all, int frameMarker);
    // Layer, layer distance, frustum and, with a view cell, target volumes.
    bool PassesCull(SceneNode& node, int cell);
    void CullNodeList(IntrusiveList& list, int cell);
    void CullStaticWithPVS(int cell);
    void CullIntermediate(const std::vector<BaseRenderer*>& renderers, int cell);
    void RelinkPVSObjects();
    void CleanupPVS();

    std::vector<BaseRenderer*> m_IntermediateRenderers;
    std::vector<SceneNode*> m_PVSNodes;
    std::vector<PPtr<Renderer>> m_PVSObjectsArray;
    IntrusiveList m_DynamicNodes;
    IntrusiveList m_StaticNodes;
    std::vector<uint8_t> m_PVSStream;
    std::unique_ptr<PVSData> m_PVSData;
    bool m_RelinkPending;

    // The state of the cull in progress.
    struct CullState
    {
        SceneCullCallback callback;
        void* context;
        Plane* planes;
        uint32_t mask;
        const float* distances;
        int parameter;
    } m_Cull;
};

Scene* GetScenePtr();
Scene& GetScene();
// The player loop's entries: the current scene's slot expiry and the end of
// its frame-only renderers; nothing without a scene.
void ExpireSceneSlots(int frameMarker);

// The component that marks view and target volumes for the baking of the
// occlusion data; the player only loads and exposes its fields.
class OcclusionArea : public Component
{
    DECLARE_OBJECT_CLASS(OcclusionArea, Component, 192)
    DECLARE_OBJECT_SERIALIZE()
public:
    using Component::Component;
    void Reset() override;

    const Vector3f& GetSize() const { return m_Size; }
    void SetSize(const Vector3f& size) { m_Size = size; }
    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center) { m_Center = center; }

private:
    Vector3f m_Size = Vector3f(1.0f, 1.0f, 1.0f);
    Vector3f m_Center = Vector3f(0.0f, 0.0f, 0.0f);
    bool m_IsViewVolume = true;
    bool m_IsTargetVolume = true;
    int m_TargetResolution = 0;
};
