/*
 * Keeps a light's settings and carries them to what depends on them: the level's light manager, a
 * halo, a flare and the record used for fixed-function lighting. Changes reach the halo and flare
 * through UpdateHalo and UpdateFlare, while the device record is only flagged stale and rebuilt by
 * the next GetVertexLight. AttachToManagers and DetachFromManagers bracket the registration, whose
 * manager index, halo handle and flare handle read -1, 0 and -1 when there is none. Transform
 * messages refresh the cached matrix, the manager's bounds and the effects.
 */
#include "Runtime/Camera/Light.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Camera/CameraClasses.h"
#include "Runtime/Camera/FlareManager.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfers.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Utilities/LogAssert.h"

IMPLEMENT_OBJECT_CLASS_WITH_CALLBACKS(Light, &Light::InitializeClass, nullptr)

namespace
{
const float kDegToRad = 3.14159265358979323846f / 180.0f;

// The cast relies on InitializeClass registering this handler under Light's own class ID, so the
// receiver must be a Light.
void OnLightTransformChanged(Object* receiver, int, const MessageData&)
{
    static_cast<Light*>(receiver)->TransformChanged();
}

int LayerMaskOf(const GameObject& go)
{
    // A layer outside 0..31 gives an empty mask, since shifting a 32-bit value by 32 or more is
    // undefined. Layer 5 gives 32, and the unsigned 1 lets layer 31 use the top bit.
    const int layer = go.GetLayer();
    return layer >= 0 && layer < 32 ? int(1u << layer) : 0;
}
} // namespace

void Light::InitializeClass()
{
    GameObject::AddMessageCallback(kClassID, kTransformChanged, &OnLightTransformChanged, 0);
    ShaderKeywords::FindOrAdd("VERTEXLIGHT_ON");
}

// Starts unregistered, with every handle at its "none" value. m_VertexLight is not filled here;
// the false m_VertexLightValid makes GetVertexLight build it before handing it out.
Light::Light(BaseAllocator* allocator, ObjectCreationMode mode)
    : Behaviour(allocator, mode), m_WorldToLight(Matrix4x4f::identity), m_Color(1, 1, 1, 1),
      m_CullingMask(0xFFFFFFFFu), m_Intensity(1.0f), m_Range(10.0f), m_SpotAngle(30.0f), m_CookieSize(10.0f),
      m_CotanHalfSpotAngle(0.0f), m_RenderMode(kLightRenderAuto), m_Lightmapping(kLightmappingAuto),
      m_Type(kLightPoint), m_DrawHalo(false), m_ActuallyLightmapped(false), m_LightManagerIndex(-1),
      m_HaloHandle(0), m_FlareHandle(-1), m_VertexLightValid(false)
{
    UpdateSpotCotangent();
}

Light::~Light()
{
    // DetachFromManagers puts the handles back to their "none" values, so after a detach neither
    // entry is deleted a second time.
    if (m_HaloHandle != 0)
        if (HaloManager* halos = GetHaloManager())
            halos->DeleteHalo(m_HaloHandle);
    if (m_FlareHandle != -1)
        GetFlareManager().DeleteFlare(m_FlareHandle);
}

// Only stored settings are transferred. The cached matrix, spot cotangent, manager index, effect
// handles and device record are runtime state, rebuilt or assigned after loading.
template <class TransferFunction> void Light::Transfer(TransferFunction& transfer)
{
    TRANSFER_BASE_CLASS(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Type, "m_Type", 0x800);
    transfer.Transfer(m_Color, "m_Color", 0x800);
    transfer.Transfer(m_Intensity, "m_Intensity");
    transfer.Transfer(m_Range, "m_Range", 0x800);
    transfer.Transfer(m_SpotAngle, "m_SpotAngle", 0x800);
    transfer.Transfer(m_CookieSize, "m_CookieSize");
    transfer.Transfer(m_Shadows, "m_Shadows");
    transfer.Transfer(m_Cookie, "m_Cookie");
    transfer.Transfer(m_DrawHalo, "m_DrawHalo", 0x800);
    transfer.Transfer(m_ActuallyLightmapped, "m_ActuallyLightmapped");
    // Pads the stream after the two bools so that the fields behind them start aligned; a new bool
    // belongs before this call.
    transfer.Align();
    transfer.Transfer(m_Flare, "m_Flare");
    transfer.Transfer(m_RenderMode, "m_RenderMode");
    transfer.Transfer(m_CullingMask, "m_CullingMask");
    transfer.Transfer(m_Lightmapping, "m_Lightmapping");
}

