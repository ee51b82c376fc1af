// Internal-call bodies of lights, the level's render and lightmap settings
// and occlusion areas.

#include <vector>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoObjectBridge.h"
#include "Runtime/Mono/RecordedException.h"
#include "Runtime/Shaders/Material.h"

namespace
{
// All Light bodies that take a self go through this lookup. When it gives null, the setters do
// nothing and the getters return 0 or null, except the colour getter, which leaves its output
// unwritten.
Light* Self(MonoObject* self)
{
    return NativeObjectOrRecord<Light>(self);
}

// Refreshes what the light derives from its fields after a direct store.
void LightChanged(Light& light)
{
    // The order matters: PropertiesChanged has to work from the fields as CheckConsistency leaves
    // them.
    light.CheckConsistency();
    light.PropertiesChanged();
}

// The fields of the managed LightmapData, found by name.
struct LightmapDataFields
{
    // A null class means that the manager or the class was not found, and both field handles are
    // then null as well. A handle can also be null on its own when the class has no field of that
    // name.
    MonoClass* klass = nullptr;
    MonoClassField* lightmap = nullptr;
    MonoClassField* indirect = nullptr;
};

// The lookup is done anew on each call and nothing is cached, so no handle from a previously
// loaded assembly can be left over.
LightmapDataFields FindLightmapDataFields()
{
    LightmapDataFields fields;
    if (MonoManager* manager = MonoManagerInstanceIfExists())
        fields.klass = manager->FindEngineClass("LightmapData", true);
    if (fields.klass != nullptr)
    {
        fields.lightmap = mono_class_get_field_from_name(fields.klass, "m_Lightmap");
        fields.indirect = mono_class_get_field_from_name(fields.klass, "m_IndirectLightmap");
    }
    return fields;
}

// A missing field reads as null, so a lightmap whose field was not found is treated as one that is
// not set. The runtime copies the reference into the local variable, which is why its address is
// passed.
MonoObject* ReadReference(MonoObject* object, MonoClassField* field)
{
    MonoObject* value = nullptr;
    if (field != nullptr)
        mono_field_get_value(object, field, &value);
    return value;
}

// The runtime's field store takes the collector's write barrier.
void WriteReference(MonoObject* object, MonoClassField* field, MonoObject* value)
{
    // For a reference field the runtime expects the reference itself here, not its address as in
    // ReadReference. Passing the address would store a pointer that is not an object.
    if (field != nullptr)
        mono_field_set_value(object, field, value);
}
} // namespace

extern "C" int Light_CUSTOM_get_type(MonoObject* self)
{
    Light* light = Self(self);
    return light != nullptr ? light->GetType() : 0;
}

extern "C" void Light_CUSTOM_set_type(MonoObject* self, int type)
{
    if (Light* light = Self(self))
        light->SetType(type);
}

extern "C" void Light_CUSTOM_INTERNAL_get_color(MonoObject* self, ColorRGBAf* value)
{
    // Without a light the output is not written, so the caller's colour keeps whatever it held
    // before.
    if (Light* light = Self(self))
        *value = light->GetColor();
}

extern "C" void Light_CUSTOM_INTERNAL_set_color(MonoObject* self, const ColorRGBAf* value)
{
    if (Light* light = Self(self))
        light->SetColor(*value);
}

extern "C" float Light_CUSTOM_get_intensity(MonoObject* self)
{
    Light* light = Self(self);
    return light != nullptr ? light->GetIntensity() : 0.0f;
}

extern "C" void Light_CUSTOM_set_intensity(MonoObject* self, float value)
{
    if (Light* light = Self(self))
        light->SetIntensity(value);
}

extern "C" float Light_CUSTOM_get_range(MonoObject* self)
{
    Light* light = Self(self);
    return light != nullptr ? light->GetRange() : 0.0f;
}

// A range that is not above 0 (NaN included) stores 0.
extern "C" void Light_CUSTOM_set_range(MonoObject* self, float value)
{
    if (Light* light = Self(self))
        light->SetRange(value > 0.0f ? value : 0.0f);
}

extern "C" float Light_CUSTOM_get_spotAngle(MonoObject* self)
{
    Light* light = Self(self);
    return light != nullptr ? light->GetSpotAngle() : 0.0f;
}

extern "C" void Light_CUSTOM_set_spotAngle(MonoObject* self, float value)
{
    if (Light* light = Self(self))
    {
        // The setter stores the angle, and LightChanged then brings the values derived from it up
        // to date. Without the second step the light would go on with what was computed from the
        // old angle.
        light->SetSpotAngle(value);
        LightChanged(*light);
    }
}

extern "C" int Light_CUSTOM_get_shadows(MonoObject* self)
{
    Light* light = Self(self);
    return light != nullptr ? light->GetShadowType() : 0;
}

