/*
 * Holds a level's fog, ambient, halo and flare values and passes them on to the shaders, the
 * device and the lights. Loading fills the fields through Transfer, CheckConsistency brings some
 * of them into range, and Awake then sends fog and halo texture to the built-in shader properties.
 * After that the fog setters store one value and call ApplyFogParams, which sends the whole fog
 * state again, while the halo and flare setters make the loaded lights rebuild their effects.
 * Ambient light reaches the device only when ApplyAmbient is called.
 */
#include "Runtime/Camera/RenderSettings.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "External/zelvik/Library/ShaderLibraryState.h"
#include "External/zelvik/Library/ShaderLookups.h"
#include "External/zelvik/Library/TexEnv.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfers.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderKeywords.h"

IMPLEMENT_OBJECT_CLASS_WITH_CALLBACKS(RenderSettings, &RenderSettings::InitializeClass, nullptr)

namespace
{
// Fog modes are 0 (none) to 3; anything else would reach GL without a GL
// value, and -1 would read as "use the global mode" in passes.
int ValidFogMode(int mode)
{
    return mode >= 0 && mode <= 3 ? mode : 3;
}

void SetBuiltinVector(const char* name, const Vector4f& value)
{
    static_assert(sizeof(Vector4f) == 16, "four floats");
    // A name without a built-in vector gives null, and the value is then dropped silently.
    if (Vector4f* vector = Zelvik::GetBuiltinVector(FastPropertyName(name).index))
        *vector = value;
}
} // namespace

void RenderSettings::InitializeClass()
{
    if (GetGfxDeviceIfExists() != nullptr)
        InitializeBuiltinTextures();
    ShaderKeywords::FindOrAdd("LIGHTMAP_OFF");
    ShaderKeywords::FindOrAdd("LIGHTMAP_ON");
}

// These defaults are repeated in Reset, so a change to one belongs in the other as well.
RenderSettings::RenderSettings(BaseAllocator* allocator, ObjectCreationMode mode)
    : LevelGameManager(allocator, mode), m_AmbientLight(0.2f, 0.2f, 0.2f, 1.0f), m_HaloStrength(0.5f),
      m_FlareStrength(1.0f), m_Fog(false), m_FogMode(3), m_FogColor(0.5f, 0.5f, 0.5f, 1.0f),
      m_LinearFogStart(0.0f), m_LinearFogEnd(300.0f), m_FogDensity(0.01f)
{
}

template <class TransferFunction> void RenderSettings::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Fog, "m_Fog", 0x800);
    // The bool before this takes one byte, so the stream is aligned before the four-byte values
    // that follow.
    transfer.Align();
    transfer.Transfer(m_FogColor, "m_FogColor", 0x800);
    transfer.Transfer(m_FogMode, "m_FogMode", 0x800);
    transfer.Transfer(m_FogDensity, "m_FogDensity", 0x800);
    transfer.Transfer(m_LinearFogStart, "m_LinearFogStart", 0x800);
    transfer.Transfer(m_LinearFogEnd, "m_LinearFogEnd", 0x800);
    transfer.Transfer(m_AmbientLight, "m_AmbientLight", 0x800);
    transfer.Transfer(m_SkyboxMaterial, "m_SkyboxMaterial", 0x800);
    transfer.Transfer(m_HaloStrength, "m_HaloStrength");
    transfer.Transfer(m_FlareStrength, "m_FlareStrength");
    transfer.Transfer(m_HaloTexture, "m_HaloTexture");
    transfer.Transfer(m_SpotCookie, "m_SpotCookie");
    TRANSFER_BASE_CLASS(transfer);
}

IMPLEMENT_OBJECT_SERIALIZE(RenderSettings)

void RenderSettings::Reset()
{
    // Only the fields change here. The shader properties keep the old fog until ApplyFogParams
    // runs, and the texture and skybox references are left as they are.
    LevelGameManager::Reset();
    m_Fog = false;
    m_FogMode = 3;
    m_FogColor = ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f);
    m_LinearFogStart = 0.0f;
    m_LinearFogEnd = 300.0f;
    m_FogDensity = 0.01f;
    m_AmbientLight = ColorRGBAf(0.2f, 0.2f, 0.2f, 1.0f);
    m_HaloStrength = 0.5f;
    m_FlareStrength = 1.0f;
}

void RenderSettings::CheckConsistency()
{
    // Written so that NaN lands inside the range too.
    m_FogDensity = m_FogDensity >= 0.0f ? std::min(m_FogDensity, 1.0f) : 0.0f;
    // A strength of 1.7 becomes 1, while -0.2 and NaN both fail the comparison and become 0.
    m_HaloStrength = m_HaloStrength >= 0.0f ? std::min(m_HaloStrength, 1.0f) : 0.0f;
    m_FogMode = ValidFogMode(m_FogMode);
}

void RenderSettings::Awake(AwakeFromLoadMode mode)
{
    LevelGameManager::Awake(mode);
    ApplyFogParams();
    ApplyHaloTexture();
    if (GfxDevice* device = GetGfxDeviceIfExists())
        device->DisableLights(0);
    // An odd mode value skips the refresh of the lights; an even one, such as 0, runs it.
    if ((int(mode) & 1) == 0)
        RefreshLightEffects();
}