IMPLEMENT_OBJECT_SERIALIZE(Light)

void Light::Reset()
{
    Behaviour::Reset();
    m_Shadows.Reset();
    m_Color = ColorRGBAf(1, 1, 1, 1);
    m_Intensity = 1.0f;
    m_SpotAngle = 30.0f;
    m_Lightmapping = kLightmappingAuto;
    m_Range = 10.0f;
    m_CookieSize = 10.0f;
    m_RenderMode = kLightRenderAuto;
    m_DrawHalo = false;
    m_Type = kLightPoint;
    m_CullingMask.m_Bits = 0xFFFFFFFFu;
    // The manager index and the effect handles are left alone because they describe live
    // registrations, not settings.
    m_VertexLightValid = false;
    UpdateSpotCotangent();
}

// Forces the settings into usable ranges and drops a cookie that does not fit the light type. The
// spot cotangent is not recomputed here; SetCookie calls PropertiesChanged afterwards, which does
// that.
void Light::CheckConsistency()
{
    Behaviour::CheckConsistency();
    if (Texture* cookie = m_Cookie)
    {
        const bool cube = Object::IsDerivedFrom(cookie, Cubemap::kClassID);
        // A point light needs a cubemap and every other type needs a texture that is not one, so a
        // mismatch either way clears the cookie without a message.
        if ((m_Type == kLightPoint) != cube)
            m_Cookie = PPtr<Texture>();
        else if (m_Type == kLightSpot && cookie->GetDataWidth() != cookie->GetDataHeight())
        {
            ErrorStringObject("Spotlight cookies must be square (width and height must be equal)",
                              GetInstanceID());
            m_Cookie = PPtr<Texture>();
        }
    }
    // Written so that NaN also lands inside the range.
    if (!(m_Range >= 0.0f))
        m_Range = 0.0f;
    // The comparison is false for NaN, which therefore becomes 1. Staying within 1..179 keeps the
    // sine in UpdateSpotCotangent well away from zero.
    m_SpotAngle = m_SpotAngle >= 1.0f ? std::min(m_SpotAngle, 179.0f) : 1.0f;
    if (!(m_CookieSize >= 0.0f))
        m_CookieSize = 0.0f;
    if (!(m_Intensity >= 0.0f))
        m_Intensity = 0.0f;
    m_Intensity = std::min(m_Intensity, 8.0f);
    m_Shadows.m_Bias = m_Shadows.m_Bias >= 0.0f ? std::min(m_Shadows.m_Bias, 10.0f) : 0.0f;
    m_Shadows.m_Softness = m_Shadows.m_Softness >= 1.0f ? std::min(m_Shadows.m_Softness, 8.0f) : 1.0f;
    m_Shadows.m_SoftnessFade =
        m_Shadows.m_SoftnessFade >= 0.1f ? std::min(m_Shadows.m_SoftnessFade, 5.0f) : 0.1f;
    m_VertexLightValid = false;
}

Transform* Light::GetTransformIfExists() const
{
    GameObject* go = GetGameObjectPtr();
    return go != nullptr ? go->QueryComponent<Transform>() : nullptr;
}

// A light without a game object or transform counts as standing at the world origin.
Vector3f Light::GetWorldPosition() const
{
    Transform* transform = GetTransformIfExists();
    return transform != nullptr ? transform->GetPosition() : Vector3f::zero;
}