extern "C" void Light_CUSTOM_set_shadows(MonoObject* self, int value)
{
    if (Light* light = Self(self))
        light->SetShadowType(value);
}

// Generates one getter and one setter for a float in the light's shadow settings. The first
// argument becomes part of the exported function name, so it must be the script's property name,
// and the second is the native field. The setter writes through the reference that
// GetShadowSettings returns, storing the value as given and without calling LightChanged.
#define NIVEX_LIGHT_SHADOW_FLOAT(member, field)                                                               \
    extern "C" float Light_CUSTOM_get_##member(MonoObject* self)                                              \
    {                                                                                                         \
        Light* light = Self(self);                                                                            \
        return light != nullptr ? light->GetShadowSettings().field : 0.0f;                                    \
    }                                                                                                         \
    extern "C" void Light_CUSTOM_set_##member(MonoObject* self, float value)                                  \
    {                                                                                                         \
        if (Light* light = Self(self))                                                                        \
            light->GetShadowSettings().field = value;                                                         \
    }

// This line, for example, defines Light_CUSTOM_get_shadowStrength and
// Light_CUSTOM_set_shadowStrength, which read and write m_Strength.
NIVEX_LIGHT_SHADOW_FLOAT(shadowStrength, m_Strength)
NIVEX_LIGHT_SHADOW_FLOAT(shadowBias, m_Bias)
NIVEX_LIGHT_SHADOW_FLOAT(shadowSoftness, m_Softness)
NIVEX_LIGHT_SHADOW_FLOAT(shadowSoftnessFade, m_SoftnessFade)

extern "C" int Light_CUSTOM_get_renderMode(MonoObject* self)
{
    Light* light = Self(self);
    return light != nullptr ? light->GetRenderMode() : 0;
}

extern "C" void Light_CUSTOM_set_renderMode(MonoObject* self, int value)
{
    if (Light* light = Self(self))
    {
        // The mode is stored first and the light told afterwards, so that it reacts to the new
        // value. CheckConsistency is not run here, unlike after a change of the spot angle.
        light->SetRenderMode(value);
        light->PropertiesChanged();
    }
}

extern "C" int Light_CUSTOM_get_cullingMask(MonoObject* self)
{
    Light* light = Self(self);
    return light != nullptr ? light->GetCullingMask() : 0;
}

extern "C" void Light_CUSTOM_set_cullingMask(MonoObject* self, int value)
{
    if (Light* light = Self(self))
        light->SetCullingMask(value);
}

extern "C" MonoObject* Light_CUSTOM_get_cookie(MonoObject* self)
{
    Light* light = Self(self);
    // A script sees a managed wrapper, not the native texture, and the wrapper is obtained at the
    // time of the read. The flare getter works the same way.
    return light != nullptr ? GetOrCreateManagedObject(light->GetCookie()) : nullptr;
}

extern "C" void Light_CUSTOM_set_cookie(MonoObject* self, MonoObject* cookie)
{
    // The object is looked up without a type and then cast to the base class Texture, so the
    // cookie is not tied to one kind of texture.
    if (Light* light = Self(self))
        light->SetCookie(CastTo<Texture>(NativeObjectFromManagedIfExists(cookie)));
}

extern "C" MonoObject* Light_CUSTOM_get_flare(MonoObject* self)
{
    Light* light = Self(self);
    return light != nullptr ? GetOrCreateManagedObject(light->GetFlare()) : nullptr;
}

extern "C" void Light_CUSTOM_set_flare(MonoObject* self, MonoObject* flare)
{
    if (Light* light = Self(self))
        light->SetFlare(CastTo<Flare>(NativeObjectFromManagedIfExists(flare)));
}

extern "C" int Light_CUSTOM_get_pixelLightCount()
{
    // The count belongs to the current quality settings and not to a light, which is why these two
    // bodies take no self. A change affects the setting that all lights share.
    QualitySettings* quality = QualitySettingsInstanceIfExists();
    return quality != nullptr ? quality->GetCurrent().pixelLightCount : 0;
}

extern "C" void Light_CUSTOM_set_pixelLightCount(int count)
{
    if (QualitySettings* quality = QualitySettingsInstanceIfExists())
        quality->SetPixelLightCount(count);
}

