#pragma once
// A pass: the unit a renderer applies to the graphics device before it
// draws. A normal pass sets the fixed-function state (blend, depth, raster,
// lighting, material, fog, colour) and its texture stages and returns the
// channel assignments to draw with; a grab pass copies the current image
// into a texture later passes sample. Passes are shared between subshaders
// (fallback copies, UsePass) by reference counting.

#include <string>
#include <vector>

#include "External/zelvik/Library/ShaderLookups.h"
#include "External/zelvik/Library/ShaderTags.h"
#include "External/zelvik/Library/ShaderValues.h"
#include "External/zelvik/Library/TexEnv.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxDevice;

namespace Zelvik
{
class Program;
class ShaderProperties;

struct FixedFunctionState
{
    enum ProgramSlot
    {
        kVertexProgram = 0,
        kFragmentProgram = 1,
    };

    FixedFunctionState();
    ~FixedFunctionState();
    FixedFunctionState(const FixedFunctionState&) = delete;
    FixedFunctionState& operator=(const FixedFunctionState&) = delete;

    // A valid program is kept (retained) and merges its channels into the
    // pass's; one that is not valid sets the invalid-program flag instead.
    void SetProgram(int slot, Program* program, ChannelAssigns& passChannels);

    const DeviceBlendState* blendState = nullptr;
    const DeviceDepthState* depthState = nullptr;
    const DeviceRasterState* rasterState = nullptr;
    FloatValue alphaRef;
    FloatValue shininess;
    bool lighting = false;
    bool alphaToMask = false;
    VectorValue color, diffuse, ambient, specular, emission;
    bool separateSpecular = false;
    FloatValue fogStart, fogEnd, fogDensity;
    VectorValue fogColor;
    int fogMode = 0; // -1 the global fog mode
    int colorMaterialMode = 0;
    Program* programs[2] = {nullptr, nullptr};
    bool invalidProgram = false;
    // The descriptions the state objects were made from; they stand alone
    // when no device exists (building shaders in tools and tests).
    GfxBlendState blendDesc;
    GfxDepthState depthDesc;
    GfxRasterState rasterDesc;
    // The device the state objects belong to; they are made again for
    // another one.
    const void* stateDevice = nullptr;
    void CreateDeviceStates(GfxDevice& device);
};

enum LightMode
{
    kLightModeAlways = 0,
    kLightModeVertex = 1,
    kLightModeVertexLM = 2,
    kLightModeVertexLMRGBM = 3,
    kLightModeForwardBase = 4,
    kLightModeForwardAdd = 5,
    kLightModePrePassBase = 6,
    kLightModePrePassFinal = 7,
    kLightModeShadowCaster = 8,
    kLightModeShadowCollector = 9,
    kLightModeCount = 10,
};

class Pass
{
public:
    enum Kind
    {
        kNormal = 0,
        kGrab = 2,
    };

    explicit Pass(int kind);
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;

    void Retain() { ++m_RefCount; }
    // Destroys the pass at the last release.
    void Release();
    int GetRefCount() const { return m_RefCount; }

    // The light-mode index from the LIGHTMODE tag (or lighting); also stores
    // the light-mode word.
    int GetLightMode();
    int GetLightModeWord() const { return m_LightModeWord; }
    // Whether the pass can run on this device with property set P; compiles
    // the combiners on first success.
    bool IsSupported(const ShaderProperties* props);
    bool HasTagValue(int key, int value1, int value2) const;
    // Computes the pass's channel assignments and merges them into accumulator.
    void ComputeChannels(ChannelAssigns& accumulator, const ShaderProperties* props);
    // Sets the device state; the channel assignments to draw with, or null
    // for a grab pass.
    const ChannelAssigns* ApplyPass(const ShaderProperties* props);

    TexEnv* GetStageTexEnv(int stage, const ShaderProperties* props) const;
    TexEnvInfo GetStageTexEnvInfo(int stage, const ShaderProperties* props) const;

    int GetKind() const { return m_Kind; }
    FixedFunctionState& GetState() { return m_State; }
    const FixedFunctionState& GetState() const { return m_State; }
    ChannelAssigns& GetChannels() { return m_Channels; }
    std::vector<TextureStage>& GetStages() { return m_Stages; }
    const std::vector<TextureStage>& GetStages() const { return m_Stages; }
    TagMap& GetTags() { return m_Tags; }
    const TagMap& GetTags() const { return m_Tags; }
    const std::string& GetName() const { return m_Name; }
    void SetName(const std::string& name) { m_Name = name; }
    TextureCombiners* GetCombiners() const { return m_Combiners; }
    // Whether any program was built for a shadow keyword.
    bool UsesShadowKeywords() const;

private:
    ~Pass();
    void ApplyFixedFunctionState(const ShaderProperties* props);
    const ChannelAssigns* ApplyGrabPass();

    int m_RefCount = 1;
    FixedFunctionState m_State;
    ChannelAssigns m_Channels;
    std::string m_Name;
    int m_Kind;
    std::vector<TextureStage> m_Stages;
    TextureCombiners* m_Combiners = nullptr;
    int m_LightModeWord = 0;
    TagMap m_Tags;
};

// Forgets the texture held for grab passes (the temporary buffers were all
// freed at a level change).
void ClearGrabTexture();
} // namespace Zelvik
