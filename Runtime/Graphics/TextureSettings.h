#pragma once
// The sampler settings of a texture and the engine-wide anisotropy limits
// they are clamped to when applied.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Serialize/SerializeMacros.h"

enum TextureFilterMode
{
    kTexFilterNearest = 0,
    kTexFilterBilinear = 1,
    kTexFilterTrilinear = 2,
};

enum TextureWrapMode
{
    kTexWrapRepeat = 0,
    kTexWrapClamp = 1,
};

struct GLTextureSettings
{
    DECLARE_SERIALIZE(GLTextureSettings)

    GLTextureSettings() { Reset(); }

    int m_FilterMode;
    int m_Aniso;  // 0 means none
    float m_MipBias;
    int m_WrapMode;

    void Reset();
    // Filter clamped to 0..2, wrap to 0..1; aniso and bias are kept.
    void CheckConsistency();
    // Sends filter, wrap and the clamped anisotropy to the device for a
    // texture name the device knows; nothing for one never uploaded. The mip
    // bias travels with the texture environments instead.
    void Apply(TextureID texture, int dimension, bool hasMipMaps) const;
    // The anisotropy Apply asks for: 1 without filtering or anisotropy, else
    // the level clamped to the user limits.
    int GetAppliedAnisotropy() const;
};

template <class TransferFunction>
void GLTextureSettings::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_FilterMode, "m_FilterMode");
    transfer.Transfer(m_Aniso, "m_Aniso");
    transfer.Transfer(m_MipBias, "m_MipBias");
    transfer.Transfer(m_WrapMode, "m_WrapMode");
}

// The user anisotropy limits (1 and 16 at start); values outside 1..16 are
// reported and kept.
void SetAnisoLimits(int minimum, int maximum);
void GetAnisoLimits(int& minimum, int& maximum);
