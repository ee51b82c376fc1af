// Internal-call bodies of renderers.

#include <vector>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/GameObjectBounds.h"
#include "Runtime/Camera/Projector.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/SetWorldMatrix.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/Export/Generated/Shaders.h"
#include "Runtime/Filters/Deformation/SkinnedMeshRenderer.h"
#include "Runtime/Filters/Misc/LineRenderer.h"
#include "Runtime/Filters/Misc/TrailRenderer.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoObjectBridge.h"
#include "Runtime/Shaders/Material.h"

namespace
{
// The render record keeps a subset index in 16 bits; larger material
// indices would also grow the material list without bound.
const int kMaxSubsetIndex = 65535;

// Both ends are included: 0 and 65535 pass, -1 and 65536 fail. The same test guards material slots
// and sub-mesh indices, so changing the limit changes SetSubsetIndex and Render together.
bool IsSubsetRange(int value)
{
    return value >= 0 && value <= kMaxSubsetIndex;
}

// Every slot's own copy of its material.
MonoArray* MaterialInstanceArray(Renderer& renderer)
{
    const int count = renderer.GetMaterialCount();
    // The array's element class is looked up through the Mono manager. Without a manager a null
    // class is passed on, and the result is checked before it is used.
    MonoManager* manager = MonoManagerInstanceIfExists();
    MonoArray* array = NewManagedReferenceArray(
        manager != nullptr ? manager->GetManagedClassForClassID(Material::kClassID) : nullptr, count);
    // Leaving before the loop means no slot is asked for its material instance when there is no
    // array to hold the results.
    if (array == nullptr)
        return nullptr;
    for (int i = 0; i < count; ++i)
        SetManagedArrayReference(array, i, GetOrCreateManagedObject(renderer.GetMaterialInstance(i)));
    return array;
}

// Makes the slots match the array one to one. With 3 slots and an array of 2, the count drops to 2
// and slots 0 and 1 are written. The array must not be null; SetMaterials checks that before
// calling.
void SetMaterialArray(Renderer& renderer, MonoArray* array)
{
    const int count = ManagedArrayLength(array);
    // Sizing comes first so that each index the loop writes exists, even when the array is longer
    // than the current list. An empty array leaves the renderer with no slots.
    renderer.SetMaterialCount(count);
    for (int i = 0; i < count; ++i)
    {
        // An element that yields no native material is stored as a null reference instead of being
        // skipped, so the elements after it keep their slot numbers.
        Material* material = NativeObjectFromManagedIfExists<Material>(GetManagedArrayReference(array, i));
        renderer.SetMaterial(PPtr<Material>(material), i);
    }
}
} // namespace

// Makes the getter and setter of one yes/no property. The member name is pasted into the exported
// names, so enabled gives Renderer_CUSTOM_get_enabled and Renderer_CUSTOM_set_enabled; renaming a
// member therefore also affects its registration entry. Without a native renderer the getter
// answers 0 and the setter does nothing. A nonzero mono_bool counts as true, and the getter hands
// back exactly 0 or 1.
#define NIVEX_RENDERER_FLAG(member, getter, setter)                                                         \
    extern "C" mono_bool Renderer_CUSTOM_get_##member(MonoObject* self)                                     \
    {                                                                                                       \
        Renderer* renderer = NativeObjectOrRecord<Renderer>(self);                                          \
        return renderer != nullptr && renderer->getter() ? 1 : 0;                                           \
    }                                                                                                       \
    extern "C" void Renderer_CUSTOM_set_##member(MonoObject* self, mono_bool value)                         \
    {                                                                                                       \
        if (Renderer* renderer = NativeObjectOrRecord<Renderer>(self))                                      \
            renderer->setter(value != 0);                                                                   \
    }

NIVEX_RENDERER_FLAG(enabled, GetEnabled, SetEnabled)
NIVEX_RENDERER_FLAG(castShadows, GetCastShadows, SetCastShadows)
NIVEX_RENDERER_FLAG(receiveShadows, GetReceiveShadows, SetReceiveShadows)

extern "C" int Renderer_CUSTOM_get_lightmapIndex(MonoObject* self)
{
    Renderer* renderer = NativeObjectOrRecord<Renderer>(self);
    // Without a renderer the answer is -1, which keeps this case apart from lightmap index 0.
    return renderer != nullptr ? renderer->GetLightmapIndex() : -1;
}

