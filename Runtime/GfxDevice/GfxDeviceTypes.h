#pragma once
// The records passes, lights and cameras hand the graphics device: state
// descriptions (interned by the device into shared state objects), the fixed
// light and fog records, texture names and the vertex channels.

#include <cstdint>

#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"

// The GL name of a texture, from the device's counter (0 = none).
typedef int TextureID;

// Texture dimensions.
enum TextureDimension
{
    kTexDimNone = 0,
    kTexDim1D = 1,
    kTexDim2D = 2,
    kTexDim3D = 3,
    kTexDimCUBE = 4,
    kTexDimAny = 5,
};

// Texture-coordinate generation modes.
enum TexGenMode
{
    kTexGenDisabled = 0,
    kTexGenSphereMap = 1,
    kTexGenObject = 2,
    kTexGenEyeLinear = 3,
    kTexGenCubeReflect = 4,
    kTexGenCubeNormal = 5,
};

// Blend-factor indices of blend descriptions.
enum BlendMode
{
    kBlendZero = 0,
    kBlendOne = 1,
    kBlendDstColor = 2,
    kBlendSrcColor = 3,
    kBlendOneMinusDstColor = 4,
    kBlendSrcAlpha = 5,
    kBlendOneMinusSrcColor = 6,
    kBlendDstAlpha = 7,
    kBlendOneMinusDstAlpha = 8,
    kBlendSrcAlphaSaturate = 9,
    kBlendOneMinusSrcAlpha = 10,
    kBlendConstantFirst = 11, // 11-14: constant colour and alpha, unsupported here
};

// Compare-function indices of depth and alpha tests; 0 turns the test off.
enum CompareFunction
{
    kFuncDisabled = 0,
    kFuncNever = 1,
    kFuncLess = 2,
    kFuncEqual = 3,
    kFuncLEqual = 4,
    kFuncGreater = 5,
    kFuncNotEqual = 6,
    kFuncGEqual = 7,
    kFuncAlways = 8,
};

enum CullMode
{
    kCullOff = 0,
    kCullFront = 1,
    kCullBack = 2,
};

// Fog modes; 0 is off and never passed to SetFog.
enum FogMode
{
    kFogDisabled = 0,
    kFogLinear = 1,
    kFogExp = 2,
    kFogExp2 = 3,
};

// Clear flags.
enum ClearFlags
{
    kGfxClearColor = 1,
    kGfxClearDepth = 2,
    kGfxClearStencil = 4,
    kGfxClearAll = 7,
};

struct GfxBlendState
{
    int srcBlend = kBlendOne;
    int dstBlend = kBlendZero;
    int srcBlendAlpha = kBlendOne;
    int dstBlendAlpha = kBlendZero;
    int renderTargetWriteMask = 15; // bit 3 red, 2 green, 1 blue, 0 alpha
    int alphaTest = kFuncDisabled;
    uint8_t alphaToMask = 0; // part of the key; not used by this device

    bool operator<(const GfxBlendState& o) const;
};

struct GfxDepthState
{
    uint8_t depthWrite = 1;
    int depthFunc = kFuncLEqual;

    bool operator<(const GfxDepthState& o) const;
};

struct GfxRasterState
{
    int cullMode = kCullBack;
    int depthBias = 0;       // polygon offset units
    float slopeScaledDepthBias = 0.0f; // polygon offset factor

    bool operator<(const GfxRasterState& o) const;
};

// The device's interned state objects: one per distinct description, alive
// as long as the device.
struct DeviceBlendState
{
    GfxBlendState sourceState;
    uint8_t renderTargetWriteMask;
    unsigned int alphaFunc; // GL compare function of the alpha test
};

struct DeviceDepthState
{
    GfxDepthState sourceState;
    unsigned int depthFunc;
};

struct DeviceRasterState
{
    GfxRasterState sourceState;
};

// The fixed-function light record a light hands the device.
struct GfxVertexLight
{
    Vector4f position = Vector4f(0, 0, 1, 0); // w = 0: directional
    Vector4f spotDirection = Vector4f(0, 0, -1, 0);
    ColorRGBAf color = ColorRGBAf(1, 1, 1, 1);
    float range = 0.0f;                // not used by this device
    float quadAtten = 0.0f;
    float spotAngle = -1.0f;           // degrees; -1 = not a spot light
    int type = 0;                      // not used by this device
};

struct GfxFogParams
{
    int mode = kFogDisabled;
    ColorRGBAf color;
    float start = 0.0f;
    float end = 0.0f;
    float density = 0.0f;
};

enum ShaderChannelMask
{
    kShaderChannelsAll = (1 << kShaderChannelCount) - 1,
};

// Immediate-mode primitives.
enum GfxPrimitiveType
{
    kPrimitiveTriangles = 0,
    kPrimitiveTriangleStripDeprecated = 1,
    kPrimitiveQuads = 2,
    kPrimitiveLines = 3,
};

// Limits of the fixed-function pipeline the device drives.
const int kMaxTextureUnits = 8;
const int kMaxSupportedVertexLights = 8;

// What the device compiles of one texture stage of a pass: its colour and
// alpha combine words and the dimension of the texture it shows.
struct TextureCombinerStage
{
    uint32_t colorCombine = 0x01010000; // the texture alone
    uint32_t alphaCombine = 0x01050004; // the texture's alpha alone
    int dimension = kTexDim2D;
};

// A pass's texture stages, compiled once for the device: the stage count and
// the combine words of the stages the units can show.
struct TextureCombiners
{
    int count = 0;
    TextureCombinerStage stages[kMaxTextureUnits];
};

// What a texture environment prepares for one texture unit before a draw
// and hands to the unit: the texture, the property it came from, the
// dimension (low 4 bits of mode) and texgen mode (high 4 bits), the texture
// matrix with its identity bit, the scale and offset and the mip bias.
struct TextureUnitRecord
{
    TextureID texture = 0;
    int propertyID = -1;
    uint8_t mode = 0;
    bool identity = true;
    float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float scaleOffset[4] = {1, 1, 0, 0};
    float mipBias = 0.0f;

    int GetDimension() const { return mode & 0x0F; }
    int GetTexGen() const { return mode >> 4; }
};

// What one texture unit shows for a draw, as its stage resolved it from the
// draw's properties: the environment's record and, when the stage has one,
// the constant colour.
struct TextureUnitSetup
{
    TextureUnitRecord record;
    bool hasConstantColor = false;
    float constantColor[4] = {0, 0, 0, 0};
};

// Vectors the device keeps by shader property, refreshed from a texture
// stage's scale and offset whenever that stage is applied: a fixed array of
// 8 entries of which the first count are in use. Nothing adds entries on
// this device, so the list stays empty.
struct TextureVectorList
{
    struct Entry
    {
        float vector[4] = {0, 0, 0, 0};
        int32_t reserved[2] = {0, 0};
        int32_t nameID = -1;
    };
    enum
    {
        kCapacity = 8
    };
    Entry entries[kCapacity];
    int32_t count = 0;

    // Copies vector into every entry in use whose name ID is nameID; -1
    // changes nothing.
    void Replace(int nameID, const float vector[4]);
};
