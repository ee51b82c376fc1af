/*
 * Checks, prepares and applies one pass of a shader. IsSupported tests programs and blend factors
 * against the device and creates the stage combiners, ComputeChannels works out which vertex data
 * feeds which input, and ApplyPass sends the state to the device. ApplyPass uses the combiners
 * that IsSupported made, so the support test has to come first. Values that may come from
 * properties are resolved at each apply. A grab pass takes another route: it copies the screen
 * into one texture shared by all grabs and publishes it in the global properties.
 */
#include "External/zelvik/Library/Pass.h"

#include <cctype>

#include "External/zelvik/Library/Program.h"
#include "External/zelvik/Library/ShaderLibraryState.h"
#include "External/zelvik/Library/ShaderLookups.h"
#include "External/zelvik/Library/ShaderProperties.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/CameraViewHooks.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace Zelvik
{
namespace
{
// GetLightMode returns the index of the matching name as the mode, so the order must follow the
// kLightMode constants.
const char* const kLightModeNames[kLightModeCount] = {
    "ALWAYS",      "VERTEX",       "VERTEXLM",     "VERTEXLMRGBM", "FORWARDBASE",
    "FORWARDADD",  "PREPASSBASE",  "PREPASSFINAL", "SHADOWCASTER", "SHADOWCOLLECTOR",
};

ColorRGBAf ToColor(const Vector4f& v)
{
    return ColorRGBAf(v.x, v.y, v.z, v.w);
}

bool EqualsIgnoringCase(const char* a, const char* b)
{
    for (; *a != 0 && *b != 0; ++a, ++b)
    {
        if (std::toupper((unsigned char)*a) != std::toupper((unsigned char)*b))
            return false;
    }
    // Equal only if both strings ended together; "VERTEX" against "VERTEXLM" stops at the first
    // one's end and gives false.
    return *a == *b;
}

// The value name of a tag, or null when the map lacks the key.
const char* FindTagValue(const TagMap& tags, const char* key)
{
    TagMap::const_iterator it = tags.find(GetShaderTagID(key));
    return it != tags.end() ? GetShaderTagName(it->second) : nullptr;
}

} // namespace

FixedFunctionState::FixedFunctionState()
    : color(0, 0, 0, 1), diffuse(0, 0, 0, 1), ambient(0, 0, 0, 1), specular(0, 0, 0, 1), emission(0, 0, 0, 1),
      fogEnd(1.0f), fogDensity(1.0f)
{
}

FixedFunctionState::~FixedFunctionState()
{
    for (Program*& program : programs)
    {
        if (program != nullptr)
            program->Release();
        program = nullptr;
    }
}

// Slot 0 or 1 takes its own reference to the program. An invalid program is not stored, but it
// sets a flag that makes Pass::IsSupported refuse the pass, even where fixed function could stand
// in for a missing program.
void FixedFunctionState::SetProgram(int slot, Program* program, ChannelAssigns& passChannels)
{
    if (program == nullptr || slot < 0 || slot > 1)
        return;
    if (!program->IsValid())
    {
        invalidProgram = true;
        return;
    }
    // Retaining before releasing keeps the program alive when the same one is set into its slot
    // again.
    program->Retain();
    if (programs[slot] != nullptr)
        programs[slot]->Release();
    programs[slot] = program;
    program->UpdateShadowKeywordUse();
    program->MergeChannels(passChannels);
}

// stateDevice records which device made the states, so ApplyFixedFunctionState can create them
// again when the device differs.
void FixedFunctionState::CreateDeviceStates(GfxDevice& device)
{
    blendState = device.CreateBlendState(blendDesc);
    depthState = device.CreateDepthState(depthDesc);
    rasterState = device.CreateRasterState(rasterDesc);
    stateDevice = &device;
}

Pass::Pass(int kind) : m_Kind(kind)
{
}

Pass::~Pass()
{
    // The device normally destroys the combiners it made; if it is already gone, they are deleted
    // directly.
    if (m_Combiners != nullptr)
    {
        if (GfxDevice* device = GetGfxDeviceIfExists())
            device->DestroyCombiners(m_Combiners);
        else
            delete m_Combiners;
    }
}

void Pass::Release()
{
    if (--m_RefCount == 0)
        delete this;
}

// Without a LIGHTMODE tag the mode follows the lighting flag: vertex when lit, always when not. An
// unknown tag value prints an error and counts as always. Each call also refreshes
// m_LightModeWord, so this is more than a getter.
int Pass::GetLightMode()
{
    int mode = m_State.lighting ? kLightModeVertex : kLightModeAlways;
    if (const char* value = FindTagValue(m_Tags, "LIGHTMODE"))
    {
        mode = -1;
        for (int i = 0; i < kLightModeCount && mode == -1; ++i)
        {
            if (EqualsIgnoringCase(value, kLightModeNames[i]))
                mode = i;
        }
        if (mode == -1)
        {
            ErrorString(std::string("Invalid lightMode: ") + value);
            mode = kLightModeAlways;
        }
    }
    // The mode sits above bit 16 and the options below it: FORWARDADD, index 5, gives 0x50000, or
    // 0x50001 with SOFTVEGETATION.
    m_LightModeWord = mode << 16;
    if (const char* options = FindTagValue(m_Tags, "REQUIREOPTIONS"))
    {
        std::string upper(options);
        for (char& c : upper)
            c = char(std::toupper((unsigned char)c));
        if (upper.find("SOFTVEGETATION") != std::string::npos)
            m_LightModeWord |= 1;
    }
    return mode;
}

bool Pass::HasTagValue(int key, int value1, int value2) const
{
    TagMap::const_iterator it = m_Tags.find(key);
    return it != m_Tags.end() && (it->second == value1 || it->second == value2);
}

bool Pass::UsesShadowKeywords() const
{
    for (const Program* program : m_State.programs)
    {
        if (program != nullptr && program->UsesShadowKeywords())
            return true;
    }
    return false;
}

// Goes from cheap capability tests to creating the combiners, so a pass refused early creates
// nothing. It also returns false when there is no device.
bool Pass::IsSupported(const ShaderProperties* props)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (m_Kind == kGrab)
        return caps.npotRenderTextures > 0;
    // Without fixed function nothing can replace a missing stage, so both programs are required.
    if (!caps.hasFixedFunction &&
        (m_State.programs[FixedFunctionState::kVertexProgram] == nullptr ||
         m_State.programs[FixedFunctionState::kFragmentProgram] == nullptr))
        return false;
    if (m_State.invalidProgram)
        return false;

    const GfxBlendState& blend = m_State.blendDesc;
    const auto isConstant = [](int factor) { return factor >= kBlendConstantFirst && factor <= 14; };
    if (!caps.hasBlendConstants && (isConstant(blend.srcBlend) || isConstant(blend.dstBlend)))
        return false;
    // Swapped means that a side is multiplied by its own colour: source colour as the source
    // factor, or destination colour as the destination factor.
    const bool swapped = blend.srcBlend == kBlendSrcColor || blend.srcBlend == kBlendOneMinusSrcColor ||
                         blend.dstBlend == kBlendDstColor || blend.dstBlend == kBlendOneMinusDstColor;
    if (swapped && !caps.hasSwappedBlendFactors)
        return false;
    // Without separate alpha blending the alpha factors must equal the colour factors, as one pair
    // has to serve both.
    if (!caps.hasSeparateAlphaBlend &&
        (blend.srcBlendAlpha != blend.srcBlend || blend.dstBlendAlpha != blend.dstBlend))
        return false;

    // Combiners are made once and kept, so a pass shared by several subshaders does not create
    // them again.
    if (m_Combiners != nullptr)
        return true;
    GfxDevice* device = GetGfxDeviceIfExists();
    if (device == nullptr)
        return false;
    // The combiners are told that a vertex colour may arrive if colour material, lighting, a
    // vertex program or a bound colour channel can supply one.
    bool usesColorInput = m_State.colorMaterialMode != 0;
    if (m_State.lighting || m_State.programs[FixedFunctionState::kVertexProgram] != nullptr ||
        m_Channels.GetSourceForTarget(kVertexCompColor) != kShaderChannelNone)
        usesColorInput = true;
    m_Combiners = CreateStageCombiners(*device, int(m_Stages.size()), m_Stages.data(), props, usesColorInput,
                                       m_State.separateSpecular);
    return m_Combiners != nullptr;
}