extern "C" void Renderer_CUSTOM_set_lightmapIndex(MonoObject* self, int index)
{
    if (Renderer* renderer = NativeObjectOrRecord<Renderer>(self))
        renderer->SetLightmapIndex(index);
}

extern "C" MonoObject* Renderer_CUSTOM_get_staticBatchRootTransform(MonoObject* self)
{
    Renderer* renderer = NativeObjectOrRecord<Renderer>(self);
    // The root is held as a reference and resolved on each read, so the answer depends on what the
    // reference finds at that moment.
    return renderer != nullptr ? GetOrCreateManagedObject(renderer->GetStaticBatchRoot().Dereference()) : nullptr;
}

extern "C" void Renderer_CUSTOM_set_staticBatchRootTransform(MonoObject* self, MonoObject* transform)
{
    // The reference is taken from the wrapper directly, without first looking up the native
    // transform as SetMaterialArray does for materials.
    if (Renderer* renderer = NativeObjectOrRecord<Renderer>(self))
        renderer->SetStaticBatchRoot(PPtrOfWrapper<Transform>(transform));
}

extern "C" void Renderer_CUSTOM_INTERNAL_get_lightmapTilingOffset(MonoObject* self, Vector4f* value)
{
    // The result is written only when a renderer is found. Otherwise the caller's vector keeps its
    // old content, so the caller has to initialize it.
    if (Renderer* renderer = NativeObjectOrRecord<Renderer>(self))
        *value = renderer->GetLightmapTilingOffset();
}

extern "C" void Renderer_CUSTOM_INTERNAL_set_lightmapTilingOffset(MonoObject* self, const Vector4f* value)
{
    if (Renderer* renderer = NativeObjectOrRecord<Renderer>(self))
        renderer->SetLightmapTilingOffset(*value);
}

extern "C" mono_bool Renderer_CUSTOM_get_isVisible(MonoObject* self)
{
    Renderer* renderer = NativeObjectOrRecord<Renderer>(self);
    // The && binds tighter than the ?:, so the null test protects the IsVisible call and both
    // parts must hold for a 1. The other yes/no getters here are built the same way.
    return renderer != nullptr && renderer->IsVisible() ? 1 : 0;
}

extern "C" AABB Renderer_CUSTOM_get_bounds(MonoObject* self)
{
    Renderer* renderer = NativeObjectOrRecord<Renderer>(self);
    // A renderer that is not attached to a game object has nothing to measure, so it gets the same
    // zero-sized box at the origin as a missing renderer. The test must stay ahead of the
    // GetGameObject call below.
    if (renderer == nullptr || renderer->GetGameObjectPtr() == nullptr)
        return AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    // The box is worked out from the game object, not asked of this renderer, so the answer
    // depends on how GetWorldAABBOfGameObject treats the object as a whole.
    return GetWorldAABBOfGameObject(renderer->GetGameObject());
}

extern "C" void Renderer_CUSTOM_INTERNAL_get_localToWorldMatrix(MonoObject* self, Matrix4x4f* value)
{
    // Without a renderer the caller's matrix stays as it was; no identity matrix is filled in. The
    // same goes for worldToLocalMatrix.
    if (Renderer* renderer = NativeObjectOrRecord<Renderer>(self))
        *value = renderer->GetLocalToWorldMatrix();
}

extern "C" void Renderer_CUSTOM_INTERNAL_get_worldToLocalMatrix(MonoObject* self, Matrix4x4f* value)
{
    if (Renderer* renderer = NativeObjectOrRecord<Renderer>(self))
        *value = renderer->GetWorldToLocalMatrix();
}

extern "C" int Renderer_CUSTOM_get_staticBatchIndex(MonoObject* self)
{
    Renderer* renderer = NativeObjectOrRecord<Renderer>(self);
    // Index 0 stands for "not in a static batch", as isPartOfStaticBatch tests it, so it also
    // serves as the answer without a renderer.
    return renderer != nullptr ? renderer->GetStaticBatchIndex() : 0;
}

extern "C" mono_bool Renderer_CUSTOM_get_isPartOfStaticBatch(MonoObject* self)
{
    Renderer* renderer = NativeObjectOrRecord<Renderer>(self);
    // Membership is derived from the index and has no flag of its own: index 3 gives 1, index 0
    // gives 0.
    return renderer != nullptr && renderer->GetStaticBatchIndex() != 0 ? 1 : 0;
}

