#pragma once
// A texture environment: the runtime binding of one texture property, which
// texture it shows, of which dimension, with which texture matrix and
// coordinate generation. Property sets hold one per texture property and
// the device holds the built-in ones; applying a pass binds each stage's
// environment to its texture unit.
//
// This is the part the graphics device draws with: the texture, its
// dimension, the matrix and texgen mode, the mip bias and an optional
// constant colour. Binding texture objects, their lists and the placement
// setters come with the runtime shader objects.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Matrix4x4.h"

namespace Zelvik
{
class TexEnv
{
public:
    TexEnv() = default;

    // Shows a device texture directly.
    void SetTextureID(TextureID texture, int dimension)
    {
        m_Texture = texture;
        m_Dimension = dimension;
    }
    TextureID GetTextureID() const { return m_Texture; }
    int GetDimension() const { return m_Dimension; }
    int GetDeclaredDimension() const { return m_DeclaredDimension; }
    void SetDeclaredDimension(int dimension) { m_DeclaredDimension = dimension; }

    void SetTexGenMode(int mode) { m_TexGen = mode; }
    int GetTexGenMode() const { return m_TexGen; }

    void SetMatrix(const Matrix4x4f& matrix)
    {
        m_Matrix = matrix;
        m_IsIdentity = false;
    }
    void ResetTransform()
    {
        m_Matrix = Matrix4x4f::identity;
        m_IsIdentity = true;
    }
    const Matrix4x4f& GetMatrix() const { return m_Matrix; }
    bool IsIdentity() const { return m_IsIdentity; }

    void SetMipBias(float bias) { m_MipBias = bias; }
    float GetMipBias() const { return m_MipBias; }

    // 3D textures and cube maps need device support this device lacks.
    static bool IsDimensionSupported(int dimension) { return dimension != kTexDim3D && dimension != kTexDimCUBE; }

private:
    int m_Dimension = kTexDimNone;
    int m_DeclaredDimension = kTexDimAny;
    TextureID m_Texture = 0;
    float m_MipBias = 0.0f;
    Matrix4x4f m_Matrix = Matrix4x4f::identity;
    bool m_IsIdentity = true;
    int m_TexGen = kTexGenDisabled;
};

// One texture stage of a pass: the texture property it shows, its colour and
// alpha combiner words and the property of its constant colour, if any.
struct TextureBinding
{
    int texEnvName = -1;
    uint32_t combColor = 0x01010000;
    uint32_t combAlpha = 0x01050004;
    int constantColorName = -1;
    bool usesConstantColor = false;
};
} // namespace Zelvik
