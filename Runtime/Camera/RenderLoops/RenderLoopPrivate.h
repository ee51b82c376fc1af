#pragma once
// The vertex-lit render loop of one camera: every visible renderer's
// material slots become records, split into an opaque list (queue up to
// 2500, drawn front to back) and a transparent one (back to front); each
// list's suitable passes are sorted and drawn with the object's lights and
// lightmap, consecutive draws of equal state merged into dynamic batches,
// and the render manager's queue-ordered callbacks run at their queue.

#include <cstdint>
#include <memory>
#include <vector>

#include "Runtime/Camera/Culler.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"

class Camera;
class Material;
class RenderTexture;
class Shader;
class VertexRenderLoop;

struct RenderObjectData
{
    Material* material;
    // 32 bits: a queue set from a script above 32767 stays transparent.
    int32_t queue;
    uint16_t subsetIndex;
    int materialIndex;
    int staticBatchIndex;
    // Larger is nearer.
    float sortDistance;
    float viewDepth;
    SceneSlot* slot;
    Shader* shader;
};

struct RenderLoop
{
    explicit RenderLoop(Camera& camera);
    ~RenderLoop();

    // Returns the recorded temporary textures to the pool.
    void ReleaseTempBuffers();

    Camera* camera;
    Matrix4x4f viewMatrix;
    Vector3f cameraPosition;
    bool orthographic;
    // The queue range being drawn: [queueMin, queueMax).
    int queueMin;
    int queueMax;
    std::vector<RenderObjectData> opaque;
    std::vector<RenderObjectData> transparent;
    std::unique_ptr<VertexRenderLoop> vertexLoop;
    enum
    {
        kMaxTempBuffers = 8
    };
    RenderTexture* tempBuffers[kMaxTempBuffers];
    int tempBufferCount;
};

// Renders the visible list with the path (only 0, vertex lit, reaches it).
void DoRenderLoop(Camera& camera, RenderLoop& context, int renderingPath, const VisibleSlotList& visibleList);

// Option bits of the current quality level: 1 when it has soft vegetation.
int GetAvailableRenderOptions();
// Whether the pass word (required options in bits 0-15, light mode in bits
// 16-23) suits an object drawn with or without a lightmap.
bool IsPassSuitable(int availableOptions, int passWord, bool lightmapped, bool rgbmLightmaps);
// The options pass n of the material's shader's first subshader requires are all available.
bool PassHasRequiredOptions(Material& material, int pass);
