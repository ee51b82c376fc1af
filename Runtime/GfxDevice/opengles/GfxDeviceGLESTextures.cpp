// Texture units: binding through the unit cache, texture matrices that
// emulate coordinate generation, LOD bias, and the GL_COMBINE environment
// programmed from two combiner words per stage.

#include <algorithm>
#include <cmath>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Indexed by the low three bits of a combiner word's operation byte, so the order is part of the
// word format. Eight entries cover all values of those bits.
const GLenum kCombineFunctions[8] = {gl::REPLACE,     gl::MODULATE,    gl::ADD,      gl::ADD_SIGNED,
                                     gl::SUBTRACT,    gl::INTERPOLATE, gl::DOT3_RGB, gl::DOT3_RGBA};
// Indexed by the low two bits of a source byte. PREVIOUS is the result of the stage before, or the
// vertex colour on unit 0.
const GLenum kSources[4] = {gl::PREVIOUS, gl::TEXTURE, gl::CONSTANT, gl::PRIMARY_COLOR};

// Byte 1 bit 7: three-operand interpolation; with bit 5 or 6 also set, one of
// the multiply-add forms this device cannot do.
bool IsMultiplyAdd(uint32_t word)
{
    return (word & 0x8000u) != 0 && (word & 0x6000u) != 0;
}

// Bit 4 picks alpha over colour and bit 8 inverts the value. The byte 0x0D has both set and 1 in
// its low bits, so it reads one minus the texture's alpha.
GLenum ColorOperand(uint32_t sourceByte)
{
    const bool oneMinus = (sourceByte & 8) != 0;
    const bool alpha = (sourceByte & 4) != 0;
    if (alpha)
        return oneMinus ? gl::ONE_MINUS_SRC_ALPHA : gl::SRC_ALPHA;
    return oneMinus ? gl::ONE_MINUS_SRC_COLOR : gl::SRC_COLOR;
}

// Alpha combiners accept alpha operands alone, so bit 4, which matters for colour, is not looked
// at here.
GLenum AlphaOperand(uint32_t sourceByte)
{
    return (sourceByte & 8) != 0 ? gl::ONE_MINUS_SRC_ALPHA : gl::SRC_ALPHA;
}

// Holds the GL names for one half of the texture environment, so that SendCombiner can program
// colour and alpha with the same code.
struct CombinerNames
{
    GLenum combine;
    GLenum source[3];
    GLenum operand[3];
    GLenum scale;
};
const CombinerNames kColorNames = {gl::COMBINE_RGB,
                                   {gl::SRC0_RGB, gl::SRC1_RGB, gl::SRC2_RGB},
                                   {gl::OPERAND0_RGB, gl::OPERAND1_RGB, gl::OPERAND2_RGB},
                                   gl::RGB_SCALE};
const CombinerNames kAlphaNames = {gl::COMBINE_ALPHA,
                                   {gl::SRC0_ALPHA, gl::SRC1_ALPHA, gl::SRC2_ALPHA},
                                   {gl::OPERAND0_ALPHA, gl::OPERAND1_ALPHA, gl::OPERAND2_ALPHA},
                                   gl::ALPHA_SCALE};

