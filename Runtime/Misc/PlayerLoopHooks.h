#pragma once
// What the player loop calls in the subsystems that are not part of the
// engine core: the graphics device, streamed bundles, the scene and its
// renderers, animation, audio, particles and skins, the immediate-mode GUI
// and the cameras. Each subsystem fills the entries it implements when it
// starts; an empty entry is skipped. The physics and network managers take
// part through their GameManager hooks instead, since they live in the
// manager table.

struct PlayerLoopHooks
{
    // Graphics device.
    void (*presentFrame)() = nullptr;    // shows the image the previous frame rendered
    void (*resetFrameStats)() = nullptr;
    void (*beginFrame)() = nullptr;
    void (*endFrame)() = nullptr;
    // False while the device is lost; an empty entry counts as valid.
    bool (*isDeviceValid)() = nullptr;

    // Loading.
    void (*updateWebStreams)() = nullptr;  // polls the streamed bundles being decompressed

    // Scene and rendering caches.
    // Releases per-frame geometry not made in this cache frame (low 16 bits).
    void (*releaseCachedGeometry)(int cacheFrame) = nullptr;
    void (*renderBufferFrameUpdate)() = nullptr;
    // Drops the cached text meshes not used for a while.
    void (*garbageCollectTextMeshes)() = nullptr;
    void (*processPendingSceneUpdates)() = nullptr;
    void (*deleteFrameObjects)() = nullptr;

    // Animation: inside a fixed step it animates the physics-driven
    // animations, otherwise the others.
    void (*animationUpdate)() = nullptr;

    // Audio: filled by the audio manager once its kit has started.
    void (*audioFixedUpdate)() = nullptr;
    void (*audioUpdate)() = nullptr;
    void (*audioSetPauseState)(int pauseState) = nullptr;

    // Particles and skinned meshes.
    void (*updateAllEmitters)() = nullptr;
    void (*updateAllSkins)() = nullptr;

    // Mouse messages to the objects under the pointer, filled once the
    // engine assembly is loaded; called while the game plays.
    void (*dispatchMouseMessages)() = nullptr;

    // Immediate-mode GUI.
    void (*guiDeliverQueuedEvents)() = nullptr;
    void (*guiRender)() = nullptr;

    // Cameras and screenshots.
    void (*renderOffscreenCameras)() = nullptr;
    void (*renderCameras)() = nullptr;
    // End of frame, after rendering and before the next present.
    void (*updateCaptureScreenshot)() = nullptr;
};

// The process-wide table the loop reads; filled in place.
PlayerLoopHooks& GetPlayerLoopHooks();