// Points one material slot at a sub-mesh, adding slots if needed. Both numbers are checked before
// anything changes, so a rejected call leaves the renderer as it was. With 1 material, index 3 and
// sub-mesh 2, the list first grows to 4 slots and then slot 3 is given sub-mesh 2.
extern "C" void Renderer_CUSTOM_SetSubsetIndex(MonoObject* self, int index, int subSetIndexForMaterial)
{
    Renderer* renderer = NativeObjectOrRecord<Renderer>(self);
    if (renderer == nullptr)
        return;
    // This check must come before index + 1 is formed below. The largest accepted index needs
    // 65536 slots, while an unchecked INT_MAX would overflow the addition.
    if (!IsSubsetRange(index))
        return RecordArgumentException("Renderer.SetSubsetIndex: material index %d is outside 0..%d", index,
                                       kMaxSubsetIndex);
    if (!IsSubsetRange(subSetIndexForMaterial))
        return RecordArgumentException("Renderer.SetSubsetIndex: sub-mesh index %d is outside 0..%d",
                                       subSetIndexForMaterial, kMaxSubsetIndex);
    // The list only grows here. If it already has enough slots the count is left alone, since
    // setting it to index + 1 would cut off the materials behind that slot.
    if (renderer->GetMaterialCount() < index + 1)
        renderer->SetMaterialCount(index + 1);
    renderer->SetSubsetIndex(index, subSetIndexForMaterial);
}

extern "C" MonoObject* Renderer_CUSTOM_get_material(MonoObject* self)
{
    Renderer* renderer = NativeObjectOrRecord<Renderer>(self);
    // Hands out the first slot's own copy, so a script can change it for this renderer alone;
    // sharedMaterial returns the material the slot refers to.
    return renderer != nullptr ? GetOrCreateManagedObject(renderer->GetMaterialInstance(0)) : nullptr;
}

extern "C" MonoObject* Renderer_CUSTOM_get_sharedMaterial(MonoObject* self)
{
    Renderer* renderer = NativeObjectOrRecord<Renderer>(self);
    // An empty list has to be caught here, because element 0 is read below without a further
    // check.
    if (renderer == nullptr || renderer->GetMaterialCount() == 0)
        return nullptr;
    return GetOrCreateManagedObject(renderer->GetMaterials()[0].Dereference());
}

namespace
{
// Serves the setters of both material and sharedMaterial, which therefore behave the same; only
// their getters differ. Slots from 1 upwards keep their materials.
void SetFirstMaterial(MonoObject* self, MonoObject* material)
{
    Renderer* renderer = NativeObjectOrRecord<Renderer>(self);
    if (renderer == nullptr)
        return;
    // A renderer without slots gets its first one here. A larger count is not touched, so setting
    // the first material never shortens the list.
    if (renderer->GetMaterialCount() < 1)
        renderer->SetMaterialCount(1);
    renderer->SetMaterial(PPtrOfWrapper<Material>(material), 0);
}

// Serves the setters of both materials and sharedMaterials. The whole list is replaced, including
// its length, unlike SetFirstMaterial, which changes one slot.
void SetMaterials(MonoObject* self, MonoArray* materials)
{
    Renderer* renderer = NativeObjectOrRecord<Renderer>(self);
    if (renderer == nullptr)
        return;
    // Null is rejected and the current materials stay, whereas an empty array is accepted and
    // removes all slots. The check also protects SetMaterialArray, which reads the array's length
    // at once.
    if (materials == nullptr)
        return RecordNullReferenceExceptionFormat("material array is null");
    SetMaterialArray(*renderer, materials);
}
} // namespace

extern "C" void Renderer_CUSTOM_set_material(MonoObject* self, MonoObject* material)
{
    SetFirstMaterial(self, material);
}

extern "C" void Renderer_CUSTOM_set_sharedMaterial(MonoObject* self, MonoObject* material)
{
    SetFirstMaterial(self, material);
}

extern "C" MonoArray* Renderer_CUSTOM_get_materials(MonoObject* self)
{
    Renderer* renderer = NativeObjectOrRecord<Renderer>(self);
    // Goes through GetMaterialInstance for each slot, so reading this property is not the same as
    // reading sharedMaterials.
    return renderer != nullptr ? MaterialInstanceArray(*renderer) : nullptr;
}