// A word holds, from the top byte down, scale, first source, operation and second source.
// 0x01010103 means scale 1, texture, modulate and primary colour: the texture times the vertex
// colour. The calls go to the active texture unit, which the caller must have selected.
void SendCombiner(uint32_t word, const CombinerNames& names, bool alpha)
{
    const GLESFunctions& gles = GLES();
    const uint32_t second = word & 0xFF;
    const uint32_t operation = (word >> 8) & 0xFF;
    const uint32_t first = (word >> 16) & 0xFF;
    // The byte is used as the number itself, so 2 doubles the result. GL accepts scales of 1, 2
    // and 4.
    const float scale = float((word >> 24) & 0xFF);
    const bool interpolate = (operation & 0x80) != 0;
    GLenum function = interpolate ? gl::INTERPOLATE : kCombineFunctions[operation & 7];
    // The dot products exist for colour only.
    if (alpha && (function == gl::DOT3_RGB || function == gl::DOT3_RGBA))
        function = gl::REPLACE;
    gles.TexEnvi(gl::TEXTURE_ENV, names.combine, GLint(function));
    gles.TexEnvi(gl::TEXTURE_ENV, names.source[0], GLint(kSources[first & 3]));
    gles.TexEnvi(gl::TEXTURE_ENV, names.operand[0], GLint(alpha ? AlphaOperand(first) : ColorOperand(first)));
    gles.TexEnvi(gl::TEXTURE_ENV, names.source[1], GLint(kSources[second & 3]));
    gles.TexEnvi(gl::TEXTURE_ENV, names.operand[1], GLint(alpha ? AlphaOperand(second) : ColorOperand(second)));
    // With bit 7 set, the low bits of the operation name the third source instead of a function.
    // Operation 0x81 blends by the texture's alpha a: first * a + second * (1 - a). Bit 8 swaps
    // the two weights.
    if (interpolate)
    {
        // The interpolation factor always takes its source's alpha.
        gles.TexEnvi(gl::TEXTURE_ENV, names.source[2], GLint(kSources[operation & 3]));
        gles.TexEnvi(gl::TEXTURE_ENV, names.operand[2], GLint((operation & 8) != 0 ? gl::ONE_MINUS_SRC_ALPHA
                                                                                   : gl::SRC_ALPHA));
    }
    gles.TexEnvf(gl::TEXTURE_ENV, names.scale, scale);
}
} // namespace

// Texture calls in GL act on the selected unit, so unit changes are tracked here. The cached -1
// after a reset matches no unit and forces the selection.
void GfxDevice::ActivateUnit(int unit)
{
    if (m_State->activeTextureUnit == unit)
        return;
    GLES().ActiveTexture(gl::TEXTURE0 + GLenum(unit));
    m_State->activeTextureUnit = unit;
}

// Keeps one bit per unit, so unit 2 owns the value 4. A bit is set only while the unit is enabled
// and generates coordinates; this must therefore run after a change to either, or
// HasPositionTexGen and HasNormalTexGen give stale answers.
void GfxDevice::UpdateTexGenMasks(int unit)
{
    GfxDeviceGLES& s = *m_State;
    const TextureUnitStateGLES& t = s.textures[unit];
    const uint32_t bit = 1u << unit;
    s.texGenFromPositionMask = (t.enabled && t.texGenFromPosition) ? (s.texGenFromPositionMask | bit)
                                                                   : (s.texGenFromPositionMask & ~bit);
    s.texGenFromNormalMask = (t.enabled && t.texGenFromNormal) ? (s.texGenFromNormalMask | bit)
                                                               : (s.texGenFromNormalMask & ~bit);
}

void GfxDevice::SetTexture(int unit, TextureID texture, int dimension)
{
    if (unit < 0 || unit >= kMaxTextureUnits)
        return;
    // Selected even when the binding below turns out to be unchanged, because the bias and
    // combiner calls that follow in ApplyTextureUnit and ApplyCombinerWords go to whichever unit
    // is active.
    ActivateUnit(unit);
    TextureUnitStateGLES& t = m_State->textures[unit];
    // The same texture on a disabled unit still has to go through, since DisableTextureUnit keeps
    // the texture ID while switching the unit off.
    if (t.enabled && t.texID == texture)
    {
        ++m_Stats.changesSkipped[kGfxChangeTexture];
        return;
    }
    GLES().Enable(gl::TEXTURE_2D);
    GLES().BindTexture(gl::TEXTURE_2D, GLuint(texture));
    ++m_Stats.changesIssued[kGfxChangeTexture];
    t.enabled = true;
    t.texID = texture;
    UpdateTexGenMasks(unit);
}

void GfxDevice::DisableTextureUnit(int unit)
{
    if (unit < 0 || unit >= kMaxTextureUnits)
        return;
    TextureUnitStateGLES& t = m_State->textures[unit];
    // Tested before the unit is selected, so a unit that is already off costs no GL call.
    if (!t.enabled)
    {
        ++m_Stats.changesSkipped[kGfxChangeTexture];
        return;
    }
    ActivateUnit(unit);
    GLES().Disable(gl::TEXTURE_2D);
    ++m_Stats.changesIssued[kGfxChangeTexture];
    t.enabled = false;
    UpdateTexGenMasks(unit);
}

