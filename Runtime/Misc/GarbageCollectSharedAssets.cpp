#include "Runtime/Misc/GarbageCollectSharedAssets.h"

#include <cstdint>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GameCode/DestroyObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Misc/MiscClasses.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Script components are told apart by class alone; the scripting layer
// above answers everything else through the services it installs.
const int kMonoBehaviourClassID = 114;

UnusedAssetScriptingServices* gScriptingServices = nullptr;

bool IsMarked(const Object& object, int mark)
{
    return (object.GetMark() & mark) != 0;
}

void AddMark(Object& object, int mark)
{
    object.SetMark(object.GetMark() | mark);
}

bool IsDontSave(const Object& object)
{
    return (object.GetHideFlags() & Object::kHideFlagsDontSave) != 0;
}

bool IsScriptComponentClass(int classID)
{
    return Object::IsClassDerivedFrom(classID, kMonoBehaviourClassID);
}

// An object of the walk's lists by instance ID, with its class as the map
// knows it. The caller is the main thread or holds the ID-map lock.
struct ListedObject
{
    int instanceID;
    int classID;
};

// The walks below touch every live object once, in an order the memory does
// not follow; each fetches the objects a few places ahead while it works on
// this one. Only hints: nothing ahead is read before its turn.
const size_t kObjectPrefetchDistance = 8;
// The flat walks over the map's list do a few instructions per object, so
// a fetch must start many objects ahead to be in by their turn.
const size_t kListPrefetchDistance = 32;

// The ID-map bucket of the ID twice as far ahead, the object of the one
// ahead (looked up: its bucket is in by then).
void PrefetchInstanceIDAhead(const std::vector<int>& instanceIDs, size_t index)
{
    if (index + 2 * kObjectPrefetchDistance < instanceIDs.size())
        PrefetchInstanceIDSlot(instanceIDs[index + 2 * kObjectPrefetchDistance]);
    if (index + kObjectPrefetchDistance < instanceIDs.size())
        PrefetchObject(InstanceIDToObjectIfLoaded(instanceIDs[index + kObjectPrefetchDistance]));
}

void PrefetchObjectAhead(const std::vector<LoadedObject>& objects, size_t index,
                         size_t distance = kObjectPrefetchDistance)
{
    if (index + distance < objects.size())
        PrefetchObject(objects[index + distance].object);
}

bool IsGameObjectClass(int classID)
{
    return Object::IsClassDerivedFrom(classID, GameObject::kClassID);
}

// For the roots: the object, then a game object's component list, then its
// components, each step a few places nearer.
void PrefetchRootAhead(const std::vector<LoadedObject>& roots, size_t index)
{
    PrefetchObjectAhead(roots, index);
    if (index + 4 < roots.size() && IsGameObjectClass(roots[index + 4].classID))
        static_cast<GameObject*>(roots[index + 4].object)->PrefetchComponentList();
    if (index + 2 < roots.size() && IsGameObjectClass(roots[index + 2].classID))
        static_cast<GameObject*>(roots[index + 2].object)->PrefetchComponents();
}

// The listed component when it is in memory; a reference still held as an
// instance ID is not loaded for the walk.
Component* LoadedComponent(const GameObject::ComponentPair& entry)
{
    const uintptr_t word = entry.component.GetWord();
    if (word & 1u)
        return dynamic_pptr_cast<Component>(InstanceIDToObjectIfLoaded(int(uint32_t(word & ~uintptr_t(1)))));
    return reinterpret_cast<Component*>(word);
}

// A link of a kept transform (its father or a child): the linked transform
// is kept too, as the link may be a pointer. Nothing is loaded.
void MarkLinkedTransform(GarbageCollector& collector, const Transform::TransformPtr& link)
{
    const uintptr_t word = link.GetWord();
    if (word == 0)
        return;
    if (word & 1u)
    {
        collector.MapInstanceID(int(uint32_t(word & ~uintptr_t(1))), 0);
        return;
    }
    Transform& linked = *reinterpret_cast<Transform*>(word);
    if (!IsMarked(linked, GarbageCollector::kVisited))
        collector.Mark(linked);
}
} // namespace

