#pragma once
// The light component: its stored settings, the record it hands to the
// fixed-function device as one of the eight GL lights, its entry in the
// level's light manager, and its halo and flare entries. Rendering reaches
// lights only through the light manager. Main thread only.

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Serialize/SerializeMacros.h"
#include "Runtime/Utilities/BitField.h"

class Texture;
class Flare;
class Transform;

enum LightType
{
    kLightSpot = 0,
    kLightDirectional = 1,
    kLightPoint = 2,
};

enum LightRenderMode
{
    kLightRenderAuto = 0,
    kLightRenderImportant = 1,
    kLightRenderNotImportant = 2,
};

enum LightmappingMode
{
    kLightmappingRealtimeOnly = 0,
    kLightmappingAuto = 1,
    kLightmappingBakedOnly = 2,
};

struct ShadowSettings
{
    DECLARE_SERIALIZE(ShadowSettings)
    int m_Type = 0;
    int m_Resolution = -1;
    float m_Strength = 1.0f;
    int m_Projection = 1;
    float m_Bias = 0.05f;
    float m_Softness = 4.0f;
    float m_SoftnessFade = 1.0f;

    void Reset() { *this = ShadowSettings(); }
};

template <class TransferFunction> void ShadowSettings::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Type, "m_Type", 0x800);
    transfer.Transfer(m_Resolution, "m_Resolution");
    transfer.Transfer(m_Strength, "m_Strength");
    transfer.Transfer(m_Projection, "m_Projection");
    transfer.Transfer(m_Bias, "m_Bias");
    transfer.Transfer(m_Softness, "m_Softness");
    transfer.Transfer(m_SoftnessFade, "m_SoftnessFade");
}

class Light : public Behaviour
{
    DECLARE_OBJECT_CLASS(Light, Behaviour, 108)
    DECLARE_OBJECT_SERIALIZE()
public:
    Light(BaseAllocator* allocator, ObjectCreationMode mode);
    ~Light() override;

    void Awake(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void AttachToManagers() override;
    void DetachFromManagers() override;

    // Class start-up: the transform-changed handler.
    static void InitializeClass();

    // 1 / (1 + 25 / range^2 x q) for a squared distance q; 0 for a light of
    // no range, which lights nothing.
    float AttenuationAtSquaredDistance(float sqrDistance) const;

    int GetType() const { return m_Type; }
    void SetType(int type);
    const ColorRGBAf& GetColor() const { return m_Color; }
    void SetColor(const ColorRGBAf& color);
    float GetIntensity() const { return m_Intensity; }
    // Clamped to 0..8.
    void SetIntensity(float intensity);
    float GetRange() const { return m_Range; }
    void SetRange(float range);
    float GetSpotAngle() const { return m_SpotAngle; }
    void SetSpotAngle(float angle);
    float GetCookieSize() const { return m_CookieSize; }
    void SetCookieSize(float size) { m_CookieSize = size; }
    int GetShadowType() const { return m_Shadows.m_Type; }
    void SetShadowType(int type) { m_Shadows.m_Type = type; }
    ShadowSettings& GetShadowSettings() { return m_Shadows; }
    Texture* GetCookie() const;
    void SetCookie(Texture* cookie);
    Flare* GetFlare() const;
    void SetFlare(Flare* flare);
    int GetCullingMask() const { return int(m_CullingMask.m_Bits); }
    void SetCullingMask(int mask) { m_CullingMask.m_Bits = uint32_t(mask); }
    int GetRenderMode() const { return m_RenderMode; }
    void SetRenderMode(int mode) { m_RenderMode = mode; }
    int GetLightmapping() const { return m_Lightmapping; }
    void SetLightmapping(int mode) { m_Lightmapping = mode; }
    bool GetActuallyLightmapped() const { return m_ActuallyLightmapped; }
    void SetActuallyLightmapped(bool baked) { m_ActuallyLightmapped = baked; }
    bool GetDrawHalo() const { return m_DrawHalo; }
    void SetDrawHalo(bool draw);
    float GetSpotCotangent() const { return m_CotanHalfSpotAngle; }
    // The lightmapping mode when the light was baked, else 0 (lights always).
    int GetLightmappingForRender() const { return m_ActuallyLightmapped ? m_Lightmapping : 0; }

    // The unscaled world-to-local matrix of the light's transform.
    const Matrix4x4f& GetWorldToLightMatrix() const { return m_WorldToLight; }
    Vector3f GetWorldPosition() const;
    int GetLightManagerIndex() const { return m_LightManagerIndex; }
    int GetHaloHandle() const { return m_HaloHandle; }
    int GetFlareHandle() const { return m_FlareHandle; }

    // The device record, rebuilt when stale.
    const GfxVertexLight& GetVertexLight();
    void SetupVertexLight(int index);

    // Spot cotangent, halo and flare after a change of the settings.
    void PropertiesChanged();
    void UpdateHalo();
    void UpdateFlare();
    void TransformChanged();

private:
    void BuildVertexLight();
    void UpdateSpotCotangent();
    void CacheWorldToLight();
    Transform* GetTransformIfExists() const;
    bool IsLit() const { return GetEnabled() && IsActive(); }

    Matrix4x4f m_WorldToLight;
    ShadowSettings m_Shadows;
    ColorRGBAf m_Color;
    PPtr<Flare> m_Flare;
    PPtr<Texture> m_Cookie;
    BitField m_CullingMask;
    float m_Intensity;
    float m_Range;
    float m_SpotAngle;
    float m_CookieSize;
    float m_CotanHalfSpotAngle;
    int m_RenderMode;
    int m_Lightmapping;
    int m_Type;
    bool m_DrawHalo;
    bool m_ActuallyLightmapped;
    int m_LightManagerIndex;
    int m_HaloHandle;
    int m_FlareHandle;
    GfxVertexLight m_VertexLight;
    bool m_VertexLightValid;
};

// The script call that sets up vertex lights: the render settings' ambient
// with red, green and blue halved, the non-null lights in order from GL light
// 0, the rest switched off.
void SetupVertexLightsWithAmbient(Light* const* lights, int count);