extern "C" MonoArray* Renderer_CUSTOM_get_sharedMaterials(MonoObject* self)
{
    Renderer* renderer = NativeObjectOrRecord<Renderer>(self);
    // Wraps the references as the slots hold them, without instancing, so a change made to one of
    // these materials also reaches other users of that material.
    return renderer != nullptr ? ManagedObjectArrayFromPPtrVector(renderer->GetMaterials(), Material::kClassID) : nullptr;
}

extern "C" void Renderer_CUSTOM_set_materials(MonoObject* self, MonoArray* materials)
{
    SetMaterials(self, materials);
}

extern "C" void Renderer_CUSTOM_set_sharedMaterials(MonoObject* self, MonoArray* materials)
{
    SetMaterials(self, materials);
}

// Draws one sub-mesh at once, using the pass the script set last. The checks run in the order
// renderer, index, channels, device, and each failure returns before the device's matrices are
// touched.
extern "C" void Renderer_CUSTOM_Render(MonoObject* self, int materialIndex)
{
    Renderer* renderer = NativeObjectOrRecord<Renderer>(self);
    if (renderer == nullptr)
        return;
    // A negative index would draw sub-mesh -1: drawing clamps only from above.
    if (!IsSubsetRange(materialIndex))
        return RecordArgumentException("Renderer.Render: material index %d is outside 0..%d", materialIndex,
                                       kMaxSubsetIndex);
    // The channels come from the script's last SetPass. They are asked for before the device is
    // tested, so a missing SetPass is logged even when there is no device.
    const ChannelAssigns* channels = ScriptLastPassChannelsOrLog("Render requires material.SetPass before!");
    GfxDevice* device = GetGfxDeviceIfExists();
    if (channels == nullptr || device == nullptr)
        return;
    // Both matrices are saved because drawing the renderer replaces the world matrix the script
    // may have set for its own immediate drawing.
    const Matrix4x4f view = device->GetViewMatrix();
    const Matrix4x4f world = device->GetWorldMatrix();
    // Places the draw at the renderer's own transform instead of wherever the script's current
    // world matrix points.
    SetWorldMatrixFromTransform(renderer->GetRenderTransform());
    renderer->Render(materialIndex, *channels);
    // Every path that gets past the saving above must reach these two calls. An early return in
    // between would leave the script's later drawing with this renderer's matrix.
    device->SetViewMatrix(view);
    device->SetWorldMatrix(world);
}

// ---------------------------------------------------------------------------
// LineRenderer

namespace
{
// The conversion is given the address of r and fills the whole color from there, so it relies on r
// being the first channel in memory with the others directly behind it.
ColorRGBA32 PackedColor(const ColorRGBAf& color)
{
    ColorRGBA32 packed;
    ColorRGBAfToPackedColorRGBA(&packed.r, color);
    return packed;
}
} // namespace

extern "C" void LineRenderer_CUSTOM_INTERNAL_CALL_SetColors(MonoObject* self, const ColorRGBAf* start,
                                                            const ColorRGBAf* end)
{
    // The packing happens here, so LineRenderer receives only packed colors. Both pointers are
    // read only once a line has been found.
    if (LineRenderer* line = NativeObjectOrRecord<LineRenderer>(self))
        line->SetColors(PackedColor(*start), PackedColor(*end));
}

extern "C" void LineRenderer_CUSTOM_INTERNAL_CALL_SetWidth(MonoObject* self, float start, float end)
{
    if (LineRenderer* line = NativeObjectOrRecord<LineRenderer>(self))
        line->SetWidth(start, end);
}

extern "C" mono_bool LineRenderer_CUSTOM_get_useWorldSpace(MonoObject* self)
{
    LineRenderer* line = NativeObjectOrRecord<LineRenderer>(self);
    return line != nullptr && line->GetUseWorldSpace() ? 1 : 0;
}

extern "C" void LineRenderer_CUSTOM_set_useWorldSpace(MonoObject* self, mono_bool value)
{
    if (LineRenderer* line = NativeObjectOrRecord<LineRenderer>(self))
        line->SetUseWorldSpace(value != 0);
}

