#pragma once
// The main-thread steps around a level change: destroying the previous
// level's objects, finishing a normal, an additive and the first level load
// (after the loading thread has read the level), and the teardown of every
// object when the player quits. Main thread only.

#include <string>
#include <vector>

#include "Runtime/Math/Random/ParticleRandomGenerators.h"

class Object;
struct PlayerLevelRecord;

// What these steps ask of the subsystems outside the engine core (culling,
// text, render textures, the graphics device, the managed runtime, particles,
// shaders, the GUI, the on-screen keyboard). Each subsystem fills the entries
// it implements when it registers or starts; an empty entry is skipped.
struct LevelLoadingHooks
{
    // Processes the culler's pending scene changes before objects go.
    void (*flushCuller)() = nullptr;
    // Drops the text meshes cached for fonts and strings.
    void (*clearTextMeshCache)() = nullptr;
    // Frees every render texture's device surfaces.
    void (*releaseRenderTextures)() = nullptr;
    // Hides the on-screen keyboard of the level being left.
    void (*hideKeyboard)() = nullptr;
    // An additive level's lightmaps appended to the current ones (and its
    // renderers' lightmap indices shifted), given the level's instance IDs.
    void (*mergeAdditiveLightmaps)(const std::vector<int>& levelInstanceIDs) = nullptr;
    // Forgets the device's cached GL state.
    void (*invalidateGraphicsState)() = nullptr;
    // A full collection of the managed heap.
    void (*collectManagedGarbage)() = nullptr;
    // The particle classes' four random generators back to their start-up seeds.
    void (*reseedParticleRandomGenerators)() = &ReseedParticleRandomGenerators;

    // Teardown at quit.
    void (*releaseRenderingHelperObject)() = nullptr;
    void (*cleanupRenderBufferManager)() = nullptr;
    // Frees the device resources of every loaded material.
    void (*releaseAllMaterialResources)() = nullptr;
    void (*stopScreenshotWorker)() = nullptr;
    void (*releaseShaderSystem)() = nullptr;
    void (*releaseRenderBufferManager)() = nullptr;
    void (*releaseImmediateGUIManager)() = nullptr;
};

// The process-wide table these steps read; filled in place.
LevelLoadingHooks& GetLevelLoadingHooks();

// Makes the preload manager's level operations end in the steps below.
void InstallLevelLoadHooks();

// Destroys every game object that is neither persistent nor marked
// do-not-save, then the previous level's managers, then tells the physics
// manager.
void DestroyLevelObjects();

// After DestroyLevelObjects: finds the level's managers, integrates the
// level's objects, closes the level file, validates the manager table,
// unloads unused assets, housekeeping, and applies the quality settings.
void FinishLevelLoad(const std::string& levelPath, const std::vector<int>& managerInstanceIDs);

// A level read on top of the current one, its objects already integrated:
// merges its lightmaps into the current ones and closes the level file.
void FinishAdditiveLevelLoad(const std::string& levelPath, const std::vector<int>& levelInstanceIDs);
// Start-up's load of "mainData".
void FinishFirstLevelLoad(const std::vector<int>& managerInstanceIDs);

// A non-additive level change: the kept objects (the record's keep set and
// what they strongly reference) survive, switched off during the change and
// on again afterwards; then "OnLevelWasLoaded" goes to every game object.
void PlayerLoadLevel(PlayerLevelRecord& record, int levelIndex, const std::string& levelPath,
                     const std::vector<int>& managerInstanceIDs);

// Quit-time teardown of every object, the managers last.
void CleanupAllObjects();
void CleanupEngine();
