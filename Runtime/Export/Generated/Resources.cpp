// Internal-call bodies of the managed Resources class: assets by path from
// the resources container, with the type filter applied here, the engine's
// built-in resources, every loaded object of a type, and the queued unloading
// of unused assets. Registered by name from managed/engine/InternalCalls.manifest.

#include "Runtime/Export/Generated/Resources.h"

#include <string>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Misc/PreloadOperations.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoObjectBridge.h"
#include "Runtime/Mono/ObjectServices.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
bool ManagedObjectIsOfClass(MonoObject* managed, MonoClass* klass)
{
    // The last argument, 1, makes Mono count implemented interfaces too, so an asset can be
    // requested by an interface type. A null wrapper matches nothing.
    return managed != nullptr && mono_class_is_subclass_of(mono_object_get_class(managed), klass, 1) != 0;
}

// The path equals the folder or lies below it; the empty folder holds everything.
bool PathIsInFolder(const std::string& path, const std::string& lowerFolder)
{
    // The folder must already be lower-case, because only the path is lowered here. For folder
    // "ui", "UI/Icons/a" passes: its first two characters match and the next one is '/'. "uikit/a"
    // fails, as its next character is 'k'.
    if (lowerFolder.empty())
        return true;
    if (path.size() < lowerFolder.size())
        return false;
    if (ToLowerString(path.substr(0, lowerFolder.size())) != lowerFolder)
        return false;
    // The size test comes first, so the character behind the prefix is read only when the path is
    // longer than the folder.
    return path.size() == lowerFolder.size() || path[lowerFolder.size()] == '/';
}

// The game object's first component of the type, as GetComponent finds it.
MonoObject* FirstComponentOfType(Object* asset, MonoReflectionType* type)
{
    GameObject* gameObject = dynamic_pptr_cast<GameObject>(asset);
    return gameObject != nullptr ? GetComponentFromScript(*gameObject, type) : nullptr;
}
} // namespace

// Prefers the asset itself and falls back to a component on it, so asking for a Camera at a
// prefab's path gives the prefab's camera. The type and klass arguments must describe the same
// type: klass tests the asset, type drives the component search.
MonoObject* ManagedAssetOfType(Object* asset, MonoReflectionType* type, MonoClass* klass)
{
    if (asset == nullptr || klass == nullptr)
        return nullptr;
    MonoObject* managed = GetOrCreateManagedObject(asset);
    if (ManagedObjectIsOfClass(managed, klass))
        return managed;
    return FirstComponentOfType(asset, type);
}

// Unlike ManagedAssetOfType, this does not stop at the first match: a game object that fits the
// type is added, and so is its first fitting component. One asset can thus add up to two entries.
void AppendManagedAssetsOfType(Object* asset, MonoReflectionType* type, MonoClass* klass,
                               std::vector<MonoObject*>& out)
{
    if (asset == nullptr || klass == nullptr)
        return;
    MonoObject* managed = GetOrCreateManagedObject(asset);
    if (ManagedObjectIsOfClass(managed, klass))
        out.push_back(managed);
    if (MonoObject* component = FirstComponentOfType(asset, type))
        out.push_back(component);
}

// The elements are typed as the engine's common object class, not as the requested type. If that
// class is not available, System.Object is used. An empty vector gives an empty array, not null.
MonoArray* ManagedObjectArray(const std::vector<MonoObject*>& objects)
{
    MonoManager* manager = MonoManagerInstanceIfExists();
    MonoClass* objectClass = manager != nullptr ? manager->GetCommonClasses().object : nullptr;
    if (objectClass == nullptr)
        objectClass = mono_get_object_class();
    MonoArray* array = mono_array_new(mono_domain_get(), objectClass, objects.size());
    for (size_t i = 0; i < objects.size(); ++i)
        mono_array_setref(array, i, objects[i]);
    return array;
}

// Resources ---------------------------------------------------------------------------

extern "C" MonoObject* Resources_CUSTOM_Load(MonoString* path, MonoReflectionType* type)
{
    // Recording the exception does not leave the function, so the return has to follow.
    if (type == nullptr)
    {
        RecordNullReferenceException();
        return nullptr;
    }
    MonoClass* klass = ClassFromReflectionType(type);
    ResourceManager* resources = ResourceManagerInstanceIfExists();
    if (resources == nullptr || klass == nullptr)
        return nullptr;
    // The container is keyed by lower-case path; GetPathRange lower-cases.
    ResourceManager::range entries = resources->GetPathRange(ManagedStringToStdString(path));
    // Several assets can share one path. They are tried in container order and the first that fits
    // the type wins: with a texture and a material under the same path, a request for Material
    // passes over the texture.
    for (ResourceManager::iterator i = entries.first; i != entries.second; ++i)
    {
        if (MonoObject* found = ManagedAssetOfType(i->second.Dereference(), type, klass))
            return found;
    }
    return nullptr;
}

// Walks the whole container and filters by folder, so the cost grows with the number of all
// entries. If the container or the class is missing the result is an empty array, where Load
// returns null.
extern "C" MonoArray* Resources_CUSTOM_LoadAll(MonoString* path, MonoReflectionType* type)
{
    if (type == nullptr)
    {
        RecordNullReferenceException();
        return nullptr;
    }
    MonoClass* klass = ClassFromReflectionType(type);
    std::vector<MonoObject*> found;
    ResourceManager* resources = ResourceManagerInstanceIfExists();
    if (resources != nullptr && klass != nullptr)
    {
        // Lowered once before the loop, as PathIsInFolder requires.
        const std::string folder = ToLowerString(ManagedStringToStdString(path));
        ResourceManager::range entries = resources->GetContainerRange();
        for (ResourceManager::iterator i = entries.first; i != entries.second; ++i)
        {
            if (PathIsInFolder(i->first, folder))
                AppendManagedAssetsOfType(i->second.Dereference(), type, klass, found);
        }
    }
    return ManagedObjectArray(found);
}

extern "C" MonoObject* Resources_CUSTOM_GetBuiltinResource(MonoReflectionType* type, MonoString* path)
{
    // A null type simply gives null here; no exception is recorded, unlike in Load and LoadAll.
    MonoClass* klass = type != nullptr ? ClassFromReflectionType(type) : nullptr;
    if (klass == nullptr)
        return nullptr;
    int classID = EngineClassIDForManagedClass(klass);
    // Built-in resources are looked up by engine class ID, so a class without one, reported as -1,
    // cannot have any.
    if (classID == -1)
        return nullptr;
    Object* resource = ResourceManager::GetBuiltinResource(classID, ManagedStringToStdString(path));
    MonoObject* managed = GetOrCreateManagedObject(resource);
    // Interfaces do not count here: built-in resources are engine classes.
    if (managed == nullptr || mono_class_is_subclass_of(mono_object_get_class(managed), klass, 0) == 0)
        return nullptr;
    return managed;
}

extern "C" MonoArray* Resources_CUSTOM_FindObjectsOfTypeAll(MonoReflectionType* type)
{
    return FindAllObjectsOfType(type, kFindAllObjects);
}

extern "C" MonoObject* Resources_CUSTOM_UnloadUnusedAssets()
{
    return NewManagedAsyncOperation(UnloadUnusedAssetsOperation::Create());
}

extern "C" MonoObject* Resources_CUSTOM_LoadAssetAtPath(MonoString*, MonoReflectionType*)
{
    return nullptr;
}

// The registration entries of the bodies above (written from the manifest).
#include "Runtime/Export/Generated/Resources.entries.inc"