extern "C" void LineRenderer_CUSTOM_INTERNAL_CALL_SetVertexCount(MonoObject* self, int count)
{
    // The count goes on as given. Limits on it, like those on the index in SetPosition, belong in
    // LineRenderer.
    if (LineRenderer* line = NativeObjectOrRecord<LineRenderer>(self))
        line->SetVertexCount(count);
}

extern "C" void LineRenderer_CUSTOM_INTERNAL_CALL_SetPosition(MonoObject* self, int index, const Vector3f* position)
{
    if (LineRenderer* line = NativeObjectOrRecord<LineRenderer>(self))
        line->SetPosition(index, *position);
}

// ---------------------------------------------------------------------------
// TrailRenderer

extern "C" float TrailRenderer_CUSTOM_get_time(MonoObject* self)
{
    TrailRenderer* trail = NativeObjectOrRecord<TrailRenderer>(self);
    return trail != nullptr ? trail->GetTime() : 0.0f;
}

extern "C" void TrailRenderer_CUSTOM_set_time(MonoObject* self, float value)
{
    if (TrailRenderer* trail = NativeObjectOrRecord<TrailRenderer>(self))
        trail->SetTime(value);
}

extern "C" float TrailRenderer_CUSTOM_get_startWidth(MonoObject* self)
{
    TrailRenderer* trail = NativeObjectOrRecord<TrailRenderer>(self);
    return trail != nullptr ? trail->GetStartWidth() : 0.0f;
}

extern "C" void TrailRenderer_CUSTOM_set_startWidth(MonoObject* self, float value)
{
    // SetWidth takes both ends together, so the current end width is read and passed back
    // unchanged. With widths 1 and 0.5, setting the start to 3 calls SetWidth(3, 0.5).
    if (TrailRenderer* trail = NativeObjectOrRecord<TrailRenderer>(self))
        trail->SetWidth(value, trail->GetEndWidth());
}

extern "C" float TrailRenderer_CUSTOM_get_endWidth(MonoObject* self)
{
    TrailRenderer* trail = NativeObjectOrRecord<TrailRenderer>(self);
    return trail != nullptr ? trail->GetEndWidth() : 0.0f;
}

extern "C" void TrailRenderer_CUSTOM_set_endWidth(MonoObject* self, float value)
{
    // The mirror of startWidth: the start is read back and kept. Passing the two arguments in the
    // wrong order would swap the trail's ends without any type error.
    if (TrailRenderer* trail = NativeObjectOrRecord<TrailRenderer>(self))
        trail->SetWidth(trail->GetStartWidth(), value);
}

extern "C" mono_bool TrailRenderer_CUSTOM_get_autodestruct(MonoObject* self)
{
    TrailRenderer* trail = NativeObjectOrRecord<TrailRenderer>(self);
    // The native side keeps a state, not a flag. Whatever differs from kAutodestructOff reads as
    // true, so scripts cannot tell the other states apart.
    return trail != nullptr && trail->GetAutodestructState() != TrailRenderer::kAutodestructOff ? 1 : 0;
}

extern "C" void TrailRenderer_CUSTOM_set_autodestruct(MonoObject* self, mono_bool value)
{
    if (TrailRenderer* trail = NativeObjectOrRecord<TrailRenderer>(self))
        trail->SetAutodestruct(value != 0);
}

// ---------------------------------------------------------------------------
// Projector

#define NIVEX_PROJECTOR_VALUE(member, Type, ManagedType, getter, setter)                                    \
    extern "C" ManagedType Projector_CUSTOM_get_##member(MonoObject* self)                                  \
    {                                                                                                       \
        Projector* projector = NativeObjectOrRecord<Projector>(self);                                       \
        return projector != nullptr ? ManagedType(projector->getter()) : ManagedType();                     \
    }                                                                                                       \
    extern "C" void Projector_CUSTOM_set_##member(MonoObject* self, ManagedType value)                      \
    {                                                                                                       \
        if (Projector* projector = NativeObjectOrRecord<Projector>(self))                                   \
            projector->setter(Type(value));                                                                 \
    }

