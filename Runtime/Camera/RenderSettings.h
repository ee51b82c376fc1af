#pragma once
// The level's scene-wide look: fog, ambient light, the skybox material, the
// strengths of halos and flares and the halo fall-off texture; it owns the
// level's light manager. Fog reaches the device through built-in shader
// properties and the global fog mode every pass without its own reads.

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Serialize/SerializeMacros.h"

class Texture2D;
class Material;

class RenderSettings : public LevelGameManager
{
    DECLARE_OBJECT_CLASS(RenderSettings, LevelGameManager, 104)
    DECLARE_OBJECT_SERIALIZE()
public:
    RenderSettings(BaseAllocator* allocator, ObjectCreationMode mode);

    void Awake(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;

    // Class start-up: the built-in textures (once a device exists) and the
    // lightmap keywords.
    static void InitializeClass();

    LightManager& GetLightManager() { return m_LightManager; }

    bool GetUseFog() const { return m_Fog; }
    void SetUseFog(bool fog);
    int GetFogMode() const { return m_FogMode; }
    // A mode outside 0..3 becomes 3 (exponential squared).
    void SetFogMode(int mode);
    const ColorRGBAf& GetFogColor() const { return m_FogColor; }
    void SetFogColor(const ColorRGBAf& color);
    float GetFogDensity() const { return m_FogDensity; }
    void SetFogDensity(float density);
    float GetLinearFogStart() const { return m_LinearFogStart; }
    void SetLinearFogStart(float start);
    float GetLinearFogEnd() const { return m_LinearFogEnd; }
    void SetLinearFogEnd(float end);
    const ColorRGBAf& GetAmbientLight() const { return m_AmbientLight; }
    void SetAmbientLight(const ColorRGBAf& color);
    float GetHaloStrength() const { return m_HaloStrength; }
    void SetHaloStrength(float strength);
    float GetFlareStrength() const { return m_FlareStrength; }
    void SetFlareStrength(float strength);
    Material* GetSkyboxMaterial() const;
    void SetSkyboxMaterial(Material* material);

    // The fog values as built-in vectors, then the global fog mode.
    void ApplyFogParams();
    // The halo texture, or the built-in one, as "_HaloFalloff".
    void ApplyHaloTexture();
    // The ambient light halved in all four channels, to the device.
    void ApplyAmbient() const;
    // 1 - exp(-(density z)^2) while fog is on, whatever the mode; else 0.
    float FogFactor(float z) const;
    // Halo and flare of every loaded light.
    static void RefreshLightEffects();

private:
    LightManager m_LightManager;
    ColorRGBAf m_AmbientLight;
    float m_HaloStrength;
    float m_FlareStrength;
    bool m_Fog;
    int m_FogMode;
    ColorRGBAf m_FogColor;
    float m_LinearFogStart;
    float m_LinearFogEnd;
    float m_FogDensity;
    PPtr<Texture2D> m_SpotCookie;
    PPtr<Texture2D> m_HaloTexture;
    PPtr<Material> m_SkyboxMaterial;
};

// The manager of slot 18; GetRenderSettings expects it to exist.
RenderSettings& GetRenderSettings();
RenderSettings* GetRenderSettingsIfExists();