// Deletes each listed object that is in memory, derives from the class, was
// not kept by the walk and is not marked do-not-save. The caller holds the
// ID-map lock.
void UnloadUnusedObjectsOfClass(const std::vector<int>& instanceIDs, int classID)
{
    for (int instanceID : instanceIDs)
    {
        const LoadedObject loaded = LookUpLoadedObject(instanceID);
        if (loaded.object == nullptr || !Object::IsClassDerivedFrom(loaded.classID, classID))
            continue;
        if (IsMarked(*loaded.object, GarbageCollector::kUsed) || IsDontSave(*loaded.object))
            continue;
        if (Object::IsClassDerivedFrom(loaded.classID, Transform::kClassID))
            static_cast<Transform*>(loaded.object)->UnlinkBeforeUnload();
        DeleteObjectUnlocked(loaded.object);
    }
}

void SetUnusedAssetScriptingServices(UnusedAssetScriptingServices* services)
{
    gScriptingServices = services;
}

UnusedAssetScriptingServices* GetUnusedAssetScriptingServices()
{
    return gScriptingServices;
}

int GarbageCollector::MapInstanceID(int instanceID, int /*metaFlags*/)
{
    if (instanceID == 0)
        return instanceID;
    const LoadedObject loaded = LookUpLoadedObject(instanceID);
    if (loaded.object != nullptr && !IsMarked(*loaded.object, kVisited))
        Mark(*loaded.object, loaded.classID);
    return instanceID;
}

bool GarbageCollector::IgnoresWalk(Object& object, int classID)
{
    if (classID < 0)
        return object.IgnoreInUnusedAssetWalk();
    if (m_IgnoresWalkByClass.size() <= size_t(classID))
        m_IgnoresWalkByClass.resize(size_t(classID) + 1, 0);
    uint8_t& answer = m_IgnoresWalkByClass[size_t(classID)];
    if (answer == 0)
        answer = object.IgnoreInUnusedAssetWalk() ? 2 : 1;
    return answer == 2;
}

void GarbageCollector::Mark(Object& object)
{
    Mark(object, object.ClassID());
}

void GarbageCollector::Mark(Object& object, int classID)
{
    if (IgnoresWalk(object, classID))
    {
        AddMark(object, kVisited | kUsed);
        return;
    }
    AddMark(object, kVisited);
    m_WorkStack.push_back(&object);
}

void GarbageCollector::Process(const std::vector<LoadedObject>& roots, bool followSceneGameObjects)
{
    for (size_t i = 0; i < roots.size(); ++i)
    {
        if (followSceneGameObjects)
            PrefetchRootAhead(roots, i);
        else
            PrefetchObjectAhead(roots, i);
        const LoadedObject& root = roots[i];
        if (root.object == nullptr)
            continue;
        if (followSceneGameObjects && IsGameObjectClass(root.classID) && !root.object->IsPersistent())
        {
            GameObject& gameObject = static_cast<GameObject&>(*root.object);
            AddMark(gameObject, kVisited | kUsed);
            for (const GameObject::ComponentPair& entry : gameObject.GetComponentContainer())
            {
                Component* component = LoadedComponent(entry);
                if (component == nullptr || IsMarked(*component, kVisited))
                    continue;
                // A scene's transform is kept without a walk: it mostly
                // links the scene's other transforms, which are kept as
                // components of roots. Its links are looked at once every
                // root is done, for those that are not.
                const int componentClassID = component->ClassID();
                if (Object::IsClassDerivedFrom(componentClassID, Transform::kClassID))
                {
                    AddMark(*component, kVisited | kUsed);
                    m_SceneTransforms.push_back(static_cast<Transform*>(component));
                }
                else
                {
                    Mark(*component, componentClassID);
                }
            }
        }
        else if (!IsMarked(*root.object, kVisited))
        {
            Mark(*root.object, root.classID);
        }
    }

    // A transform loaded from a file below a scene's transform (or one that
    // a scene's transform was moved below) is no scene object: it and what
    // it reaches are walked.
    for (Transform* transform : m_SceneTransforms)
    {
        for (const Transform::TransformPtr& child : transform->GetChildrenInternal())
            MarkLinkedTransform(*this, child);
        MarkLinkedTransform(*this, transform->GetFatherInternal());
    }
    m_SceneTransforms.clear();

    ReferenceRemapTransfer transfer(*this, false);
    while (!m_WorkStack.empty())
    {
        // The entry that is next but some, unless this object's references
        // push others first.
        // Four lines of it: a renderer's references lie well past its head.
        if (m_WorkStack.size() > kObjectPrefetchDistance)
        {
            const Object* ahead = m_WorkStack[m_WorkStack.size() - 1 - kObjectPrefetchDistance];
            const char* bytes = reinterpret_cast<const char*>(ahead);
            for (int line = 0; line < 4; ++line)
                __builtin_prefetch(bytes + line * 64);
        }
        Object* object = m_WorkStack.back();
        m_WorkStack.pop_back();
        object->VirtualTransferRemap(transfer);
        AddMark(*object, kUsed);
    }
}