// Type is what the setter receives, ManagedType what scripts see. The casts matter for
// ignoreLayers, which is unsigned natively and int in scripts: a mask of 0x80000000 reads as
// -2147483648 and turns back into the same bits when set. Without a projector the getters return
// ManagedType(), which is 0.
NIVEX_PROJECTOR_VALUE(nearClipPlane, float, float, GetNearClipPlane, SetNearClipPlane)
NIVEX_PROJECTOR_VALUE(farClipPlane, float, float, GetFarClipPlane, SetFarClipPlane)
NIVEX_PROJECTOR_VALUE(fieldOfView, float, float, GetFieldOfView, SetFieldOfView)
NIVEX_PROJECTOR_VALUE(aspectRatio, float, float, GetAspectRatio, SetAspectRatio)
NIVEX_PROJECTOR_VALUE(orthographicSize, float, float, GetOrthographicSize, SetOrthographicSize)
NIVEX_PROJECTOR_VALUE(ignoreLayers, uint32_t, int, GetIgnoreLayers, SetIgnoreLayers)

extern "C" mono_bool Projector_CUSTOM_get_orthographic(MonoObject* self)
{
    Projector* projector = NativeObjectOrRecord<Projector>(self);
    // Not made with the macro above, because a bool crosses as mono_bool and is reduced to 0 or 1
    // on the way out.
    return projector != nullptr && projector->GetOrthographic() ? 1 : 0;
}

extern "C" void Projector_CUSTOM_set_orthographic(MonoObject* self, mono_bool value)
{
    if (Projector* projector = NativeObjectOrRecord<Projector>(self))
        projector->SetOrthographic(value != 0);
}

extern "C" MonoObject* Projector_CUSTOM_get_material(MonoObject* self)
{
    Projector* projector = NativeObjectOrRecord<Projector>(self);
    return projector != nullptr ? GetOrCreateManagedObject(projector->GetMaterial()) : nullptr;
}

extern "C" void Projector_CUSTOM_set_material(MonoObject* self, MonoObject* material)
{
    // Stores the reference taken from the wrapper, without resolving the material first; the
    // getter returns the material itself.
    if (Projector* projector = NativeObjectOrRecord<Projector>(self))
        projector->SetMaterialReference(PPtrOfWrapper<Material>(material));
}

// ---------------------------------------------------------------------------
// Skybox

extern "C" MonoObject* Skybox_CUSTOM_get_material(MonoObject* self)
{
    Skybox* skybox = NativeObjectOrRecord<Skybox>(self);
    return skybox != nullptr ? GetOrCreateManagedObject(skybox->GetMaterial()) : nullptr;
}

extern "C" void Skybox_CUSTOM_set_material(MonoObject* self, MonoObject* material)
{
    // Here the wrapper is resolved to a native material first, so Skybox receives a pointer, where
    // Projector receives a reference.
    if (Skybox* skybox = NativeObjectOrRecord<Skybox>(self))
        skybox->SetMaterial(NativeObjectFromManagedIfExists<Material>(material));
}

// ---------------------------------------------------------------------------
// LensFlare: each setter also updates the flare manager's entry while the
// component is registered there.

extern "C" MonoObject* LensFlare_CUSTOM_get_flare(MonoObject* self)
{
    LensFlare* lensFlare = NativeObjectOrRecord<LensFlare>(self);
    return lensFlare != nullptr ? GetOrCreateManagedObject(lensFlare->GetFlare()) : nullptr;
}

extern "C" void LensFlare_CUSTOM_set_flare(MonoObject* self, MonoObject* flare)
{
    // The argument uses the IfExists lookup, not the one used for self: having no flare is an
    // accepted value, while a missing component ends the call.
    if (LensFlare* lensFlare = NativeObjectOrRecord<LensFlare>(self))
        lensFlare->SetFlare(NativeObjectFromManagedIfExists<Flare>(flare));
}

extern "C" float LensFlare_CUSTOM_get_brightness(MonoObject* self)
{
    LensFlare* lensFlare = NativeObjectOrRecord<LensFlare>(self);
    return lensFlare != nullptr ? lensFlare->GetBrightness() : 0.0f;
}

extern "C" void LensFlare_CUSTOM_set_brightness(MonoObject* self, float value)
{
    if (LensFlare* lensFlare = NativeObjectOrRecord<LensFlare>(self))
        lensFlare->SetBrightness(value);
}

