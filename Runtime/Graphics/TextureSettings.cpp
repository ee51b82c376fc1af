/*
 * Keeps sampler settings and sends them to the device. The anisotropy limits are shared by all
 * textures and read when settings are applied, so a changed limit reaches a texture with its next
 * Apply while m_Aniso keeps its stored value.
 */
#include "Runtime/Graphics/TextureSettings.h"

#include <algorithm>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
int gUserMinAniso = 1;
int gUserMaxAniso = 16;
} // namespace

void SetAnisoLimits(int minimum, int maximum)
{
    gUserMinAniso = minimum;
    gUserMaxAniso = maximum;
    if (minimum < 1)
        ErrorString("gUserMinAniso < 1");
    if (maximum > 16)
        ErrorString("gUserMaxAniso > 16");
}

void GetAnisoLimits(int& minimum, int& maximum)
{
    minimum = gUserMinAniso;
    maximum = gUserMaxAniso;
}

void GLTextureSettings::Reset()
{
    m_FilterMode = kTexFilterBilinear;
    m_Aniso = 1;
    m_MipBias = 0.0f;
    m_WrapMode = kTexWrapRepeat;
}

void GLTextureSettings::CheckConsistency()
{
    m_FilterMode = std::clamp(m_FilterMode, 0, 2);
    m_WrapMode = std::clamp(m_WrapMode, 0, 1);
}

int GLTextureSettings::GetAppliedAnisotropy() const
{
    // This comes before the user minimum, which therefore can't force anisotropy on: with limits 4
    // and 8, a level of 0 gives 1, 2 gives 4 and 16 gives 8.
    if (m_Aniso == 0 || m_FilterMode == kTexFilterNearest)
        return 1;
    if (m_Aniso < gUserMinAniso)
        return gUserMinAniso;
    if (m_Aniso > gUserMaxAniso)
        return gUserMaxAniso;
    return m_Aniso;
}

void GLTextureSettings::Apply(TextureID texture, int dimension, bool hasMipMaps) const
{
    GfxDevice* device = GetGfxDeviceIfExists();
    if (device == nullptr || !device->IsTexture(texture))
        return;
    device->SetTextureParams(texture, dimension, m_FilterMode, m_WrapMode, GetAppliedAnisotropy(), hasMipMaps);
}