// Layers outside 0..31 hold no light: shifting by them would be undefined.
extern "C" MonoArray* Light_CUSTOM_GetLights(int type, int layer)
{
    // The layer becomes a single bit to test against each light's culling mask. Layer 8 gives 256,
    // so a light with mask 257 matches and one with mask 1 does not. For an invalid layer the bit
    // is 0, no mask can match, and the result is an empty array. The unsigned 1u keeps the shift
    // well defined for layer 31.
    const uint32_t layerBit = layer >= 0 && layer < 32 ? 1u << layer : 0u;
    // Matches are first gathered natively, because a managed array needs its length when it is
    // created. The order of the light manager's entries is kept.
    std::vector<Light*> found;
    if (RenderSettings* settings = GetRenderSettingsIfExists())
        for (const LightEntry& entry : settings->GetLightManager().GetEntries())
            if (entry.light != nullptr && entry.light->GetType() == type &&
                (uint32_t(entry.light->GetCullingMask()) & layerBit) != 0)
                found.push_back(entry.light);
    MonoManager* manager = MonoManagerInstanceIfExists();
    // The array is created with the managed class of Light as its element type. A search without
    // matches asks for length 0, so null is returned only when the array itself could not be
    // created.
    MonoArray* array = NewManagedReferenceArray(
        manager != nullptr ? manager->GetManagedClassForClassID(Light::kClassID) : nullptr, int(found.size()));
    if (array == nullptr)
        return nullptr;
    // The positions in the managed array are those of the native list, and each light is
    // represented by its managed wrapper.
    for (size_t i = 0; i < found.size(); ++i)
        SetManagedArrayReference(array, int(i), GetOrCreateManagedObject(found[i]));
    return array;
}

// Render settings: each setter goes through the manager, which applies the fog state.
#define NIVEX_RENDER_SETTINGS_FLOAT(member, getter, setter)                                                   \
    extern "C" float RenderSettings_CUSTOM_get_##member()                                                     \
    {                                                                                                         \
        RenderSettings* settings = GetRenderSettingsIfExists();                                               \
        return settings != nullptr ? settings->getter() : 0.0f;                                               \
    }                                                                                                         \
    extern "C" void RenderSettings_CUSTOM_set_##member(float value)                                           \
    {                                                                                                         \
        if (RenderSettings* settings = GetRenderSettingsIfExists())                                           \
            settings->setter(value);                                                                          \
    }

// The macro takes three names because the script property and the native accessors can differ:
// fogStartDistance is served by GetLinearFogStart and SetLinearFogStart. Without render settings
// each of these getters reads 0 and each setter does nothing.
NIVEX_RENDER_SETTINGS_FLOAT(fogDensity, GetFogDensity, SetFogDensity)
NIVEX_RENDER_SETTINGS_FLOAT(fogStartDistance, GetLinearFogStart, SetLinearFogStart)
NIVEX_RENDER_SETTINGS_FLOAT(fogEndDistance, GetLinearFogEnd, SetLinearFogEnd)
NIVEX_RENDER_SETTINGS_FLOAT(haloStrength, GetHaloStrength, SetHaloStrength)
NIVEX_RENDER_SETTINGS_FLOAT(flareStrength, GetFlareStrength, SetFlareStrength)

extern "C" mono_bool RenderSettings_CUSTOM_get_fog()
{
    RenderSettings* settings = GetRenderSettingsIfExists();
    // A level without render settings reads as having no fog.
    return settings != nullptr && settings->GetUseFog() ? 1 : 0;
}

extern "C" void RenderSettings_CUSTOM_set_fog(mono_bool value)
{
    if (RenderSettings* settings = GetRenderSettingsIfExists())
        settings->SetUseFog(value != 0);
}

extern "C" int RenderSettings_CUSTOM_get_fogMode()
{
    RenderSettings* settings = GetRenderSettingsIfExists();
    return settings != nullptr ? settings->GetFogMode() : 0;
}

extern "C" void RenderSettings_CUSTOM_set_fogMode(int value)
{
    if (RenderSettings* settings = GetRenderSettingsIfExists())
        settings->SetFogMode(value);
}

extern "C" void RenderSettings_CUSTOM_INTERNAL_get_fogColor(ColorRGBAf* value)
{
    // The output is written only when render settings exist. Otherwise the caller's colour is left
    // as it was, and the ambient light getter below behaves the same way.
    if (RenderSettings* settings = GetRenderSettingsIfExists())
        *value = settings->GetFogColor();
}

extern "C" void RenderSettings_CUSTOM_INTERNAL_set_fogColor(const ColorRGBAf* value)
{
    if (RenderSettings* settings = GetRenderSettingsIfExists())
        settings->SetFogColor(*value);
}

extern "C" void RenderSettings_CUSTOM_INTERNAL_get_ambientLight(ColorRGBAf* value)
{
    if (RenderSettings* settings = GetRenderSettingsIfExists())
        *value = settings->GetAmbientLight();
}

extern "C" void RenderSettings_CUSTOM_INTERNAL_set_ambientLight(const ColorRGBAf* value)
{
    if (RenderSettings* settings = GetRenderSettingsIfExists())
        settings->SetAmbientLight(*value);
}

extern "C" MonoObject* RenderSettings_CUSTOM_get_skybox()
{
    RenderSettings* settings = GetRenderSettingsIfExists();
    return settings != nullptr ? GetOrCreateManagedObject(settings->GetSkyboxMaterial()) : nullptr;
}