extern "C" void LensFlare_CUSTOM_INTERNAL_get_color(MonoObject* self, ColorRGBAf* value)
{
    // The color is written only when the component is found, so the caller's value must already be
    // initialized.
    if (LensFlare* lensFlare = NativeObjectOrRecord<LensFlare>(self))
        *value = lensFlare->GetColor();
}

extern "C" void LensFlare_CUSTOM_INTERNAL_set_color(MonoObject* self, const ColorRGBAf* value)
{
    if (LensFlare* lensFlare = NativeObjectOrRecord<LensFlare>(self))
        lensFlare->SetColor(*value);
}

// ---------------------------------------------------------------------------
// SkinnedMeshRenderer

extern "C" MonoArray* SkinnedMeshRenderer_CUSTOM_get_bones(MonoObject* self)
{
    SkinnedMeshRenderer* skin = NativeObjectOrRecord<SkinnedMeshRenderer>(self);
    return skin != nullptr ? ManagedObjectArrayFromPPtrVector(skin->GetBones(), Transform::kClassID) : nullptr;
}

// Replaces the whole bone list. A null array counts as length 0 and hands SetBones an empty list,
// unlike SetMaterials, which rejects null.
extern "C" void SkinnedMeshRenderer_CUSTOM_set_bones(MonoObject* self, MonoArray* bones)
{
    SkinnedMeshRenderer* skin = NativeObjectOrRecord<SkinnedMeshRenderer>(self);
    if (skin == nullptr)
        return;
    // The wrappers' IDs as they are: a destroyed bone stays as its stale ID.
    std::vector<PPtr<Transform>> references(size_t(ManagedArrayLengthOrZero(bones)));
    // Element i becomes bone i, and empty elements keep their place: a mesh's bone weights name
    // bones by index, so closing a gap would attach vertices to the wrong bones.
    for (size_t i = 0; i < references.size(); ++i)
    {
        MonoObject* bone = GetManagedArrayReference(bones, int(i));
        references[i] = PPtrOfWrapper<Transform>(bone);
    }
    // The list is complete before this single call, so the skin never sees a half-replaced set of
    // bones.
    skin->SetBones(references);
}

extern "C" int SkinnedMeshRenderer_CUSTOM_get_quality(MonoObject* self)
{
    SkinnedMeshRenderer* skin = NativeObjectOrRecord<SkinnedMeshRenderer>(self);
    return skin != nullptr ? skin->GetQuality() : 0;
}

extern "C" void SkinnedMeshRenderer_CUSTOM_set_quality(MonoObject* self, int quality)
{
    if (SkinnedMeshRenderer* skin = NativeObjectOrRecord<SkinnedMeshRenderer>(self))
        skin->SetQuality(quality);
}

extern "C" mono_bool SkinnedMeshRenderer_CUSTOM_get_updateWhenOffscreen(MonoObject* self)
{
    SkinnedMeshRenderer* skin = NativeObjectOrRecord<SkinnedMeshRenderer>(self);
    return skin != nullptr && skin->GetUpdateWhenOffscreen() ? 1 : 0;
}

extern "C" void SkinnedMeshRenderer_CUSTOM_set_updateWhenOffscreen(MonoObject* self, mono_bool value)
{
    if (SkinnedMeshRenderer* skin = NativeObjectOrRecord<SkinnedMeshRenderer>(self))
        skin->SetUpdateWhenOffscreen(value != 0);
}

extern "C" MonoObject* SkinnedMeshRenderer_CUSTOM_get_sharedMesh(MonoObject* self)
{
    SkinnedMeshRenderer* skin = NativeObjectOrRecord<SkinnedMeshRenderer>(self);
    return skin != nullptr ? GetOrCreateManagedObject(skin->GetSharedMesh()) : nullptr;
}

extern "C" void SkinnedMeshRenderer_CUSTOM_set_sharedMesh(MonoObject* self, MonoObject* mesh)
{
    // The mesh is resolved before it is wrapped again, so a wrapper without a native mesh is
    // stored as a null reference. Bones differ: they keep their stale ID.
    if (SkinnedMeshRenderer* skin = NativeObjectOrRecord<SkinnedMeshRenderer>(self))
        skin->SetSharedMesh(PPtr<Mesh>(NativeObjectFromManagedIfExists<Mesh>(mesh)));
}

// The registration entries of the bodies above (written from the manifest).
#include "Runtime/Export/Generated/Renderer.entries.inc"
