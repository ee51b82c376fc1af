#pragma once
// What culling and the render loop see of anything that draws: its entry in
// the scene (world box, layer, visibility record), its lightmap and shadow
// settings, and the operations that draw one material's subset and report
// matrices, bounds, layer and materials.

#include <cstdint>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/IntrusiveList.h"

class BaseRenderer;
class ChannelAssigns;
class Material;
struct SceneNode;
struct SceneSlot;

// A list node that knows the record it belongs to.
template <class T> struct OwnedListNode : public IntrusiveListNode
{
    explicit OwnedListNode(T* owner_) : owner(owner_) {}
    T* owner;
};

// The renderer's entry in the scene: linked in one of the scene's two lists
// exactly while the renderer is in the scene.
struct SceneNode
{
    explicit SceneNode(BaseRenderer* renderer_) : worldAABB(AABB::zero), slot(nullptr), renderer(renderer_), layer(0), listNode(this), pvsIndex(-1) {}

    AABB worldAABB;
    // Non-null exactly while the renderer counts as visible.
    SceneSlot* slot;
    BaseRenderer* renderer;
    int32_t layer;
    OwnedListNode<SceneNode> listNode;
    // Index in the scene's occlusion object array; -1 for none.
    int32_t pvsIndex;

    bool IsLinked() const { return listNode.IsInList(); }
};

// Flags of a slot.
enum SceneSlotFlags
{
    // Released because the renderer leaves the scene: no became-invisible call.
    kSceneSlotLeavingScene = 2,
    // Matrices, and draw bounds, must be refreshed before the next use.
    kSceneSlotRefreshMatrix = 4,
    kSceneSlotRefreshBounds = 8,
};

// Per visible renderer: made by culling when the renderer is first seen,
// released when no camera saw it in a frame.
struct SceneSlot
{
    Matrix4x4f worldMatrix;
    // 1 / the uniform scale of the render transform.
    float inverseScale;
    // The local box in the space of worldMatrix.
    AABB drawBounds;
    SceneNode* node;
    uint16_t flags;
    // Low 16 bits of the frame of the last cull that found the renderer.
    uint16_t frameMarker;
    // 1 when a component of the game object handles "OnWillRenderObject".
    uint16_t willRender;
    // Scale kind of the render transform (1, 2, 4, 8 as bits).
    uint16_t transformType;
};

enum RendererType
{
    kRendererMesh = 1,
    kRendererSkinnedMesh = 2,
    kRendererParticle = 4,
    kRendererTrail = 5,
    kRendererLine = 6,
    kRendererIntermediate = 7,
};

class BaseRenderer
{
public:
    enum
    {
        kNoLightmap = 255,
        // Stored indices from here up are no real lightmaps.
        kFirstSpecialLightmapIndex = 254,
    };

    explicit BaseRenderer(RendererType type);
    // Unlinks the scene node from its list.
    virtual ~BaseRenderer();
    BaseRenderer(const BaseRenderer&) = delete;
    BaseRenderer& operator=(const BaseRenderer&) = delete;

    // Draws one subset with the given channel assignment; the caller set the world matrix.
    virtual void Render(int subsetIndex, const ChannelAssigns& channels) = 0;
    // True when a property block was applied to that material's draw.
    virtual bool ApplyCustomProperties(int /*materialIndex*/) { return false; }
    virtual void GetWorldPositionAndRotation(Vector3f& position, Quaternionf& rotation) = 0;
    // The slot's world matrix, and the world-to-object rotation-translation matrix.
    virtual void GetScaleAndTRMatrices(Matrix4x4f& worldMatrix, Matrix4x4f& inverseTR) = 0;
    // Only for renderers that have a slot.
    virtual void GetWorldMatrix(Matrix4x4f& matrix);
    virtual void GetWorldAABB(AABB& aabb) = 0;
    virtual void GetLocalAABB(AABB& aabb) = 0;
    // Fills the slot: the will-render flag always, matrices for flag 4,
    // draw bounds for flag 8.
    virtual void GetRenderInfo(SceneSlot& slot, int flags) = 0;
    virtual void BecameVisible() {}
    virtual void BecameInvisible() {}
    virtual int GetLayer() = 0;
    virtual int GetMaterialCount() = 0;
    // index must be below the material count.
    virtual PPtr<Material> GetMaterial(int index) = 0;
    virtual int GetSubsetIndex(int materialIndex) { return materialIndex; }
    virtual int GetStaticBatchIndex() { return 0; }
    // Renderers that are no components carry their own layer mask.
    virtual uint32_t GetLayerMask() { return 0; }

    bool IsVisible() const { return m_SceneNode.slot != nullptr; }
    // The stored byte; 255 (no lightmap) reads as -1.
    int GetLightmapIndex() const { return m_LightmapIndex == kNoLightmap ? -1 : int(m_LightmapIndex); }
    // -1 and 0-255 are stored; other values store 255 and are reported.
    void SetLightmapIndex(int index);
    bool IsLightmapped() const { return m_LightmapIndex < kFirstSpecialLightmapIndex; }
    const Vector4f& GetLightmapTilingOffset() const { return m_LightmapTilingOffset; }
    void SetLightmapTilingOffset(const Vector4f& value) { m_LightmapTilingOffset = value; }
    bool GetCastShadows() const { return m_CastShadows; }
    void SetCastShadows(bool value) { m_CastShadows = value; }
    bool GetReceiveShadows() const { return m_ReceiveShadows; }
    void SetReceiveShadows(bool value) { m_ReceiveShadows = value; }
    RendererType GetRendererType() const { return RendererType(m_RendererType); }

    SceneNode& GetSceneNode() { return m_SceneNode; }
    const SceneNode& GetSceneNode() const { return m_SceneNode; }
    // When linked: the scene removes the node; a renderer that had a slot
    // is told it became invisible afterwards.
    void RemoveFromScene();

protected:
    SceneNode m_SceneNode;
    // x, y: scale of the lightmap coordinates; z, w: offset.
    Vector4f m_LightmapTilingOffset;
    uint8_t m_RendererType;
    uint8_t m_LightmapIndex;
    bool m_CastShadows;
    bool m_ReceiveShadows;
};
