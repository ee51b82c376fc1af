// Internal-call bodies of renderers.

#include <vector>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/GameObjectBounds.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/SetWorldMatrix.h"
#include "Runtime/Export/Generated/Shaders.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Transform.h"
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

bool IsSubsetRange(int value)
{
    return value >= 0 && value <= kMaxSubsetIndex;
}

// The instance ID a wrapper carries, stored without resolving it (a
// destroyed material stays as its stale ID and later resolves to nothing).
PPtr<Material> MaterialReferenceOfWrapper(MonoObject* wrapper)
{
    return PPtr<Material>::FromInstanceID(wrapper != nullptr ? GetWrapperInstanceID(wrapper) : 0);
}

// Every slot's own copy of its material.
MonoArray* MaterialInstanceArray(Renderer& renderer)
{
    const int count = renderer.GetMaterialCount();
    MonoManager* manager = MonoManagerInstanceIfExists();
    MonoArray* array = NewManagedReferenceArray(
        manager != nullptr ? manager->GetManagedClassForClassID(Material::kClassID) : nullptr, count);
    if (array == nullptr)
        return nullptr;
    for (int i = 0; i < count; ++i)
        SetManagedArrayReference(array, i, GetOrCreateManagedObject(renderer.GetMaterialInstance(i)));
    return array;
}

void SetMaterialArray(Renderer& renderer, MonoArray* array)
{
    const int count = ManagedArrayLength(array);
    renderer.SetMaterialCount(count);
    for (int i = 0; i < count; ++i)
    {
        Material* material = NativeObjectFromManagedIfExists<Material>(GetManagedArrayReference(array, i));
        renderer.SetMaterial(PPtr<Material>(material), i);
    }
}
} // namespace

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
    return renderer != nullptr ? GetOrCreateManagedObject(renderer->GetStaticBatchRoot().Dereference()) : nullptr;
}

extern "C" void Renderer_CUSTOM_set_staticBatchRootTransform(MonoObject* self, MonoObject* transform)
{
    if (Renderer* renderer = NativeObjectOrRecord<Renderer>(self))
        renderer->SetStaticBatchRoot(
            PPtr<Transform>::FromInstanceID(transform != nullptr ? GetWrapperInstanceID(transform) : 0));
}

extern "C" void Renderer_CUSTOM_INTERNAL_get_lightmapTilingOffset(MonoObject* self, Vector4f* value)
{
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
    return renderer != nullptr && renderer->IsVisible() ? 1 : 0;
}

extern "C" AABB Renderer_CUSTOM_get_bounds(MonoObject* self)
{
    Renderer* renderer = NativeObjectOrRecord<Renderer>(self);
    if (renderer == nullptr || renderer->GetGameObjectPtr() == nullptr)
        return AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    return GetWorldAABBOfGameObject(renderer->GetGameObject());
}

extern "C" void Renderer_CUSTOM_INTERNAL_get_localToWorldMatrix(MonoObject* self, Matrix4x4f* value)
{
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
    return renderer != nullptr ? renderer->GetStaticBatchIndex() : 0;
}

extern "C" mono_bool Renderer_CUSTOM_get_isPartOfStaticBatch(MonoObject* self)
{
    Renderer* renderer = NativeObjectOrRecord<Renderer>(self);
    return renderer != nullptr && renderer->GetStaticBatchIndex() != 0 ? 1 : 0;
}

extern "C" void Renderer_CUSTOM_SetSubsetIndex(MonoObject* self, int index, int subSetIndexForMaterial)
{
    Renderer* renderer = NativeObjectOrRecord<Renderer>(self);
    if (renderer == nullptr)
        return;
    if (!IsSubsetRange(index))
        return RecordArgumentException("Renderer.SetSubsetIndex: material index %d is outside 0..%d", index,
                                       kMaxSubsetIndex);
    if (!IsSubsetRange(subSetIndexForMaterial))
        return RecordArgumentException("Renderer.SetSubsetIndex: sub-mesh index %d is outside 0..%d",
                                       subSetIndexForMaterial, kMaxSubsetIndex);
    if (renderer->GetMaterialCount() < index + 1)
        renderer->SetMaterialCount(index + 1);
    renderer->SetSubsetIndex(index, subSetIndexForMaterial);
}

extern "C" MonoObject* Renderer_CUSTOM_get_material(MonoObject* self)
{
    Renderer* renderer = NativeObjectOrRecord<Renderer>(self);
    return renderer != nullptr ? GetOrCreateManagedObject(renderer->GetMaterialInstance(0)) : nullptr;
}

extern "C" MonoObject* Renderer_CUSTOM_get_sharedMaterial(MonoObject* self)
{
    Renderer* renderer = NativeObjectOrRecord<Renderer>(self);
    if (renderer == nullptr || renderer->GetMaterialCount() == 0)
        return nullptr;
    return GetOrCreateManagedObject(renderer->GetMaterials()[0].Dereference());
}

namespace
{
void SetFirstMaterial(MonoObject* self, MonoObject* material)
{
    Renderer* renderer = NativeObjectOrRecord<Renderer>(self);
    if (renderer == nullptr)
        return;
    if (renderer->GetMaterialCount() < 1)
        renderer->SetMaterialCount(1);
    renderer->SetMaterial(MaterialReferenceOfWrapper(material), 0);
}

void SetMaterials(MonoObject* self, MonoArray* materials)
{
    Renderer* renderer = NativeObjectOrRecord<Renderer>(self);
    if (renderer == nullptr)
        return;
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
    return renderer != nullptr ? MaterialInstanceArray(*renderer) : nullptr;
}

extern "C" MonoArray* Renderer_CUSTOM_get_sharedMaterials(MonoObject* self)
{
    Renderer* renderer = NativeObjectOrRecord<Renderer>(self);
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

extern "C" void Renderer_CUSTOM_Render(MonoObject* self, int materialIndex)
{
    Renderer* renderer = NativeObjectOrRecord<Renderer>(self);
    if (renderer == nullptr)
        return;
    // A negative index would draw sub-mesh -1: drawing clamps only from above.
    if (!IsSubsetRange(materialIndex))
        return RecordArgumentException("Renderer.Render: material index %d is outside 0..%d", materialIndex,
                                       kMaxSubsetIndex);
    const ChannelAssigns* channels = ScriptLastPassChannelsOrLog("Render requires material.SetPass before!");
    GfxDevice* device = GetGfxDeviceIfExists();
    if (channels == nullptr || device == nullptr)
        return;
    const Matrix4x4f view = device->GetViewMatrix();
    const Matrix4x4f world = device->GetWorldMatrix();
    SetWorldMatrixFromTransform(renderer->GetRenderTransform());
    renderer->Render(materialIndex, *channels);
    device->SetViewMatrix(view);
    device->SetWorldMatrix(world);
}

// The registration entries of the bodies above (written from the manifest).
#include "Runtime/Export/Generated/Renderer.entries.inc"