// Only records the wanted matrix and generation mode. The GL matrix is loaded in
// ApplyTextureUnitState just before drawing, because generated coordinates may depend on view and
// world matrices set after this call.
void GfxDevice::SetTextureTransform(int unit, int dimension, int texGen, bool identity, const float matrix[16])
{
    if (unit < 0 || unit >= kMaxTextureUnits)
        return;
    TextureUnitStateGLES& t = m_State->textures[unit];
    t.texGen = texGen;
    t.texGenFromPosition = texGen == kTexGenObject || texGen == kTexGenEyeLinear;
    t.texGenFromNormal = texGen == kTexGenSphereMap;
    if (identity || matrix == nullptr)
        t.matrix = Matrix4x4f::identity;
    else
        std::copy(matrix, matrix + 16, t.matrix.m_Data);
    t.identityMatrix = identity;
    UpdateTexGenMasks(unit);
}

// Sends to the active unit without selecting it, so SetTexture has to come first for the same
// unit. The value is cached even where the device lacks the feature.
void GfxDevice::SetTextureBias(int unit, float bias)
{
    if (unit < 0 || unit >= kMaxTextureUnits)
        return;
    TextureUnitStateGLES& t = m_State->textures[unit];
    if (bias == t.bias)
        return;
    if (GetGraphicsCaps().hasMipLevelBias)
        GLES().TexEnvf(gl::TEXTURE_FILTER_CONTROL_EXT, gl::TEXTURE_LOD_BIAS_EXT, bias);
    t.bias = bias;
}

void GfxDevice::DeleteTexture(TextureID texture)
{
    const GLuint name = GLuint(texture);
    GLES().DeleteTextures(1, &name);
    for (int unit = 0; unit < kMaxTextureUnits; ++unit)
    {
        // GL may hand out a deleted name again. A unit still remembering it would take the new
        // texture for one already bound and skip the bind.
        if (m_State->textures[unit].texID != texture)
            continue;
        m_State->textures[unit].Reset();
        UpdateTexGenMasks(unit);
    }
}

bool GfxDevice::IsTexture(TextureID texture) const
{
    return GLES().IsTexture(GLuint(texture)) != 0;
}

// Returns null when the device cannot run the stages, so callers must check the result. A count of
// 0 is valid and may come with null stages. The object is released through DestroyCombiners.
TextureCombiners* GfxDevice::CreateTextureCombiners(int count, const TextureCombinerStage* stages,
                                                    bool /*hasVertexColorOrLighting*/, bool /*usesAddSpecular*/)
{
    if (count > GetGraphicsCaps().maxTexUnits || count < 0 || (count > 0 && stages == nullptr))
        return nullptr;
    for (int i = 0; i < count; ++i)
    {
        const TextureCombinerStage& stage = stages[i];
        // Refused here because SendCombiner looks at bit 7 alone and would program such a word as
        // a plain interpolation.
        if (IsMultiplyAdd(stage.colorCombine) || IsMultiplyAdd(stage.alphaCombine))
            return nullptr;
        if (!IsTextureDimensionSupported(stage.dimension))
            return nullptr;
    }
    TextureCombiners* combiners = new TextureCombiners();
    combiners->count = count;
    std::copy(stages, stages + std::min(count, int(kMaxTextureUnits)), combiners->stages);
    return combiners;
}

bool GfxDevice::IsTextureDimensionSupported(int dimension)
{
    if (dimension == kTexDim3D)
        return GetGraphicsCaps().has3DTextures;
    if (dimension == kTexDimCUBE)
        return GetGraphicsCaps().hasCubeMaps;
    return true;
}

void GfxDevice::DestroyCombiners(TextureCombiners*& combiners)
{
    // A later object may be allocated at the same address. Without this, NeedsTextureUnitSetups
    // could take it for the one already applied.
    if (m_State->lastCombiners == combiners)
        m_State->lastCombiners = nullptr;
    delete combiners;
    combiners = nullptr;
}

// Tells the caller whether it must gather unit setups. They can be left out only inside the render
// loop, when both combiners and source match the last ones applied; SetTextureCombiners then takes
// null setups and leaves the units as they are.
bool GfxDevice::NeedsTextureUnitSetups(const TextureCombiners* combiners, const void* source) const
{
    if (combiners == nullptr)
        return false;
    const GfxDeviceGLES& s = *m_State;
    return !(IsInsideRenderLoop() && s.lastCombiners == combiners && s.lastCombinerSource == source);
}

