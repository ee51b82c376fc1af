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

bool IsScriptComponent(const Object& object)
{
    return Object::IsDerivedFrom(&object, kMonoBehaviourClassID);
}

// The walks below touch every live object once, in an order the memory does
// not follow; each fetches the objects a few places ahead while it works on
// this one. Only hints: nothing ahead is read before its turn.
const size_t kObjectPrefetchDistance = 8;

void PrefetchObjectAhead(const std::vector<Object*>& objects, size_t index)
{
    if (index + kObjectPrefetchDistance < objects.size())
        PrefetchObject(objects[index + kObjectPrefetchDistance]);
}

// The ID-map bucket of the ID twice as far ahead, the object of the one
// ahead (looked up: its bucket is in by then).
void PrefetchInstanceIDAhead(const std::vector<int>& instanceIDs, size_t index)
{
    if (index + 2 * kObjectPrefetchDistance < instanceIDs.size())
        PrefetchInstanceIDSlot(instanceIDs[index + 2 * kObjectPrefetchDistance]);
    if (index + kObjectPrefetchDistance < instanceIDs.size())
        PrefetchObject(InstanceIDToObjectIfLoaded(instanceIDs[index + kObjectPrefetchDistance]));
}

// For the roots: the object, then a game object's component list, then its
// components, each step a few places nearer.
void PrefetchRootAhead(const std::vector<Object*>& roots, size_t index)
{
    PrefetchObjectAhead(roots, index);
    if (index + 4 < roots.size())
    {
        if (GameObject* gameObject = dynamic_pptr_cast<GameObject>(roots[index + 4]))
            gameObject->PrefetchComponentList();
    }
    if (index + 2 < roots.size())
    {
        if (GameObject* gameObject = dynamic_pptr_cast<GameObject>(roots[index + 2]))
            gameObject->PrefetchComponents();
    }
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

// The persistent manager's stream lock, then the ID-map lock: deleting file
// objects and closing streams reach the stream lock, which must never be
// taken under the ID-map lock.
class UnloadLocks
{
public:
    UnloadLocks() : m_PersistentManager(PersistentManagerInstance())
    {
        if (m_PersistentManager != nullptr)
            m_PersistentManager->Lock();
        LockObjectIDMap();
    }
    ~UnloadLocks()
    {
        UnlockObjectIDMap();
        if (m_PersistentManager != nullptr)
            m_PersistentManager->Unlock();
    }
    UnloadLocks(const UnloadLocks&) = delete;
    UnloadLocks& operator=(const UnloadLocks&) = delete;

private:
    PersistentManager* m_PersistentManager;
};
} // namespace

