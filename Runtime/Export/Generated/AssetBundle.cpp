// Internal-call bodies of the managed AssetBundle class: lookups in the
// bundle's container, loading on demand from the bundle's files.
// Registered by name from managed/engine/InternalCalls.manifest.

#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Export/Generated/Resources.h"
#include "Runtime/Misc/AsyncOperation.h"
#include "Runtime/Misc/MiscClasses.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/PreloadOperations.h"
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
    // A script that polls or yields on the request finds it finished at the first look, so an
    // asset that needs no loading costs no waiting.
    bool IsDone() const override { return true; }
    float GetProgress() const override { return 1.0f; }
};

// Sets a field of a managed object by its name. Mono takes the object pointer itself as the value
// of a reference field, which is what the callers here pass; a value type would need a pointer to
// the value instead.
void SetObjectField(MonoObject* target, const char* name, void* value)
{
    // A class without the field is skipped silently, so renaming the field on the managed side
    // would leave it unset with no message.
    if (MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(target), name))
        mono_field_set_value(target, field, value);
}
} // namespace

extern "C" MonoObject* AssetBundle_CUSTOM_get_mainAsset(MonoObject* self)
{
    AssetBundle* bundle = NativeObjectOrRecord<AssetBundle>(self);
    if (bundle == nullptr)
        return nullptr;
    // Dereferencing can load the asset from the bundle's files, and the result may still be null,
    // so it is tested before a managed object is made for it.
    Object* asset = bundle->m_MainAsset.asset.Dereference();
    return asset != nullptr ? GetOrCreateManagedObject(asset) : nullptr;
}

extern "C" mono_bool AssetBundle_CUSTOM_Contains(MonoObject* self, MonoString* name)
{
    AssetBundle* bundle = NativeObjectOrRecord<AssetBundle>(self);
    if (bundle == nullptr)
        return 0;
    // The range is half open, so equal ends mean that no entry has the name. Nothing is
    // dereferenced, which makes this a lookup that loads no asset.
    AssetBundle::Range range = bundle->FindAssetsByPath(ManagedStringToStdString(name));
    return range.first != range.second;
}

extern "C" MonoObject* AssetBundle_CUSTOM_Load(MonoObject* self, MonoString* name, MonoReflectionType* type)
{
    AssetBundle* bundle = NativeObjectOrRecord<AssetBundle>(self);
    if (bundle == nullptr)
        return nullptr;
    // Recording the exception does not leave the function as a C++ throw would, so the return
    // after it is needed to keep the null type from being used below.
    if (type == nullptr)
    {
        RecordNullReferenceException();
        return nullptr;
    }
    MonoClass* klass = ClassFromReflectionType(type);
    if (klass == nullptr)
        return nullptr;
    AssetBundle::Range range = bundle->FindAssetsByPath(ManagedStringToStdString(name));
    // Several entries may share one name, and the first whose asset fits the type wins. If a name
    // has a texture and then a material, asking for the material passes over the texture and
    // returns the second entry. Entries are dereferenced on the way, so assets passed over may be
    // loaded too.
    for (AssetBundle::Container::const_iterator i = range.first; i != range.second; ++i)
    {
        if (MonoObject* found = ManagedAssetOfType(i->second.asset.Dereference(), type, klass))
            return found;
    }
    // Reached both when no entry has the name and when none of those found fits the type; the
    // script cannot tell the two apart.
    return nullptr;
}

extern "C" MonoArray* AssetBundle_CUSTOM_LoadAll(MonoObject* self, MonoReflectionType* type)
{
    AssetBundle* bundle = NativeObjectOrRecord<AssetBundle>(self);
    if (bundle == nullptr)
        return nullptr;
    if (type == nullptr)
    {
        RecordNullReferenceException();
        return nullptr;
    }
    std::vector<MonoObject*> found;
    // A type without a class leaves the list empty, and the script then gets the array made from
    // an empty list, not the null of the early returns above.
    if (MonoClass* klass = ClassFromReflectionType(type))
    {
        // Walks the whole container, not one name. The type is checked only after an entry is
        // dereferenced, so asking for a single type can still load everything in the bundle.
        AssetBundle::Range range = bundle->GetContainerRange();
        for (AssetBundle::Container::const_iterator i = range.first; i != range.second; ++i)
            AppendManagedAssetsOfType(i->second.asset.Dereference(), type, klass, found);
    }
    return ManagedObjectArray(found);
}

extern "C" MonoObject* AssetBundle_CUSTOM_LoadAsync(MonoObject* self, MonoString* name, MonoReflectionType* type)
{
    AssetBundle* bundle = NativeObjectOrRecord<AssetBundle>(self);
    if (bundle == nullptr)
        return nullptr;
    // The request class is looked up before the load is created, so that a missing class ends the
    // call with nothing queued.
    MonoManager* manager = MonoManagerInstanceIfExists();
    MonoClass* requestClass = manager != nullptr ? manager->GetCommonClasses().assetBundleRequest : nullptr;
    if (requestClass == nullptr)
        return nullptr;
    // No entry of that name, or its asset already loaded: an operation that
    // is already done, nothing queued.
    AsyncOperation* operation = CreateAssetBundleLoad(*bundle, ManagedStringToStdString(name));
    if (operation == nullptr)
        operation = new CompletedAsyncOperation();
    // The class argument makes the handle an AssetBundleRequest instead of the plain operation
    // object that level loading returns. The handle takes over the creator's reference, so nothing
    // is released here.
    MonoObject* request = NewManagedAsyncOperation(operation, requestClass);
    if (request == nullptr)
        return nullptr;
    // The request remembers what was asked for: bundle, name and type. Holding the bundle in a
    // managed field also keeps its managed object reachable for the garbage collector as long as
    // the request is.
    SetObjectField(request, "m_Bundle", self);
    SetObjectField(request, "m_AssetName", name);
    SetObjectField(request, "m_AssetType", type);
    return request;
}

extern "C" void AssetBundle_CUSTOM_Unload(MonoObject* self, mono_bool unloadAllLoadedObjects)
{
    AssetBundle* bundle = NativeObjectOrRecord<AssetBundle>(self);
    if (bundle == nullptr)
        return;
    // Under the loading lock, so that no background load of the bundle's
    // objects runs while its files go.
    PreloadManager& preload = PreloadManagerInstance();
    // Lock and unlock are paired by hand with no guard object, so a return added between them
    // would leave preloading locked.
    preload.LockPreloading();
    UnloadAssetBundleFiles(*bundle, unloadAllLoadedObjects != 0);
    preload.UnlockPreloading();
}

// The registration entries of the bodies above (written from the manifest).
#include "Runtime/Export/Generated/AssetBundle.entries.inc"