void GfxDevice::SetTextureCombiners(TextureCombiners* combiners, const void* source,
                                    const TextureUnitSetup* setups)
{
    if (combiners == nullptr)
        return;
    GfxDeviceGLES& s = *m_State;
    const int units = std::min(GetGraphicsCaps().maxTexUnits, int(kMaxTextureUnits));
    // The setups array needs an entry for each stage that fits the available units. Units past the
    // last stage are switched off, so a two-stage material does not inherit a third texture from
    // the one before.
    if (setups != nullptr)
    {
        s.lastCombiners = combiners;
        s.lastCombinerSource = source;
        int unit = 0;
        for (; unit < units && unit < combiners->count; ++unit)
        {
            const TextureUnitSetup& setup = setups[unit];
            ApplyTextureUnit(unit, setup.record);
            if (setup.hasConstantColor)
                GLES().TexEnvfv(gl::TEXTURE_ENV, gl::TEXTURE_ENV_COLOR, setup.constantColor);
            const TextureCombinerStage& stage = combiners->stages[unit];
            ApplyCombinerWords(unit, stage.colorCombine, stage.alphaCombine);
        }
        for (; unit < units; ++unit)
            DisableTextureUnit(unit);
    }
    // Leaves unit 0 selected whether or not setups were given. An unknown -1 also counts as
    // different and is corrected.
    if (s.activeTextureUnit != 0)
    {
        GLES().ActiveTexture(gl::TEXTURE0);
        s.activeTextureUnit = 0;
    }
}

void GfxDevice::ApplyTextureUnit(int unit, const TextureUnitRecord& record)
{
    // Goes first because it selects the unit that SetTextureBias below silently relies on.
    SetTexture(unit, record.texture, record.GetDimension());
    if (unit >= 0 && unit < kMaxTextureUnits)
        SetTextureTransform(unit, record.GetDimension(), record.GetTexGen(), record.identity, record.matrix);
    m_TextureVectors.Replace(record.propertyID, record.scaleOffset);
    SetTextureBias(unit, record.mipBias);
}

void GfxDevice::ApplyCombinerWords(int unit, uint32_t colorWord, uint32_t alphaWord)
{
    TextureUnitStateGLES& t = m_State->textures[unit];
    if (colorWord != t.color)
    {
        // GL ignores the combiner settings unless the environment mode is COMBINE, so the mode is
        // sent along with each changed word.
        GLES().TexEnvi(gl::TEXTURE_ENV, gl::TEXTURE_ENV_MODE, GLint(gl::COMBINE));
        SendCombiner(colorWord, kColorNames, false);
        t.color = colorWord;
        // A dot product into colour and alpha leaves the alpha combiner
        // unused; an interpolation by constant or primary alpha has the same
        // low bits in its operation byte but needs it.
        const uint32_t operation = (colorWord >> 8) & 0xFF;
        if ((operation & 0x80) == 0 && ((operation & 7) == 6 || (operation & 7) == 7))
        {
            t.alpha = alphaWord;
            return;
        }
    }
    if (alphaWord != t.alpha)
    {
        GLES().TexEnvi(gl::TEXTURE_ENV, gl::TEXTURE_ENV_MODE, GLint(gl::COMBINE));
        SendCombiner(alphaWord, kAlphaNames, true);
        t.alpha = alphaWord;
    }
}

// Forgets which combiners were applied last, so the next draw gathers its setups again. The words
// cached per unit stay, and those that are unchanged are still not resent.
void GfxDevice::InvalidateTexEnvCache()
{
    m_State->lastCombiners = nullptr;
    m_State->lastCombinerSource = nullptr;
}

// The unit is used as an index unchecked and must be a valid one. A disabled unit answers false
// even if its recorded mode generates coordinates.
bool GfxDevice::IsUnitTexGenFromPosition(int unit) const
{
    const TextureUnitStateGLES& t = m_State->textures[unit];
    return t.enabled && (t.texGen == kTexGenObject || t.texGen == kTexGenEyeLinear);
}

