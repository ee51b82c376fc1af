/*
 * Announces the camera area's classes to the class system and connects the area's functions to the
 * rest of the engine. One call does it all: class stubs first, then function pointers written into
 * the player loop's and the level loader's hook tables, then two installers for script image
 * filters and camera view hooks. Loop and loader thus reach scene slots, renderers and cullers
 * through pointers alone.
 */
#include "Runtime/Camera/CameraClasses.h"

#include "Runtime/Camera/Culler.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Camera/ScriptImageFilters.h"
#include "Runtime/Graphics/GraphicsClasses.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Misc/PlayerLoopHooks.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfers.h"
#include "Runtime/Utilities/BaseAllocator.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"


void RegisterCameraClasses()
{
    Camera::RegisterClassStub();
    Scene::RegisterClassStub();
    RenderManager::RegisterClassStub();
    Skybox::RegisterClassStub();
    RenderLayer::RegisterClassStub();
    GUILayer::RegisterClassStub();
    RenderSettings::RegisterClassStub();
    Light::RegisterClassStub();
    Projector::RegisterClassStub();
    Flare::RegisterClassStub();
    Halo::RegisterClassStub();
    LensFlare::RegisterClassStub();
    FlareLayer::RegisterClassStub();
    HaloLayer::RegisterClassStub();
    HaloManager::RegisterClassStub();
    LightmapSettings::RegisterClassStub();
    WindZone::RegisterClassStub();
    OcclusionArea::RegisterClassStub();
    Tree::RegisterClassStub();

    // The scene's per-frame work and its part in level changes.
    PlayerLoopHooks& loop = GetPlayerLoopHooks();
    // A plain assignment: it replaces whatever the field held, and running it twice leaves the
    // same result.
    loop.releaseCachedGeometry = &ExpireSceneSlots;
    loop.processPendingSceneUpdates = &Renderer::ProcessPendingSceneUpdates;
    loop.deleteFrameObjects = &ClearFrameIntermediateRenderers;
    LevelLoadingHooks& level = GetLevelLoadingHooks();
    // FlushAllCullers empties the cullers' visible lists before it has the scene release its
    // slots, so no list is left pointing at a released slot.
    level.flushCuller = &FlushAllCullers;
    level.releaseRenderingHelperObject = &ReleaseRenderingHelperObject;
    level.mergeAdditiveLightmaps = &MergeAdditiveLightmaps;
    // Scripts' OnRenderImage joins the chain of the camera beside them.
    InstallScriptImageFilters();
    // Render textures, pixel reads and grab passes ask for the camera being rendered.
    InstallCameraViewHooks();
}