// Deletes each listed object that is in memory, derives from the class, was
// not kept by the walk and is not marked do-not-save. The caller holds the
// ID-map lock.
void UnloadUnusedObjectsOfClass(const std::vector<int>& instanceIDs, int classID)
{
    for (int instanceID : instanceIDs)
    {
        Object* object = InstanceIDToObjectIfLoadedLocked(instanceID);
        if (object == nullptr || !Object::IsDerivedFrom(object, classID))
            continue;
        if (IsMarked(*object, GarbageCollector::kUsed) || IsDontSave(*object))
            continue;
        DeleteObjectUnlocked(object);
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
    Object* object = InstanceIDToObjectIfLoaded(instanceID);
    if (object != nullptr && !IsMarked(*object, kVisited))
        Mark(*object);
    return instanceID;
}

void GarbageCollector::Mark(Object& object)
{
    if (object.IgnoreInUnusedAssetWalk())
    {
        AddMark(object, kVisited | kUsed);
        return;
    }
    AddMark(object, kVisited);
    m_WorkStack.push_back(&object);
}

void GarbageCollector::Process(const std::vector<Object*>& roots, bool followSceneGameObjects)
{
    for (size_t i = 0; i < roots.size(); ++i)
    {
        if (followSceneGameObjects)
            PrefetchRootAhead(roots, i);
        else
            PrefetchObjectAhead(roots, i);
        Object* root = roots[i];
        GameObject* gameObject = dynamic_pptr_cast<GameObject>(root);
        if (gameObject != nullptr && !gameObject->IsPersistent() && followSceneGameObjects)
        {
            AddMark(*gameObject, kVisited | kUsed);
            for (const GameObject::ComponentPair& entry : gameObject->GetComponentContainer())
            {
                Component* component = LoadedComponent(entry);
                if (component == nullptr || IsMarked(*component, kVisited))
                    continue;
                // The scene's transforms only link scene objects, which are
                // roots themselves.
                if (Object::IsDerivedFrom(component, Transform::kClassID))
                    AddMark(*component, kVisited | kUsed);
                else
                    Mark(*component);
            }
        }
        else if (root != nullptr && !IsMarked(*root, kVisited))
        {
            Mark(*root);
        }
    }

    ReferenceRemapTransfer transfer(*this, false);
    while (!m_WorkStack.empty())
    {
        // The entry that is next but some, unless this object's references
        // push others first.
        if (m_WorkStack.size() > kObjectPrefetchDistance)
            PrefetchObject(m_WorkStack[m_WorkStack.size() - 1 - kObjectPrefetchDistance]);
        Object* object = m_WorkStack.back();
        m_WorkStack.pop_back();
        object->VirtualTransferRemap(transfer);
        AddMark(*object, kUsed);
    }
}

void UnloadUnusedAssets(bool includeScriptReferences)
{
    std::vector<Object*> liveObjects;
    const size_t loadedBefore = Object::FindObjectsOfClassID(Object::kClassID, &liveObjects);

    std::vector<Object*> roots;
    std::vector<int> wrappedIDs;
    std::vector<int> gameObjectIDs;
    for (size_t i = 0; i < liveObjects.size(); ++i)
    {
        PrefetchObjectAhead(liveObjects, i);
        Object* object = liveObjects[i];
        object->SetMark(0);
        if (object->GetManagedHandle() != 0)
            wrappedIDs.push_back(object->GetInstanceID());
        const bool isGameObject = object->ClassID() == GameObject::kClassID;
        if (isGameObject)
            gameObjectIDs.push_back(object->GetInstanceID());
        if (isGameObject && !object->IsPersistent())
            roots.push_back(object);
        else if (IsDontSave(*object) || Object::IsDerivedFrom(object, AssetBundle::kClassID))
            roots.push_back(object);
    }
    liveObjects.clear();

    for (int slot = 0; slot < kManagerCount; ++slot)
    {
        if (GameManager* manager = GetGlobalManagerIfExists(slot))
            roots.push_back(manager);
    }

    GarbageCollector collector;
    collector.Process(roots, true);
    roots.clear();

    // Wrappers only the engine holds become collectable; the ones that
    // survive the managed collection are held by scripts.
    std::vector<int> candidateIDs;
    for (int instanceID : wrappedIDs)
    {
        Object* object = InstanceIDToObjectIfLoaded(instanceID);
        if (object == nullptr || (IsScriptComponent(*object) && IsMarked(*object, GarbageCollector::kUsed)))
            continue;
        WeakenManagedHandle(object);
        candidateIDs.push_back(instanceID);
    }

    if (gScriptingServices != nullptr)
        gScriptingServices->CollectManagedHeap();

    // Looked up again: managed finalizers run during the collection.
    for (int instanceID : candidateIDs)
    {
        Object* object = InstanceIDToObjectIfLoaded(instanceID);
        if (object == nullptr)
            continue;
        const bool wrapperSurvived = StrengthenManagedHandle(object);
        if (wrapperSurvived)
        {
            if (includeScriptReferences && !IsMarked(*object, GarbageCollector::kVisited))
                collector.Mark(*object);
        }
        else if (IsScriptComponent(*object))
        {
            AddMark(*object, GarbageCollector::kManagedInstanceCollected);
        }
    }

    collector.Process(roots, false);

    UnloadLocks locks;

    for (size_t i = 0; i < gameObjectIDs.size(); ++i)
    {
        PrefetchInstanceIDAhead(gameObjectIDs, i);
        const int instanceID = gameObjectIDs[i];
        GameObject* gameObject = dynamic_pptr_cast<GameObject>(InstanceIDToObjectIfLoadedLocked(instanceID));
        if (gameObject != nullptr && !IsMarked(*gameObject, GarbageCollector::kUsed))
            DeleteGameObjectAndComponentsUnderLock(*gameObject);
    }

    std::vector<int> deleteList;
    std::vector<int> reloadList;
    std::vector<int> unloadList;
    Object::FindObjectsOfClassID(Object::kClassID, &liveObjects);
    for (size_t i = 0; i < liveObjects.size(); ++i)
    {
        PrefetchObjectAhead(liveObjects, i);
        Object* object = liveObjects[i];
        const bool used = IsMarked(*object, GarbageCollector::kUsed);
        if (IsScriptComponent(*object))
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
            if (object->ClassID() == GameObject::kClassID)
                ErrorStringObject("Marking game object for unloading BUG", object->GetInstanceID());
            else
                unloadList.push_back(object->GetInstanceID());
        }
    }
    liveObjects.clear();

    for (int instanceID : deleteList)
    {
        Object* object = InstanceIDToObjectIfLoadedLocked(instanceID);
        if (object == nullptr)
            continue;
        const bool mayDelete = gScriptingServices == nullptr ||
                               gScriptingServices->PrepareScriptComponentForUnload(static_cast<Component&>(*object));
        if (mayDelete)
            DeleteObjectUnlocked(object);
    }

    for (int instanceID : reloadList)
    {
        Component* scriptComponent = dynamic_pptr_cast<Component>(InstanceIDToObjectIfLoadedLocked(instanceID));
        if (scriptComponent == nullptr)
            continue;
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

    const size_t loadedAfter = Object::FindObjectsOfClassID(Object::kClassID, nullptr);
    ConsolePrintf("\nUnloading %d unused Assets to reduce memory usage. Loaded Objects now: %d.\n",
                  int(loadedBefore) - int(loadedAfter), int(loadedAfter));

    if (PersistentManager* persistentManager = PersistentManagerInstance())
        persistentManager->UnloadUnusedStreams();
}