bool GfxDevice::IsUnitTexGenFromNormal(int unit) const
{
    const TextureUnitStateGLES& t = m_State->textures[unit];
    return t.enabled && t.texGen == kTexGenSphereMap;
}

bool GfxDevice::HasPositionTexGen() const
{
    return m_State->texGenFromPositionMask != 0;
}

bool GfxDevice::HasNormalTexGen() const
{
    return m_State->texGenFromNormalMask != 0;
}

// The last point before a draw at which the view and world matrices are final, so texture matrices
// built from them are correct.
void GfxDevice::BeforeDrawCall()
{
    ApplyTextureUnitState();
}

void GfxDevice::ApplyTextureUnitState()
{
    GfxDeviceGLES& s = *m_State;
    const GLESFunctions& gles = GLES();
    const int units = std::min(GetGraphicsCaps().maxTexUnits, int(kMaxTextureUnits));
    bool touchedTextureMatrix = false;
    for (int unit = 0; unit < units; ++unit)
    {
        TextureUnitStateGLES& t = s.textures[unit];
        if (!t.enabled)
            continue;
        ActivateUnit(unit);
        // These modes need no matrix beyond the unit's own, so that one is loaded directly.
        if (t.texGen <= kTexGenDisabled || t.texGen == kTexGenObject)
        {
            // The load is skipped only when identity is wanted and already in place. Any other
            // matrix is loaded on each draw, as its contents are not compared.
            if (!(t.identityMatrix && t.identityLoaded))
            {
                gles.MatrixMode(gl::TEXTURE);
                touchedTextureMatrix = true;
                if (t.identityMatrix)
                    gles.LoadIdentity();
                else
                    gles.LoadMatrixf(t.matrix.m_Data);
            }
            t.identityLoaded = t.identityMatrix;
            continue;
        }
        // The product loaded below replaces whatever was there, so a later switch back to identity
        // must not be skipped.
        t.identityLoaded = false;
        Matrix4x4f worldView;
        MultiplyMatrices4x4(&s.viewMatrix, &s.worldMatrix, &worldView);
        Matrix4x4f generated;
        if (t.texGen == kTexGenEyeLinear)
        {
            generated = worldView;
        }
        else if (t.texGen == kTexGenSphereMap)
        {
            // Eye-space normals into 0..1: 0.5 + 0.5 * n.xy, the object's
            // uniform scale divided out.
            Matrix4x4f m = worldView;
            // Normals are directions, so the object's position must not shift them.
            m.SetTranslation(Vector3f(0.0f, 0.0f, 0.0f));
            // The length of the first column is the object's scale. At scale 2 the factor is 0.5 /
            // 2 = 0.25; a unit normal along x comes out 2 long and maps to 0.25 * 2 + 0.5 = 1. A
            // zero length gives factor 0 instead of a division by zero.
            const float length = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
            const float scale = length > 0.0f ? 0.5f / length : 0.0f;
            Matrix4x4f scaleBias;
            scaleBias.SetIdentity();
            scaleBias.Get(0, 0) = scale;
            scaleBias.Get(1, 1) = scale;
            scaleBias.Get(2, 2) = 0.0f;
            scaleBias.Get(0, 3) = 0.5f;
            scaleBias.Get(1, 3) = 0.5f;
            MultiplyMatrices4x4(&scaleBias, &m, &generated);
        }
        else if (t.texGen == kTexGenCubeReflect || t.texGen == kTexGenCubeNormal)
        {
            gles.MatrixMode(gl::TEXTURE);
            touchedTextureMatrix = true;
            gles.LoadIdentity();
            ErrorString("TexGen cube modes are not supported by OpenGLES!");
            continue;
        }
        else
        {
            continue;
        }
        Matrix4x4f textureMatrix;
        // Generation is applied to the input first and the unit's own matrix second, so tiling and
        // offset act on the generated coordinates.
        MultiplyMatrices4x4(&t.matrix, &generated, &textureMatrix);
        gles.MatrixMode(gl::TEXTURE);
        touchedTextureMatrix = true;
        gles.LoadMatrixf(textureMatrix.m_Data);
    }
    // SetWorldMatrix expects MODELVIEW to be selected; left on TEXTURE, the next object's
    // transform would land in a texture matrix.
    if (touchedTextureMatrix)
        gles.MatrixMode(gl::MODELVIEW);
}