// Bindings already present are adjusted, and otherwise a default set is made from lighting, colour
// material and the texture stages. The pass keeps the result and also merges it into the
// accumulator.
void Pass::ComputeChannels(ChannelAssigns& accumulator, const ShaderProperties* props)
{
    const bool hasVertexProgram = m_State.programs[FixedFunctionState::kVertexProgram] != nullptr;
    if (m_Channels.GetTargetMap() != 0)
    {
        if (hasVertexProgram)
            m_Channels.Unbind(kVertexCompTexCoord);
        else
        {
            // Spreads the general texture coordinate over the stages. With two textured stages
            // that generate no coordinates, its source is bound to kVertexCompTexCoord0 and the
            // one after it; a stage without a texture or with generated coordinates is left out.
            // The general target is then unbound, as the numbered ones replace it.
            const int source = m_Channels.GetSourceForTarget(kVertexCompTexCoord);
            if (source != kShaderChannelNone)
            {
                for (size_t i = 0; i < m_Stages.size(); ++i)
                {
                    const TexEnvInfo info = GetTexEnvInfo(props, m_Stages[i].textureID);
                    if (info.dimension != -1 && info.texGen == kTexGenDisabled)
                        m_Channels.Bind(source, kVertexCompTexCoord0 + int(i));
                }
                m_Channels.Unbind(kVertexCompTexCoord);
            }
        }
    }
    else
    {
        m_Channels.Bind(kShaderChannelVertex, kVertexCompVertex);
        if (m_State.lighting)
            m_Channels.Bind(kShaderChannelNormal, kVertexCompNormal);
        if (m_State.colorMaterialMode != 0)
            m_Channels.Bind(kShaderChannelColor, kVertexCompColor);
        for (size_t i = 0; i < m_Stages.size(); ++i)
            BindStageCoordinates(m_Channels, int(i), GetTexEnvInfo(props, m_Stages[i].textureID).texGen);
        // A fragment program without a vertex program still gets its coordinates from fixed
        // function, so the channels for its textures are added here.
        Program* fragment = m_State.programs[FixedFunctionState::kFragmentProgram];
        if (fragment != nullptr && !hasVertexProgram)
            fragment->AddFragmentTextureChannels(m_Channels, props);
    }
    accumulator.MergeFrom(m_Channels);
}

