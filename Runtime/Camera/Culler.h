#pragma once
// Turns a camera's frustum into the list of renderers it draws this frame:
// asks the scene for the renderers that pass the camera's layer, distance
// and occlusion tests, gives each a slot (its per-frame render record), and
// sends "OnWillRenderObject" to those that want it. Also owns the render
// nesting counter that guards against changing the scene while a camera
// renders.

#include <cstdint>
#include <vector>

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Math/Intersection.h"

typedef std::vector<SceneSlot*> VisibleSlotList;

class Culler
{
public:
    Culler();
    // Flushes and leaves the registry.
    ~Culler();
    Culler(const Culler&) = delete;
    Culler& operator=(const Culler&) = delete;

    // layerOffsets: per layer, added to the far plane's distance.
    void Cull(const Vector3f& position, const Matrix4x4f& worldToClip, uint32_t cullingMask,
              const float layerOffsets[32], const std::vector<BaseRenderer*>* intermediateRenderers,
              VisibleSlotList& visibleList, bool useOcclusion, int frameIndex);
    // Empties the output list (reported when a camera is still rendering).
    void Flush();
    bool IsBusy() const { return m_Busy; }

    static void OnRendererVisible(void* culler, SceneNode& node, const Plane* planes, int frameIndex,
                                  bool isIntermediate);

private:
    VisibleSlotList* m_Output;
    VisibleSlotList m_WillRender;
    bool m_Busy;
};

// +1 entering a cull or render, -1 leaving.
void AdjustRenderNesting(bool enter);
int GetRenderNesting();
// Flushes every culler, then releases every slot of the scene (at the start
// of unloading a level).
void FlushAllCullers();

// The slot of a renderer found visible: refreshed, or made (with the
// became-visible call).
SceneSlot& EnsureSceneSlot(SceneNode& node, int frameIndex);
// Gives the slot back; the became-invisible call unless it is leaving the scene.
void ReleaseSceneSlot(SceneNode& node);
int GetLiveSceneSlotCount();