void UnloadUnusedAssets(bool includeScriptReferences)
{
    // One walk over the map for the marks, the roots and the lists; the map
    // gives each object's class, so no object is asked for it.
    std::vector<LoadedObject> liveObjects;
    CollectLoadedObjectsOfClass(Object::kClassID, liveObjects);
    const size_t loadedBefore = liveObjects.size();

    std::vector<LoadedObject> roots;
    std::vector<ListedObject> wrapped;
    std::vector<int> gameObjectIDs;
    for (size_t i = 0; i < liveObjects.size(); ++i)
    {
        PrefetchObjectAhead(liveObjects, i, kListPrefetchDistance);
        const LoadedObject& live = liveObjects[i];
        Object* object = live.object;
        object->SetMark(0);
        if (object->GetManagedHandle() != 0)
            wrapped.push_back(ListedObject{object->GetInstanceID(), live.classID});
        const bool isGameObject = live.classID == GameObject::kClassID;
        if (isGameObject)
            gameObjectIDs.push_back(object->GetInstanceID());
        if (isGameObject && !object->IsPersistent())
            roots.push_back(live);
        else if (IsDontSave(*object) || Object::IsClassDerivedFrom(live.classID, AssetBundle::kClassID))
            roots.push_back(live);
    }
    liveObjects.clear();

    for (int slot = 0; slot < kManagerCount; ++slot)
    {
        if (GameManager* manager = GetGlobalManagerIfExists(slot))
            roots.push_back(LoadedObject{manager, manager->ClassID()});
    }

    GarbageCollector collector;
    collector.Process(roots, true);
    roots.clear();

    // Wrappers only the engine holds become collectable; the ones that
    // survive the managed collection are held by scripts.
    std::vector<ListedObject> candidates;
    for (const ListedObject& listed : wrapped)
    {
        Object* object = InstanceIDToObjectIfLoaded(listed.instanceID);
        if (object == nullptr ||
            (IsScriptComponentClass(listed.classID) && IsMarked(*object, GarbageCollector::kUsed)))
            continue;
        WeakenManagedHandle(object);
        candidates.push_back(listed);
    }

    if (gScriptingServices != nullptr)
        gScriptingServices->CollectManagedHeap();

    // Looked up again: managed finalizers run during the collection.
    for (const ListedObject& listed : candidates)
    {
        Object* object = InstanceIDToObjectIfLoaded(listed.instanceID);
        if (object == nullptr)
            continue;
        const bool wrapperSurvived = StrengthenManagedHandle(object);
        if (wrapperSurvived)
        {
            if (includeScriptReferences && !IsMarked(*object, GarbageCollector::kVisited))
                collector.Mark(*object, listed.classID);
        }
        else if (IsScriptComponentClass(listed.classID))
        {
            AddMark(*object, GarbageCollector::kManagedInstanceCollected);
        }
    }

    collector.Process(roots, false);

    // From here on the ID-map lock is held, so the look-ups below need no
    // lock of their own.
    ObjectDeletionLock locks;

    for (size_t i = 0; i < gameObjectIDs.size(); ++i)
    {
        PrefetchInstanceIDAhead(gameObjectIDs, i);
        const LoadedObject loaded = LookUpLoadedObject(gameObjectIDs[i]);
        if (loaded.object == nullptr || !IsGameObjectClass(loaded.classID))
            continue;
        GameObject& gameObject = static_cast<GameObject&>(*loaded.object);
        if (!IsMarked(gameObject, GarbageCollector::kUsed))
            DeleteGameObjectAndComponentsUnderLock(gameObject);
    }

    std::vector<int> deleteList;
    std::vector<int> reloadList;
    std::vector<int> unloadList;
    CollectLoadedObjectsOfClass(Object::kClassID, liveObjects);
    for (size_t i = 0; i < liveObjects.size(); ++i)
    {
        PrefetchObjectAhead(liveObjects, i, kListPrefetchDistance);
        Object* object = liveObjects[i].object;
        const int classID = liveObjects[i].classID;
        const bool used = IsMarked(*object, GarbageCollector::kUsed);
        if (IsScriptComponentClass(classID))
        {
            Component& scriptComponent = static_cast<Component&>(*object);
            const bool hasGameObject = scriptComponent.GetGameObjectPtr() != nullptr;
            if (!hasGameObject && !used)
            {
                deleteList.push_back(object->GetInstanceID());
            }
            else if (IsMarked(*object, GarbageCollector::kManagedInstanceCollected))
            {
                if (hasGameObject && gScriptingServices != nullptr)
                    gScriptingServices->RebuildScriptComponentInstance(scriptComponent);
                reloadList.push_back(object->GetInstanceID());
            }
        }
        else if (!used)
        {
            if (classID == GameObject::kClassID)
                ErrorStringObject("Marking game object for unloading BUG", object->GetInstanceID());
            else
                unloadList.push_back(object->GetInstanceID());
        }
    }
    liveObjects.clear();

    for (int instanceID : deleteList)
    {
        Object* object = InstanceIDToObjectIfLoaded(instanceID);
        if (object == nullptr)
            continue;
        const bool mayDelete = gScriptingServices == nullptr ||
                               gScriptingServices->PrepareScriptComponentForUnload(static_cast<Component&>(*object));
        if (mayDelete)
            DeleteObjectUnlocked(object);
    }

    for (int instanceID : reloadList)
    {
        const LoadedObject loaded = LookUpLoadedObject(instanceID);
        if (loaded.object == nullptr || !Object::IsClassDerivedFrom(loaded.classID, Component::kClassID))
            continue;
        Component* scriptComponent = static_cast<Component*>(loaded.object);
        if (scriptComponent->GetGameObjectPtr() == nullptr)
        {
            DeleteObjectUnlocked(scriptComponent);
            continue;
        }
        // A component made at run time has no file to read its data from
        // and keeps the instance rebuilt above.
        PersistentManager* persistentManager = PersistentManagerInstance();
        if (persistentManager != nullptr && scriptComponent->IsPersistent())
            persistentManager->RereadObjectFromFile(*scriptComponent);
    }

    UnloadUnusedObjectsOfClass(unloadList, Object::kClassID);

    const size_t loadedAfter = LoadedObjectCount();
    ConsolePrintf("\nUnloading %d unused Assets to reduce memory usage. Loaded Objects now: %d.\n",
                  int(loadedBefore) - int(loadedAfter), int(loadedAfter));

    if (PersistentManager* persistentManager = PersistentManagerInstance())
        persistentManager->UnloadUnusedStreams();
}