// FindObjectLights culls spot lights with this cached matrix, not with the live transform, so it
// has to be refreshed whenever the transform moves.
void Light::CacheWorldToLight()
{
    Transform* transform = GetTransformIfExists();
    m_WorldToLight = transform != nullptr ? transform->GetUnscaledWorldToLocalMatrix() : Matrix4x4f::identity;
}

void Light::Awake(AwakeFromLoadMode mode)
{
    Behaviour::Awake(mode);
    // With bit 0 of the mode clear, a light that is already lit brings its matrix, manager bounds
    // and effects in line with the loaded values.
    if ((int(mode) & 1) == 0 && IsLit())
    {
        CacheWorldToLight();
        if (m_LightManagerIndex != -1)
            if (RenderSettings* settings = GetRenderSettingsIfExists())
                settings->GetLightManager().UpdateLight(*this, m_LightManagerIndex);
        UpdateHalo();
        UpdateFlare();
    }
    m_VertexLightValid = false;
    // Runs for every mode, lit or not, because the spot cotangent is not serialized and must
    // follow the loaded angle.
    PropertiesChanged();
}

void Light::AttachToManagers()
{
    // Without render settings the index stays -1, and later updates and the detach skip the
    // manager; the halo and flare are still set up.
    RenderSettings* settings = GetRenderSettingsIfExists();
    if (settings != nullptr)
        m_LightManagerIndex = settings->GetLightManager().AddLight(*this);
    CacheWorldToLight();
    UpdateHalo();
    UpdateFlare();
}

// Each handle is reset even if its manager is already gone, so a repeated call does nothing and a
// later attach starts afresh.
void Light::DetachFromManagers()
{
    if (m_LightManagerIndex != -1)
    {
        if (RenderSettings* settings = GetRenderSettingsIfExists())
            settings->GetLightManager().RemoveLight(*this, m_LightManagerIndex);
        m_LightManagerIndex = -1;
    }
    if (m_HaloHandle != 0)
    {
        if (HaloManager* halos = GetHaloManager())
            halos->DeleteHalo(m_HaloHandle);
        m_HaloHandle = 0;
    }
    if (m_FlareHandle != -1)
    {
        GetFlareManager().DeleteFlare(m_FlareHandle);
        m_FlareHandle = -1;
    }
}

void Light::TransformChanged()
{
    if (IsAddedToManager())
    {
        CacheWorldToLight();
        if (m_LightManagerIndex != -1)
            if (RenderSettings* settings = GetRenderSettingsIfExists())
                settings->GetLightManager().UpdateLight(*this, m_LightManagerIndex);
        PropertiesChanged();
    }
    // Outside the check on purpose: GetVertexLight can be called on an unregistered light too, and
    // its record holds position and direction.
    m_VertexLightValid = false;
}

float Light::AttenuationAtSquaredDistance(float sqrDistance) const
{
    // 25 / 0 would make the product at the light's own position NaN.
    if (!(m_Range > 0.0f))
        return 0.0f;
    // For range 10 the factor is 25 / 100 = 0.25, so the result is 1 at the light and 1 / 26,
    // about 0.04, at distance 10. BuildVertexLight uses the same factor for the device.
    return 1.0f / (1.0f + (25.0f / (m_Range * m_Range)) * sqrDistance);
}

void Light::SetType(int type)
{
    m_Type = type;
    m_VertexLightValid = false;
    PropertiesChanged();
}

void Light::SetColor(const ColorRGBAf& color)
{
    m_Color = color;
    // The flag has to be cleared by each setter, because PropertiesChanged refreshes the halo and
    // flare but does not touch the device record.
    m_VertexLightValid = false;
    PropertiesChanged();
}

void Light::SetIntensity(float intensity)
{
    // NaN fails the comparison and becomes 0; 12 becomes 8.
    m_Intensity = intensity >= 0.0f ? std::min(intensity, 8.0f) : 0.0f;
    m_VertexLightValid = false;
    PropertiesChanged();
}

