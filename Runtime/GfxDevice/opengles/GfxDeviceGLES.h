#pragma once
// The device's shadow copy of the OpenGL ES state it sets. Each cached value
// has an invalid marker no real request equals, so that after Invalidate the
// next setter always calls GL.

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class DynamicGLESVBO;
struct RenderSurface;
struct TextureCombiners;

struct TextureUnitStateGLES
{
    int texID = -1;
    uint32_t color = ~0u; // last colour combiner word
    uint32_t alpha = ~0u; // last alpha combiner word
    int texGen = -1;
    Matrix4x4f matrix = Matrix4x4f::identity;
    float bias = 1000000.0f; // never a real bias
    bool identityMatrix = true;
    bool identityLoaded = false;
    bool enabled = false;
    bool texGenFromPosition = false;
    bool texGenFromNormal = false;

    void Reset() { *this = TextureUnitStateGLES(); }
};

struct VertexLightStateGLES
{
    int enabled = -1;
    float attenQuad = -1.0f;
    float spotAngle = -1000.0f;
};

// One collected immediate-mode vertex, in the layout the arrays are given.
struct ImmediateVertexGLES
{
    float position[3];
    float normal[3];
    uint8_t color[4];
    float texCoords[kMaxTextureUnits][2];
};
static_assert(sizeof(ImmediateVertexGLES) == 92, "immediate vertices are 92 bytes");
static_assert(offsetof(ImmediateVertexGLES, color) == 24, "colour at 24");
static_assert(offsetof(ImmediateVertexGLES, texCoords) == 28, "texture coordinates at 28");

enum
{
    kImmediateQuadCount = 256,
    // Collected vertices beyond which a complete primitive is drawn at once.
    kImmediateBatchVertices = 251,
};

struct GfxDeviceGLES
{
    GfxDeviceGLES();
    ~GfxDeviceGLES();

    // Render state.
    int depthFunc;
    int depthWrite;
    int blending;
    int srcBlend, destBlend, srcBlendAlpha, destBlendAlpha; // GL enums
    int alphaFunc;
    float alphaValue;
    int culling;
    bool appBackfaceMode;  // negative scale
    bool userBackfaceMode; // revert backfacing
    int normalization;
    int scissor;
    int lighting;
    ColorRGBAf matDiffuse, matAmbient, matSpecular, matEmissive;
    ColorRGBAf ambient;
    float matShininess;
    int colorMaterial;
    float offsetFactor, offsetUnits;
    int colorWriteMask;
    ColorRGBAf color;
    VertexLightStateGLES vertexLights[kMaxSupportedVertexLights];
    int viewport[4];
    int scissorRect[4];
    Matrix4x4f viewMatrix, worldMatrix, projectionMatrix;
    const DeviceBlendState* currentBlendState;
    const DeviceDepthState* currentDepthState;
    const DeviceRasterState* currentRasterState;

    // Render targets: the one frame-buffer object (0 until made), the
    // active surfaces (null: the screen) and the screen's frame buffer
    // (-1 until first asked).
    unsigned int renderFramebuffer;
    RenderSurface* activeColorSurface;
    RenderSurface* activeDepthSurface;
    int activeCubeFace;
    int screenFramebuffer;

    // Texture units.
    TextureUnitStateGLES textures[kMaxTextureUnits];
    int activeTextureUnit;
    uint32_t texGenFromPositionMask;
    uint32_t texGenFromNormalMask;
    const TextureCombiners* lastCombiners;
    // The property set the last unit setups were resolved from.
    const void* lastCombinerSource;

    // Vertex arrays: enabled client arrays, bits as in a target mask (1
    // vertex, 2 colour, 3 normal, 5 + u texture unit u).
    uint32_t enabledArrays;
    std::unique_ptr<DynamicGLESVBO> dynamicVBO;

    // Immediate mode.
    ImmediateVertexGLES immediateVertex;
    std::vector<ImmediateVertexGLES> immediateVertices;
    int immediateMode;
    uint16_t immediateQuadIndices[kImmediateQuadCount * 6];

    unsigned int framebuffer;
    std::atomic<int> textureIDCounter;

    // Every render-state cache of the table to its invalid marker.
    void InvalidateRenderState();
};

// Quad k (first vertex 4k) as the triangles (4k+1, 4k+2, 4k), (4k+2, 4k+3, 4k).
void FillQuadIndices(uint16_t* indices, int quadCount);

// Unbinds the vertex array object, disables every client array and clears
// the enabled-array mask.
void ResetVertexClientState(GfxDeviceGLES& state);
