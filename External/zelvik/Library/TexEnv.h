#pragma once
// A texture environment: the runtime binding of one texture property, which
// texture it shows, of which dimension, with which texture-coordinate
// transform and generation mode. Property sheets hold one per texture
// property, the device's block the built-in ones and the library one default
// per dimension. Before a draw each stage's environment fills its per-unit
// record (PrepareUnit), which the device shows on the unit.
//
// An environment that shows a Texture asset is linked into that texture's
// list of environments, so the texture can push later changes of its mip
// bias and UV scale, and can unlink every environment when it dies.

#include <cstdint>

#include "External/zelvik/Library/TextureStage.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Utilities/IntrusiveList.h"

class GfxDevice;
class Texture;
struct TextureCombiners;
struct TextureUnitRecord;

namespace Zelvik
{
class ShaderProperties;
class TexEnv;
struct ParserTexture;

// Names of texture dimensions in messages: "NONE", "1D", "2D", "3D",
// "cubemap", "any"; "?" outside 0..5.
const char* GetTextureDimensionName(int dimension);

// The node a texture's environment list holds; it knows its environment.
struct TexEnvListNode : IntrusiveListNode
{
    explicit TexEnvListNode(TexEnv* inOwner) : owner(inOwner) {}
    TexEnv* owner;
};

class TexEnv
{
public:
    // Declared dimension "any", no texture, identity transform.
    TexEnv();
    // A property's default from the description: default texture name,
    // matrix property name, dimension and texgen mode.
    explicit TexEnv(const ParserTexture& parsed);
    // Copies every value; a linked source gets the copy beside it in its
    // texture's list.
    TexEnv(const TexEnv& other);
    TexEnv& operator=(const TexEnv& other);
    ~TexEnv() = default;

    // Binds a texture (or, with null, unbinds: the environment then shows its
    // default-texture property's texture). texelInfo, when given and a
    // texture is bound, receives (texel width, texel height, data width,
    // data height). A dimension that differs from the declared one is
    // reported and bound all the same.
    void SetTexture(Texture* texture, float texelInfo[4] = nullptr);
    // The binding part of SetTexture without its message (property sheets
    // report the mismatch themselves, with the property's name).
    void BindTexture(Texture* texture);
    void UnbindTexture();
    // Shows a device texture directly (immediate drawing); leaves the
    // texture's list, keeps the given texture and the dimensions.
    void SetTextureID(TextureID texture, float uScale, float vScale);

    TextureID GetGivenTexture() const { return m_GivenTexture; }
    TextureID GetEffectiveTexture() const { return m_EffectiveTexture; }
    int GetDimension() const { return m_Dimension; }
    int GetDeclaredDimension() const { return m_DeclaredDimension; }
    void SetDeclaredDimension(int dimension) { m_DeclaredDimension = dimension; }
    int GetDefaultTextureProperty() const { return m_DefaultTextureProperty; }
    bool IsLinked() const { return m_Node.IsInList(); }

    void SetTexGenMode(int mode) { m_TexGen = mode; }
    int GetTexGenMode() const { return m_TexGen; }

    // Transform. Scale and offset equal to the identity's (within 1e-6) keep
    // the identity flag.
    void SetScale(float x, float y);
    void SetOffset(float x, float y);
    void SetRotation(float degrees);
    void SetPivot(float x, float y);
    // 0 scale x, 1 scale y, 2 offset x, 3 offset y.
    void SetTransformComponent(int index, float value);
    void SetMatrix(const Matrix4x4f& matrix);
    void ResetTransform();
    // The matrix is read from that property instead of the own matrix.
    void SetMatrixProperty(int propertyID)
    {
        m_MatrixProperty = propertyID;
        m_IsIdentity = false;
    }
    int GetMatrixProperty() const { return m_MatrixProperty; }
    const Matrix4x4f& GetMatrix() const { return m_Matrix; }
    bool IsIdentity() const { return m_IsIdentity; }
    float GetScaleX() const { return m_ScaleX; }
    float GetScaleY() const { return m_ScaleY; }
    float GetOffsetX() const { return m_OffsetX; }
    float GetOffsetY() const { return m_OffsetY; }
    float GetPivotX() const { return m_PivotX; }
    float GetPivotY() const { return m_PivotY; }
    float GetRotation() const { return m_Rotation; }

    // Values the bound texture pushes.
    void SetMipBias(float bias) { m_MipBias = bias; }
    float GetMipBias() const { return m_MipBias; }
    void SetUVScale(float u, float v)
    {
        m_UVScaleU = u;
        m_UVScaleV = v;
    }
    float GetUVScaleU() const { return m_UVScaleU; }
    float GetUVScaleV() const { return m_UVScaleV; }

    // Fills the device's record of a unit for a draw with property set P.
    void PrepareUnit(int propertyID, const ShaderProperties* props, TextureUnitRecord& record);

private:
    void CopyValues(const TexEnv& other);
    void RecomputeMatrix();
    TextureID DefaultPropertyTexture() const;

    int m_Dimension;
    int m_DeclaredDimension;
    TextureID m_GivenTexture;
    TextureID m_EffectiveTexture;
    TexEnvListNode m_Node;
    float m_UVScaleU, m_UVScaleV;
    float m_MipBias;
    Matrix4x4f m_Matrix;
    int m_MatrixProperty;
    float m_ScaleX, m_ScaleY, m_OffsetX, m_OffsetY, m_PivotX, m_PivotY, m_Rotation;
    bool m_IsIdentity;
    int m_TexGen;
    int m_DefaultTextureProperty;
};

// The environment a stage shows with property set P: FindTexEnv for any
// dimension, with the stage's matrix property put on it.
TexEnv* GetStageTexEnv(const TextureStage& stage, const ShaderProperties* props);

// The device's combiners for a pass's stages shown with property set P (the
// dimension of each stage's texture decides as much as its combine words);
// null when the device cannot run them.
TextureCombiners* CreateStageCombiners(GfxDevice& device, int count, const TextureStage* stages,
                                       const ShaderProperties* props, bool hasVertexColorOrLighting,
                                       bool usesAddSpecular);
// Resolves each stage's environment and constant colour with P and hands
// them to the device's units; resolves nothing while the units still show
// them.
void SetStageCombiners(GfxDevice& device, TextureCombiners* combiners, const TextureStage* stages,
                       const ShaderProperties* props);
} // namespace Zelvik
