/*
 * Holds what a texture property brings to a texture unit: the texture, its dimension and a UV
 * transform. Binding fills the texture fields, the placement setters store their values and
 * rebuild m_Matrix through RecomputeMatrix, and PrepareUnit turns the outcome into a record for
 * the device. For drawing, CreateStageCombiners first makes the combiners from the stages;
 * SetStageCombiners then finds each unit's environment with GetStageTexEnv, prepares it and passes
 * the records on.
 */
#include "External/zelvik/Library/TexEnv.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "External/zelvik/Library/ParserShader.h"
#include "External/zelvik/Library/ShaderLibraryState.h"
#include "External/zelvik/Library/ShaderLookups.h"
#include "External/zelvik/Library/ShaderProperties.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace Zelvik
{
// The test lets kTexDimAny through as the highest index, so the table needs a name for each value
// up to it, in the order of the constants.
const char* GetTextureDimensionName(int dimension)
{
    static const char* const kNames[] = {"NONE", "1D", "2D", "3D", "cubemap", "any"};
    return dimension >= 0 && dimension <= kTexDimAny ? kNames[dimension] : "?";
}

TexEnv::TexEnv()
    : m_Dimension(kTexDimNone), m_DeclaredDimension(kTexDimAny), m_GivenTexture(0), m_EffectiveTexture(0),
      m_Node(this), m_UVScaleU(1.0f), m_UVScaleV(1.0f), m_MipBias(0.0f), m_Matrix(Matrix4x4f::identity),
      m_MatrixProperty(-1), m_ScaleX(1.0f), m_ScaleY(1.0f), m_OffsetX(0.0f), m_OffsetY(0.0f), m_PivotX(0.0f),
      m_PivotY(0.0f), m_Rotation(0.0f), m_IsIdentity(true), m_TexGen(kTexGenDisabled), m_DefaultTextureProperty(-1)
{
}

// The default property is only recorded here. The effective texture stays 0 until a bind, an
// unbind or PrepareUnit supplies one.
TexEnv::TexEnv(const ParserTexture& parsed) : TexEnv()
{
    if (!parsed.defaultName.empty())
        m_DefaultTextureProperty = FastPropertyName(parsed.defaultName.c_str()).index;
    if (!parsed.matrixName.empty())
    {
        m_MatrixProperty = FastPropertyName(parsed.matrixName.c_str()).index;
        // The property's matrix is known only when drawing, so the transform cannot be taken for
        // the identity.
        m_IsIdentity = false;
    }
    m_Dimension = parsed.dimension;
    m_DeclaredDimension = parsed.dimension;
    m_TexGen = parsed.texGenMode;
}

// The node must name this environment as its owner, not the source's, so it is built here and
// CopyValues fills in the rest.
TexEnv::TexEnv(const TexEnv& other) : m_Node(this)
{
    CopyValues(other);
}

TexEnv& TexEnv::operator=(const TexEnv& other)
{
    // Copying onto itself would take the node out of its texture's list and then link it after
    // itself.
    if (&other != this)
        CopyValues(other);
    return *this;
}

void TexEnv::CopyValues(const TexEnv& other)
{
    m_Dimension = other.m_Dimension;
    m_DeclaredDimension = other.m_DeclaredDimension;
    m_GivenTexture = other.m_GivenTexture;
    m_EffectiveTexture = other.m_EffectiveTexture;
    m_UVScaleU = other.m_UVScaleU;
    m_UVScaleV = other.m_UVScaleV;
    m_MipBias = other.m_MipBias;
    m_Matrix = other.m_Matrix;
    m_MatrixProperty = other.m_MatrixProperty;
    m_ScaleX = other.m_ScaleX;
    m_ScaleY = other.m_ScaleY;
    m_OffsetX = other.m_OffsetX;
    m_OffsetY = other.m_OffsetY;
    m_PivotX = other.m_PivotX;
    m_PivotY = other.m_PivotY;
    m_Rotation = other.m_Rotation;
    m_IsIdentity = other.m_IsIdentity;
    m_TexGen = other.m_TexGen;
    m_DefaultTextureProperty = other.m_DefaultTextureProperty;
    // The copy shows the same texture, so it hears of its changes too.
    m_Node.RemoveFromList();
    // Linking next to the source's node changes that node's links, hence the cast; the source's
    // values are not touched.
    m_Node.LinkAfter(const_cast<TexEnvListNode&>(other.m_Node));
}

// Finds the texture to show when none is given: a tagged ID names a built-in environment, another
// ID is looked up in the global sheet. The result is 0 when there is no default property or no
// environment for it.
TextureID TexEnv::DefaultPropertyTexture() const
{
    if (m_DefaultTextureProperty == -1)
        return 0;
    const TexEnv* source = nullptr;
    if (IsTaggedID(m_DefaultTextureProperty))
        source = GetBuiltinTexEnv(m_DefaultTextureProperty);
    else if (const ShaderProperties* global = GetGlobalProperties())
        source = global->FindTexEnv(m_DefaultTextureProperty);
    // This environment may itself be the global entry for the property. Reading it would then give
    // back the very texture that UnbindTexture is replacing.
    return source != nullptr && source != this ? source->m_EffectiveTexture : 0;
}

// The default's texture is taken once, at this moment; a later change of the default property is
// not followed. Placement and declared dimension stay as they were.
void TexEnv::UnbindTexture()
{
    m_GivenTexture = 0;
    m_EffectiveTexture = DefaultPropertyTexture();
    m_Dimension = kTexDimNone;
    m_UVScaleU = 1.0f;
    m_UVScaleV = 1.0f;
    m_MipBias = 0.0f;
}

void TexEnv::BindTexture(Texture* texture)
{
    if (texture == nullptr)
    {
        UnbindTexture();
        return;
    }
    // Dimension, UV scale and mip bias are copied from the texture, so these fields hold its state
    // at the time of binding.
    m_GivenTexture = texture->GetTextureID();
    m_EffectiveTexture = m_GivenTexture;
    m_Dimension = texture->GetDimension();
    m_UVScaleU = texture->GetUVScaleX();
    m_UVScaleV = texture->GetUVScaleY();
    m_MipBias = texture->GetMipMapBias();
    texture->GetTexEnvUsers().PushBack(m_Node);
}

// With a null texture, texelInfo is left unwritten. A dimension mismatch is only reported, after
// the texture has been bound and its sizes handed out.
void TexEnv::SetTexture(Texture* texture, float texelInfo[4])
{
    BindTexture(texture);
    if (texture == nullptr)
        return;
    if (texelInfo != nullptr)
    {
        texelInfo[0] = texture->GetTexelSizeX();
        texelInfo[1] = texture->GetTexelSizeY();
        texelInfo[2] = float(texture->GetDataWidth());
        texelInfo[3] = float(texture->GetDataHeight());
    }
    if (m_DeclaredDimension != kTexDimAny && m_DeclaredDimension != m_Dimension)
        ErrorString(StringPrintf("Error assigning %s texture to %s texture property: Dimensions must match",
                                 GetTextureDimensionName(m_Dimension), GetTextureDimensionName(m_DeclaredDimension)));
}

// Shows a texture known only by its ID. With no Texture object behind it the environment leaves
// the user list, so changes to the earlier texture no longer reach it; the given texture and the
// dimension keep their old values.
void TexEnv::SetTextureID(TextureID texture, float uScale, float vScale)
{
    m_EffectiveTexture = texture;
    m_MipBias = 0.0f;
    m_UVScaleU = uScale;
    m_UVScaleV = vScale;
    m_Node.RemoveFromList();
}

namespace
{
const float kIdentityEpsilon = 1e-6f;
}

// Snaps to exactly 1 only when both components are close: (1.0000005, 1) is stored as (1, 1),
// while (1, 2) is stored as given and clears the flag. The flag is not raised again here, since
// the offset or rotation may still differ from the identity.
void TexEnv::SetScale(float x, float y)
{
    if (std::fabs(x - 1.0f) < kIdentityEpsilon && std::fabs(y - 1.0f) < kIdentityEpsilon)
    {
        m_ScaleX = 1.0f;
        m_ScaleY = 1.0f;
    }
    else
    {
        m_ScaleX = x;
        m_ScaleY = y;
        m_IsIdentity = false;
    }
    RecomputeMatrix();
}

void TexEnv::SetOffset(float x, float y)
{
    if (std::fabs(x) < kIdentityEpsilon && std::fabs(y) < kIdentityEpsilon)
    {
        m_OffsetX = 0.0f;
        m_OffsetY = 0.0f;
    }
    else
    {
        m_OffsetX = x;
        m_OffsetY = y;
        m_IsIdentity = false;
    }
    RecomputeMatrix();
}

void TexEnv::SetRotation(float degrees)
{
    m_Rotation = degrees;
    if (std::fabs(degrees) >= kIdentityEpsilon)
        m_IsIdentity = false;
    RecomputeMatrix();
}

// The pivot has an effect only together with a rotation, and SetRotation clears the identity flag,
// so it is left alone here.
void TexEnv::SetPivot(float x, float y)
{
    m_PivotX = x;
    m_PivotY = y;
    RecomputeMatrix();
}

// Unlike SetScale and SetOffset, this stores the value without snapping and clears the identity
// flag even for a neutral value. An index outside 0 to 3 changes nothing.
void TexEnv::SetTransformComponent(int index, float value)
{
    float* const components[4] = {&m_ScaleX, &m_ScaleY, &m_OffsetX, &m_OffsetY};
    if (index < 0 || index > 3)
        return;
    *components[index] = value;
    m_IsIdentity = false;
    RecomputeMatrix();
}

// Elements are stored by column: 0 and 1 are the factors of u, 4 and 5 those of v, 12 and 13 the
// translation. Without rotation the pivot drops out and scale and offset go straight in.
void TexEnv::RecomputeMatrix()
{
    Matrix4x4f& m = m_Matrix;
    m.SetIdentity();
    if (m_Rotation == 0.0f)
    {
        m.m_Data[0] = m_ScaleX;
        m.m_Data[5] = m_ScaleY;
        m.m_Data[12] = m_OffsetX;
        m.m_Data[13] = m_OffsetY;
        return;
    }
    // Degrees to radians: 90 / 360 * 2 * pi is about 1.5708.
    const float angle = m_Rotation / 360.0f * 2.0f * 3.1415927f;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    m.SetZero();
    m.m_Data[0] = m_ScaleX * c;
    m.m_Data[1] = -(s * m_ScaleX);
    m.m_Data[4] = m_ScaleY * s;
    m.m_Data[5] = m_ScaleY * c;
    // The translation is chosen so that the pivot lands on pivot plus offset. For 90 degrees,
    // scale 1, offset 0 and pivot (0.5, 0.5), cosine is about 0 and sine 1: element 12 is 0.5 -
    // 0.5 = 0 and element 13 is 0.5 + 0.5 = 1, so (u, v) becomes (v, 1 - u) and the centre stays
    // put.
    m.m_Data[12] = m_PivotX + m_OffsetX - m_PivotX * (m_ScaleX * c) - m_ScaleY * s * m_PivotY;
    m.m_Data[13] = m_PivotY + m_OffsetY + s * m_ScaleX * m_PivotX - m_PivotY * (m_ScaleY * c);
    // SetZero wiped the diagonal, so the two entries that rotation does not use go back to 1.
    m.m_Data[10] = 1.0f;
    m.m_Data[15] = 1.0f;
}

// The matrix property is dropped because PrepareUnit would prefer it to this matrix. The stored
// scale, offset and rotation are not changed, so the next placement setter rebuilds m_Matrix from
// them and discards this one.
void TexEnv::SetMatrix(const Matrix4x4f& matrix)
{
    m_MatrixProperty = -1;
    m_Matrix = matrix;
    m_IsIdentity = false;
}

// Raises the identity flag again, which the placement setters do not do. The bound texture is not
// affected.
void TexEnv::ResetTransform()
{
    m_MatrixProperty = -1;
    m_Matrix = Matrix4x4f::identity;
    m_IsIdentity = true;
    m_ScaleX = 1.0f;
    m_ScaleY = 1.0f;
    m_OffsetX = 0.0f;
    m_OffsetY = 0.0f;
    m_PivotX = 0.0f;
    m_PivotY = 0.0f;
    m_Rotation = 0.0f;
}

void TexEnv::PrepareUnit(int propertyID, const ShaderProperties* props, TextureUnitRecord& record)
{
    // The fallback is kept in m_EffectiveTexture, so later draws use it without another lookup,
    // while m_GivenTexture is left unchanged.
    if (m_EffectiveTexture == 0)
    {
        m_EffectiveTexture = GetDefaultTextureForDimension(m_DeclaredDimension);
        if (m_Dimension == kTexDimNone || m_Dimension == kTexDimAny)
            m_Dimension = kTexDim2D;
    }
    record.texture = m_EffectiveTexture;
    record.propertyID = propertyID;
    const Matrix4x4f& matrix = m_MatrixProperty != -1 ? Zelvik::GetMatrix(props, m_MatrixProperty) : m_Matrix;
    for (int i = 0; i < 16; ++i)
        record.matrix[i] = matrix.m_Data[i];
    record.identity = m_IsIdentity && m_MatrixProperty == -1;
    record.scaleOffset[0] = m_ScaleX;
    record.scaleOffset[1] = m_ScaleY;
    record.scaleOffset[2] = m_OffsetX;
    record.scaleOffset[3] = m_OffsetY;
    // Scales the first two rows, translation included, as if the UV scale were applied after the
    // matrix. With scale 2, offset 0.5 and UV scale 0.5, elements 0 and 12 become 1 and 0.25, and
    // u = 1 gives 1.25, half of 2.5. Only the record changes, so repeated draws do not scale
    // twice.
    if (m_UVScaleU != 1.0f || m_UVScaleV != 1.0f)
    {
        record.identity = false;
        for (int i = 0; i < 4; ++i)
        {
            record.matrix[i * 4] *= m_UVScaleU;
            record.matrix[i * 4 + 1] *= m_UVScaleV;
        }
        record.scaleOffset[0] = m_ScaleX * m_UVScaleU;
        record.scaleOffset[1] = m_ScaleY * m_UVScaleV;
    }
    // Packs two 4-bit values into one byte, the dimension low and the generation mode high:
    // dimension 2 with mode 1 gives 0x12.
    record.mode = uint8_t((m_Dimension & 0x0F) | ((m_TexGen & 0x0F) << 4));
    record.mipBias = m_MipBias;
}

TexEnv* GetStageTexEnv(const TextureStage& stage, const ShaderProperties* props)
{
    TexEnv* texEnv = FindTexEnv(props, stage.textureID, kTexDimAny);
    // The stage's matrix is set on the environment that was found, not on a copy, so it is in
    // place when PrepareUnit picks the matrix.
    if (stage.matrixID != -1)
        texEnv->SetMatrixProperty(stage.matrixID);
    return texEnv;
}

TextureCombiners* CreateStageCombiners(GfxDevice& device, int count, const TextureStage* stages,
                                       const ShaderProperties* props, bool hasVertexColorOrLighting,
                                       bool usesAddSpecular)
{
    // A negative count has to be refused before the cast to size_t, which would turn it into a
    // huge size. A count of 0 is accepted even with null stages.
    if (count < 0 || (count > 0 && stages == nullptr))
        return nullptr;
    std::vector<TextureCombinerStage> compiled(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        compiled[i].colorCombine = stages[i].colorCombine;
        compiled[i].alphaCombine = stages[i].alphaCombine;
        // The dimension comes from the texture environment found through props at this call, not
        // from the stage.
        compiled[i].dimension = GetTexEnvInfo(props, stages[i].textureID).dimension;
    }
    return device.CreateTextureCombiners(count, compiled.data(), hasVertexColorOrLighting, usesAddSpecular);
}

void SetStageCombiners(GfxDevice& device, TextureCombiners* combiners, const TextureStage* stages,
                       const ShaderProperties* props)
{
    if (!device.NeedsTextureUnitSetups(combiners, props))
    {
        device.SetTextureCombiners(combiners, props, nullptr);
        return;
    }
    TextureUnitSetup setups[kMaxTextureUnits];
    // The smallest limit wins, so setups is not overrun and stages past the hardware's units are
    // not prepared: 4 stages on a device with 2 units fill 2 setups.
    const int units =
        std::min(std::min(GetGraphicsCaps().maxTexUnits, int(kMaxTextureUnits)), combiners->count);
    for (int unit = 0; unit < units; ++unit)
    {
        const TextureStage& stage = stages[unit];
        TextureUnitSetup& setup = setups[unit];
        GetStageTexEnv(stage, props)->PrepareUnit(stage.textureID, props, setup.record);
        setup.hasConstantColor = stage.hasConstantColor;
        // The colour is written only when the stage has one, so hasConstantColor must be tested
        // before constantColor is read.
        if (stage.hasConstantColor)
        {
            const Vector4f color = Resolve(stage.constantColor, props);
            setup.constantColor[0] = color.x;
            setup.constantColor[1] = color.y;
            setup.constantColor[2] = color.z;
            setup.constantColor[3] = color.w;
        }
    }
    // The setups live on this stack frame, so the pointer is good only during the call.
    device.SetTextureCombiners(combiners, props, setups);
}
} // namespace Zelvik