void Light::SetRange(float range)
{
    m_Range = range;
    m_VertexLightValid = false;
    PropertiesChanged();
}

void Light::SetSpotAngle(float angle)
{
    m_SpotAngle = angle;
    m_VertexLightValid = false;
    // Besides the effects, this recomputes the cotangent that the light manager uses to build the
    // spot frustum.
    PropertiesChanged();
}

void Light::SetDrawHalo(bool draw)
{
    m_DrawHalo = draw;
    UpdateHalo();
}

Texture* Light::GetCookie() const
{
    return m_Cookie;
}

void Light::SetCookie(Texture* cookie)
{
    PPtr<Texture> reference(cookie);
    if (reference == m_Cookie)
        return;
    m_Cookie = reference;
    // May clear the cookie just stored if it does not suit the light type, so GetCookie can return
    // null right after a non-null texture was set.
    CheckConsistency();
    PropertiesChanged();
}

Flare* Light::GetFlare() const
{
    return m_Flare;
}

void Light::SetFlare(Flare* flare)
{
    PPtr<Flare> reference(flare);
    if (reference == m_Flare)
        return;
    m_Flare = reference;
    // An unlit light only remembers the flare; AttachToManagers creates the entry later. Setting
    // null on a lit light makes UpdateFlare delete the entry.
    if (IsLit())
        UpdateFlare();
}

void Light::UpdateSpotCotangent()
{
    // At the default 30 degrees the half angle is 15 and the cotangent about 3.73; narrower cones
    // give larger values.
    const float halfAngle = 0.5f * m_SpotAngle * kDegToRad;
    m_CotanHalfSpotAngle = std::cos(halfAngle) / std::sin(halfAngle);
}

void Light::PropertiesChanged()
{
    UpdateSpotCotangent();
    UpdateHalo();
    UpdateFlare();
}

// Brings the halo entry in line with the current state: creates it on first need, updates it while
// wanted, and deletes it once the halo is switched off or the light is no longer lit.
void Light::UpdateHalo()
{
    HaloManager* halos = GetHaloManager();
    if (m_DrawHalo && IsLit() && halos != nullptr)
    {
        const RenderSettings* settings = GetRenderSettingsIfExists();
        const float strength = settings != nullptr ? settings->GetHaloStrength() : 0.5f;
        if (m_HaloHandle == 0)
            m_HaloHandle = halos->AddHalo();
        // With strength 0.5, intensity 2 and alpha 1 the factor is 1, leaving the colour as it is;
        // at range 10 the halo size passed below is 5.
        const float k = strength * m_Intensity * m_Color.a;
        ColorRGBA32 color;
        ColorRGBAfToPackedColorRGBA(&color.r,
                                    ColorRGBAf(m_Color.r * k, m_Color.g * k, m_Color.b * k, m_Color.a * k));
        halos->UpdateHalo(m_HaloHandle, GetWorldPosition(), color, strength * m_Range,
                          LayerMaskOf(GetGameObject()));
    }
    else if (m_HaloHandle != 0)
    {
        if (halos != nullptr)
            halos->DeleteHalo(m_HaloHandle);
        // Cleared even without a halo manager, so a stale handle is not used against a later one.
        m_HaloHandle = 0;
    }
}

void Light::UpdateFlare()
{
    Flare* flare = m_Flare;
    if (flare != nullptr && IsLit())
    {
        // For a directional light the position argument carries the transform's world-space
        // forward direction, since such a light has no place of its own.
        const bool directional = m_Type == kLightDirectional;
        Transform* transform = GetTransformIfExists();
        Vector3f position = Vector3f::zero;
        if (transform != nullptr)
            position =
                directional ? transform->TransformDirection(Vector3f(0, 0, 1)) : transform->GetPosition();
        FlareManager& flares = GetFlareManager();
        if (m_FlareHandle == -1)
            m_FlareHandle = flares.AddFlare();
        const RenderSettings* settings = GetRenderSettingsIfExists();
        flares.UpdateFlare(m_FlareHandle, flare, position, directional,
                           settings != nullptr ? settings->GetFlareStrength() : 1.0f, m_Color * m_Intensity,
                           LayerMaskOf(GetGameObject()), 6);
    }
    else if (m_FlareHandle != -1)
    {
        GetFlareManager().DeleteFlare(m_FlareHandle);
        m_FlareHandle = -1;
    }
}