extern "C" void RenderSettings_CUSTOM_set_skybox(MonoObject* material)
{
    if (RenderSettings* settings = GetRenderSettingsIfExists())
        settings->SetSkyboxMaterial(NativeObjectFromManagedIfExists<Material>(material));
}

extern "C" MonoArray* LightmapSettings_CUSTOM_get_lightmaps()
{
    LightmapSettings* settings = GetLightmapSettingsIfExists();
    const LightmapDataFields fields = FindLightmapDataFields();
    // Without the managed class there is no element type to build an array from, so the answer is
    // null. Missing lightmap settings are a different case and use the empty list below.
    if (fields.klass == nullptr)
        return nullptr;
    // Takes the place of the settings' list when there are no settings, so that case runs through
    // the same conversion with zero elements.
    static const std::vector<LightmapData> kNone;
    return ManagedObjectArrayFromVector(settings != nullptr ? settings->GetLightmaps() : kNone, fields.klass,
                                        [&fields](const LightmapData& data, MonoObject* element) {
                                            // The stored pointers are resolved to textures at this
                                            // moment, and the wrappers go into the new element. If
                                            // a field was not found by name, WriteReference skips
                                            // it and the rest of the element is still filled.
                                            WriteReference(element, fields.lightmap,
                                                           GetOrCreateManagedObject(data.m_Lightmap.Dereference()));
                                            WriteReference(element, fields.indirect,
                                                           GetOrCreateManagedObject(data.m_IndirectLightmap.Dereference()));
                                        });
}

// Every element is checked before the list changes.
extern "C" void LightmapSettings_CUSTOM_set_lightmaps(MonoArray* array)
{
    const LightmapDataFields fields = FindLightmapDataFields();
    std::vector<LightmapData> lightmaps;
    // The new list is built in a local vector, one element at a time, and the settings are not
    // touched meanwhile. If one element cannot be converted, the result is false and the level
    // keeps its present lightmaps in full, never a mix of old and new.
    const bool complete = VectorFromManagedObjectArray(array, lightmaps, [&fields](MonoObject* element, LightmapData& data) {
        // Each managed reference is turned into its native texture and kept as a PPtr, the form
        // the getter later resolves. A field that was not found reads as null and is looked up as
        // such.
        data.m_Lightmap = PPtr<Texture2D>(NativeObjectFromManagedIfExists<Texture2D>(ReadReference(element, fields.lightmap)));
        data.m_IndirectLightmap =
            PPtr<Texture2D>(NativeObjectFromManagedIfExists<Texture2D>(ReadReference(element, fields.indirect)));
    });
    if (!complete)
        return;
    // The settings are fetched last, so the array is checked even in a level that has none. In
    // that case the finished list is simply dropped.
    if (LightmapSettings* settings = GetLightmapSettingsIfExists())
        settings->SetLightmaps(lightmaps);
}

extern "C" int LightmapSettings_CUSTOM_get_lightmapsMode()
{
    LightmapSettings* settings = GetLightmapSettingsIfExists();
    return settings != nullptr ? settings->GetLightmapsMode() : 0;
}

extern "C" void LightmapSettings_CUSTOM_set_lightmapsMode(int mode)
{
    // The mode is handed over as a plain number, and no range is checked at this point.
    if (LightmapSettings* settings = GetLightmapSettingsIfExists())
        settings->SetLightmapsMode(mode);
}

// Occlusion areas use the same lookup as Self does for lights. When it finds no area, the output
// vector is left unwritten.
extern "C" void OcclusionArea_CUSTOM_INTERNAL_get_size(MonoObject* self, Vector3f* value)
{
    if (OcclusionArea* area = NativeObjectOrRecord<OcclusionArea>(self))
        *value = area->GetSize();
}

extern "C" void OcclusionArea_CUSTOM_INTERNAL_set_size(MonoObject* self, const Vector3f* value)
{
    if (OcclusionArea* area = NativeObjectOrRecord<OcclusionArea>(self))
        area->SetSize(*value);
}

extern "C" void OcclusionArea_CUSTOM_INTERNAL_get_center(MonoObject* self, Vector3f* value)
{
    if (OcclusionArea* area = NativeObjectOrRecord<OcclusionArea>(self))
        *value = area->GetCenter();
}

// The centre and the size are set by separate calls, so a script that changes both passes through
// a state with one new and one old value.
extern "C" void OcclusionArea_CUSTOM_INTERNAL_set_center(MonoObject* self, const Vector3f* value)
{
    if (OcclusionArea* area = NativeObjectOrRecord<OcclusionArea>(self))
        area->SetCenter(*value);
}

// The registration entries of the bodies above (written from the manifest).
#include "Runtime/Export/Generated/Lighting.entries.inc"