// The qualified name is needed because the member hides the free function of the same name. The
// stage is not range checked.
TexEnv* Pass::GetStageTexEnv(int stage, const ShaderProperties* props) const
{
    return Zelvik::GetStageTexEnv(m_Stages[size_t(stage)], props);
}

TexEnvInfo Pass::GetStageTexEnvInfo(int stage, const ShaderProperties* props) const
{
    return GetTexEnvInfo(props, m_Stages[size_t(stage)].textureID);
}

void Pass::ApplyFixedFunctionState(const ShaderProperties* props)
{
    GfxDevice& device = GetGfxDevice();
    // -1 leaves the choice to the current global fog mode; another value in the pass overrides it.
    const int fogMode = m_State.fogMode == -1 ? CurrentFogMode() : m_State.fogMode;
    if (fogMode != kFogDisabled)
    {
        GfxFogParams fog;
        fog.mode = fogMode;
        fog.color = ToColor(Resolve(m_State.fogColor, props));
        fog.start = Resolve(m_State.fogStart, props);
        fog.end = Resolve(m_State.fogEnd, props);
        fog.density = Resolve(m_State.fogDensity, props);
        device.SetFog(fog);
    }
    else
        device.DisableFog();
    device.SetColorMaterialAndLighting(m_State.lighting, m_State.separateSpecular, m_State.colorMaterialMode);
    if (m_State.lighting || m_State.programs[FixedFunctionState::kVertexProgram] != nullptr)
        device.SetMaterial(ToColor(Resolve(m_State.ambient, props)), ToColor(Resolve(m_State.diffuse, props)),
                           ToColor(Resolve(m_State.specular, props)), ToColor(Resolve(m_State.emission, props)),
                           Resolve(m_State.shininess, props));
    device.SetColor(ToColor(Resolve(m_State.color, props)));
    // The device states are created on first use and reused until the device changes.
    if (m_State.stateDevice != &device)
        m_State.CreateDeviceStates(device);
    // The alpha reference can come from a property, so it is passed on each call instead of being
    // part of the blend state.
    device.SetBlendState(m_State.blendState, Resolve(m_State.alphaRef, props));
    device.SetDepthState(m_State.depthState);
    device.SetRasterState(m_State.rasterState);
}