// Fills the cached device record from the settings and the live transform. GetVertexLight calls it
// only when the record is stale.
void Light::BuildVertexLight()
{
    GfxVertexLight& record = m_VertexLight;
    record.color = m_Color * m_Intensity;
    record.range = m_Range;
    if (m_Type != kLightSpot && m_Type != kLightDirectional && m_Type != kLightPoint)
    {
        ErrorStringObject("Unsupported light type", GetInstanceID());
        return;
    }
    Transform* transform = GetTransformIfExists();
    const Vector3f position = transform != nullptr ? transform->GetPosition() : Vector3f::zero;
    const Vector3f forward =
        transform != nullptr ? transform->TransformDirection(Vector3f(0, 0, 1)) : Vector3f(0, 0, 1);
    record.type = m_Type;
    if (m_Type == kLightDirectional)
    {
        // The w component tells the two kinds apart: 0 marks a direction, 1 a position. A
        // directional light does not fade, hence the zero attenuation, and its spot angle of -1
        // marks it as no spot.
        record.position = Vector4f(forward.x, forward.y, forward.z, 0.0f);
        record.spotDirection = Vector4f(1, 0, 0, 0);
        record.quadAtten = 0.0f;
        record.spotAngle = -1.0f;
        return;
    }
    record.position = Vector4f(position.x, position.y, position.z, 1.0f);
    // A light of range 0 would give 25 / 0; the largest float keeps GL's
    // attenuation finite and lights (almost) nothing.
    record.quadAtten = m_Range > 0.0f ? 25.0f / (m_Range * m_Range) : FLT_MAX;
    // A tiny positive range passes the test above but still overflows: at 1e-20 the quotient is
    // beyond the largest float.
    if (!std::isfinite(record.quadAtten))
        record.quadAtten = FLT_MAX;
    if (m_Type == kLightSpot)
    {
        record.spotDirection = Vector4f(forward.x, forward.y, forward.z, 0.0f);
        record.spotAngle = m_SpotAngle;
    }
    else
    {
        record.spotDirection = Vector4f(1, 0, 0, 0);
        record.spotAngle = -1.0f;
    }
}

// The reference points at the light's own record, so its contents change when a later call
// rebuilds it.
const GfxVertexLight& Light::GetVertexLight()
{
    if (!m_VertexLightValid)
    {
        BuildVertexLight();
        m_VertexLightValid = true;
    }
    return m_VertexLight;
}

void Light::SetupVertexLight(int index)
{
    GetGfxDevice().SetLight(index, GetVertexLight());
}

void SetupVertexLightsWithAmbient(Light* const* lights, int count)
{
    GfxDevice& device = GetGfxDevice();
    const RenderSettings* settings = GetRenderSettingsIfExists();
    ColorRGBAf ambient = settings != nullptr ? settings->GetAmbientLight() : ColorRGBAf(0, 0, 0, 1);
    // Only the colour channels are halved: an ambient of 0.4 is sent as 0.2, and alpha stays
    // unchanged.
    ambient.r *= 0.5f;
    ambient.g *= 0.5f;
    ambient.b *= 0.5f;
    device.SetAmbient(ambient);
    // Counts device slots apart from the array position so that null entries leave no gap: for A,
    // null, B the lights go to slots 0 and 1, and switching off starts at 2.
    int index = 0;
    for (int i = 0; i < count; ++i)
        if (lights[i] != nullptr)
            lights[i]->SetupVertexLight(index++);
    device.DisableLights(index);
}