void RenderSettings::ApplyFogParams()
{
    // Each scalar is copied into all four components, so a shader reads the same number from
    // whichever component it uses.
    const float s = m_LinearFogStart, e = m_LinearFogEnd, d = m_FogDensity;
    SetBuiltinVector("nivex_FogStart", Vector4f(s, s, s, s));
    SetBuiltinVector("nivex_FogEnd", Vector4f(e, e, e, e));
    SetBuiltinVector("nivex_FogDensity", Vector4f(d, d, d, d));
    SetBuiltinVector("nivex_FogColor", Vector4f(m_FogColor.r, m_FogColor.g, m_FogColor.b, m_FogColor.a));
    // With fog off the global mode is 0 but m_FogMode keeps its value, so switching fog on again
    // restores the chosen mode. The range check is repeated so that this does not depend on
    // CheckConsistency having run.
    Zelvik::SetCurrentFogMode(m_Fog ? ValidFogMode(m_FogMode) : 0);
}

void RenderSettings::ApplyHaloTexture()
{
    Zelvik::TexEnv* env = Zelvik::GetBuiltinTexEnv(FastPropertyName("_HaloFalloff").index);
    if (env == nullptr)
        return;
    Texture2D* texture = m_HaloTexture;
    // A level without its own halo texture falls back to the built-in one. If that is missing too,
    // the property keeps what it had.
    if (texture == nullptr)
        texture = GetBuiltinHaloTexture();
    if (texture == nullptr)
        return;
    // SetTexture takes the address of the first of four adjacent floats, or null if there is no
    // such vector.
    Vector4f* texelSize = Zelvik::GetBuiltinVector(FastPropertyName("_HaloFalloff_TexelSize").index);
    env->SetTexture(texture, texelSize != nullptr ? &texelSize->x : nullptr);
}

void RenderSettings::ApplyAmbient() const
{
    // The default (0.2, 0.2, 0.2, 1) is sent as (0.1, 0.1, 0.1, 0.5).
    GetGfxDevice().SetAmbient(m_AmbientLight * 0.5f);
}

float RenderSettings::FogFactor(float z) const
{
    if (!m_Fog)
        return 0.0f;
    // With density 0.01, z = 100 gives f = 1 and a factor of about 0.63, and z = 200 gives f = 2
    // and about 0.98. Squaring drops the sign, so -z gives the same result as z.
    const float f = m_FogDensity * z;
    return 1.0f - std::exp(-(f * f));
}

void RenderSettings::RefreshLightEffects()
{
    std::vector<Object*> lights;
    Object::FindObjectsOfClassID(Light::kClassID, &lights);
    for (Object* object : lights)
    {
        // The unchecked cast relies on the search by class ID returning nothing but lights.
        Light* light = static_cast<Light*>(object);
        light->UpdateHalo();
        light->UpdateFlare();
    }
}

void RenderSettings::SetUseFog(bool fog)
{
    m_Fog = fog;
    ApplyFogParams();
}

void RenderSettings::SetFogMode(int mode)
{
    // The corrected mode is what gets stored: after SetFogMode(-1), GetFogMode returns 3.
    m_FogMode = ValidFogMode(mode);
    ApplyFogParams();
}

void RenderSettings::SetFogColor(const ColorRGBAf& color)
{
    m_FogColor = color;
    ApplyFogParams();
}

void RenderSettings::SetFogDensity(float density)
{
    m_FogDensity = density;
    ApplyFogParams();
}

void RenderSettings::SetLinearFogStart(float start)
{
    m_LinearFogStart = start;
    ApplyFogParams();
}

void RenderSettings::SetLinearFogEnd(float end)
{
    m_LinearFogEnd = end;
    ApplyFogParams();
}

void RenderSettings::SetAmbientLight(const ColorRGBAf& color)
{
    m_AmbientLight = color;
    ApplyFogParams();
}

void RenderSettings::SetHaloStrength(float strength)
{
    // Stored before the refresh, so a light that reads the strength while rebuilding its halo gets
    // the new value.
    m_HaloStrength = strength;
    RefreshLightEffects();
}

void RenderSettings::SetFlareStrength(float strength)
{
    m_FlareStrength = strength;
    RefreshLightEffects();
}

Material* RenderSettings::GetSkyboxMaterial() const
{
    return m_SkyboxMaterial;
}

void RenderSettings::SetSkyboxMaterial(Material* material)
{
    // Only the reference is replaced; nothing is sent to the device here.
    m_SkyboxMaterial = PPtr<Material>(material);
}

RenderSettings* GetRenderSettingsIfExists()
{
    // The result is null while the slot is empty, so code that may run without a level's settings
    // has to test it.
    return static_cast<RenderSettings*>(GetGlobalManagerIfExists(kRenderSettingsSlot));
}

RenderSettings& GetRenderSettings()
{
    return *GetRenderSettingsIfExists();
}
