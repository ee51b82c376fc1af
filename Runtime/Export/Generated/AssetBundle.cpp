// Internal-call bodies of the managed AssetBundle class. Bundles are made by
// the download code; until it reads them, a bundle the engine holds has no
// container and no main asset, so its lookups find nothing and its
// asynchronous loads finish at once, as for an asset not in the bundle.
// Registered by name from managed/engine/InternalCalls.manifest.

#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/PersistentObjectProvider.h"
#include "Runtime/Export/Generated/Resources.h"
#include "Runtime/Misc/AsyncOperation.h"
#include "Runtime/Misc/MiscClasses.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoObjectBridge.h"

namespace
{
// The load of an asset that needs no loading: done from the start.
class CompletedAsyncOperation : public AsyncOperation
{
public:
    bool IsDone() const override { return true; }
    float GetProgress() const override { return 1.0f; }
};

void SetObjectField(MonoObject* target, const char* name, void* value)
{
    if (MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(target), name))
        mono_field_set_value(target, field, value);
}
} // namespace

extern "C" MonoObject* AssetBundle_CUSTOM_get_mainAsset(MonoObject* self)
{
    NativeObjectOrRecord<AssetBundle>(self);
    return nullptr;
}

extern "C" mono_bool AssetBundle_CUSTOM_Contains(MonoObject* self, MonoString*)
{
    NativeObjectOrRecord<AssetBundle>(self);
    return 0;
}

extern "C" MonoObject* AssetBundle_CUSTOM_Load(MonoObject* self, MonoString*, MonoReflectionType* type)
{
    if (NativeObjectOrRecord<AssetBundle>(self) != nullptr && type == nullptr)
        RecordNullReferenceException();
    return nullptr;
}

extern "C" MonoArray* AssetBundle_CUSTOM_LoadAll(MonoObject* self, MonoReflectionType* type)
{
    if (NativeObjectOrRecord<AssetBundle>(self) == nullptr)
        return nullptr;
    if (type == nullptr)
    {
        RecordNullReferenceException();
        return nullptr;
    }
    return ManagedObjectArray(std::vector<MonoObject*>());
}

extern "C" MonoObject* AssetBundle_CUSTOM_LoadAsync(MonoObject* self, MonoString* name, MonoReflectionType* type)
{
    if (NativeObjectOrRecord<AssetBundle>(self) == nullptr)
        return nullptr;
    MonoManager* manager = MonoManagerInstanceIfExists();
    MonoClass* requestClass = manager != nullptr ? manager->GetCommonClasses().assetBundleRequest : nullptr;
    if (requestClass == nullptr)
        return nullptr;
    // No entry of that name: an operation that is already done, nothing queued.
    MonoObject* request = NewManagedAsyncOperation(new CompletedAsyncOperation(), requestClass);
    if (request == nullptr)
        return nullptr;
    SetObjectField(request, "m_Bundle", self);
    SetObjectField(request, "m_AssetName", name);
    SetObjectField(request, "m_AssetType", type);
    return request;
}

extern "C" void AssetBundle_CUSTOM_Unload(MonoObject* self, mono_bool)
{
    AssetBundle* bundle = NativeObjectOrRecord<AssetBundle>(self);
    if (bundle == nullptr)
        return;
    // Under the loading lock, so that no background load of the bundle's
    // objects runs while the bundle goes. The bundle has no files of its own
    // to unload objects from yet; it leaves its own file and is destroyed.
    PreloadManager& preload = PreloadManagerInstance();
    preload.LockPreloading();
    if (bundle->IsPersistent())
    {
        if (PersistentObjectProvider* provider = GetPersistentObjectProvider())
            provider->DetachObjectFromFile(bundle->GetInstanceID(), false);
    }
    DeleteObject(bundle);
    preload.UnlockPreloading();
}

// The registration entries of the bodies above (written from the manifest).
#include "Runtime/Export/Generated/AssetBundle.entries.inc"