// Returns the channels to draw with, or null for a grab pass, which has no geometry.
const ChannelAssigns* Pass::ApplyPass(const ShaderProperties* props)
{
    if (m_Kind == kGrab)
        return ApplyGrabPass();
    ApplyFixedFunctionState(props);
    SetStageCombiners(GetGfxDevice(), m_Combiners, m_Stages.data(), props);
    return &m_Channels;
}

namespace
{
// The one texture of the last grab; back to the pool at the next grab.
RenderTexture* s_GrabTexture = nullptr;
} // namespace

// Copies what the current camera has drawn so far into a temporary texture
// that later passes sample as "_GrabTexture", projected back onto the
// screen through eye-linear texture coordinates. Draws nothing.
const ChannelAssigns* Pass::ApplyGrabPass()
{
    CameraViewHooks& views = GetCameraViewHooks();
    CurrentCameraView camera;
    if (views.getCurrentCamera == nullptr || !views.getCurrentCamera(camera))
        return nullptr;
    int width, height;
    // The grab matches the active render texture, or else the camera's pixel rectangle rounded to
    // whole pixels, so a width of 639.6 becomes 640.
    if (RenderTexture* active = RenderTexture::GetActive())
    {
        width = active->GetWidth();
        height = active->GetHeight();
    }
    else
    {
        const Rectf pixels = camera.pixelRect;
        width = int(pixels.width + 0.5f);
        height = int(pixels.height + 0.5f);
    }
    RenderBufferManager& buffers = GetRenderBufferManager();
    // The previous grab is released before the new request, so only one grab texture is held at a
    // time and an older grab must not be used after this point.
    if (s_GrabTexture != nullptr)
        buffers.ReleaseTempBuffer(s_GrabTexture);
    s_GrabTexture = buffers.GetTempBuffer(width, height, 2, 0, false, false);
    if (s_GrabTexture == nullptr)
        return nullptr;
    const RectInt rect = RectfToRectInt(camera.renderTargetRect);
    s_GrabTexture->GrabPixels(rect.x, rect.y, rect.width, rect.height);
    GfxDevice& device = GetGfxDevice();
    // A negative texel height marks the image as upside down for shaders that read the texel size.
    // The sign test keeps a height that is already negative from being flipped back.
    if (!device.UsesOpenGLDepthConvention() && s_GrabTexture->GetTexelSizeY() > 0.0f)
        s_GrabTexture->SetTexelSize(s_GrabTexture->GetTexelSizeX(), -s_GrabTexture->GetTexelSizeY());
    s_GrabTexture->SetFilterMode(1);

    // Not kept between grabs: names are numbered afresh when the library restarts.
    const int grabTexture = FastPropertyName("_GrabTexture").index;
    ShaderProperties* global = GetGlobalProperties();
    if (global == nullptr)
        return nullptr;
    TexEnv& texEnv = global->SetTextureWithTransform(grabTexture, s_GrabTexture, 1, 1, 0, 0, 0, 0, 0);
    texEnv.ResetTransform();
    // Clip space to [0, 1] texture space.
    const float s = device.IsRenderTargetFlipped() || device.UsesOpenGLDepthConvention() ? 0.5f : -0.5f;
    Matrix4x4f bias, scale, projection, matrix;
    // Identity stands in when no projection hook is set.
    projection.SetIdentity();
    if (views.getCurrentProjection != nullptr)
        views.getCurrentProjection(projection);
    bias.MakeTranslation(Vector3f(0.5f, 0.5f, 0.5f));
    // After the divide by w, x runs from -1 to 1 and 0.5 * x + 0.5 maps it to 0 to 1. With s at
    // -0.5, y is turned over as well: 1 goes to 0 and -1 goes to 1.
    scale.MakeScale(Vector3f(0.5f, s, 0.5f));
    bias.MultiplyInPlace(scale);
    MultiplyMatrices4x4(&bias, &projection, &matrix);
    texEnv.SetMatrix(matrix);
    texEnv.SetTexGenMode(kTexGenEyeLinear);
    return nullptr;
}

// Forgets the texture without returning it to the pool, so the next grab has nothing to release.
// This suits a pool that has already dropped its textures.
void ClearGrabTexture()
{
    s_GrabTexture = nullptr;
}

} // namespace Zelvik
