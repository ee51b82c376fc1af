#pragma once
// Unloading of unused assets: a mark-and-sweep over every live object that
// frees what nothing reachable refers to any more, then closes the files that
// were opened on demand. The roots are the scene's game objects, the global
// and level managers, asset bundles and objects marked do-not-save;
// references are followed through each object's persistent-reference
// transfer. Optionally, objects whose managed wrapper the scripts still hold
// are kept too, which takes one collection of the managed heap in the middle.
//
// Freed file objects keep their instance IDs, so a later reference loads them
// again. Runs on the main thread (after a non-additive level load, and when a
// script asks for it through the preload manager's unload operation).

#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/LoadedObjectWalks.h"
#include "Runtime/Serialize/TransferFunctions/ReferenceRemapTransfer.h"

class Component;
class Object;
class Transform;

// What the collection asks of the scripting bridge besides the wrapper
// handles (WeakenManagedHandle / StrengthenManagedHandle of BaseObject.h).
// The bridge installs it once the managed runtime runs; until then there is
// no managed heap to collect and script components need no preparation.
class UnusedAssetScriptingServices
{
public:
    virtual ~UnusedAssetScriptingServices() {}
    // One full collection of the managed heap.
    virtual void CollectManagedHeap() = 0;
    // Runs the script's disable handlers before its component is freed; true
    // when the component may be deleted (its managed instance let go of it).
    virtual bool PrepareScriptComponentForUnload(Component& scriptComponent) = 0;
    // Re-creates the component's managed instance from its script after the
    // managed collector freed the old one.
    virtual void RebuildScriptComponentInstance(Component& scriptComponent) = 0;
};

// Null removes the services. Not owned.
void SetUnusedAssetScriptingServices(UnusedAssetScriptingServices* services);
UnusedAssetScriptingServices* GetUnusedAssetScriptingServices();

// The deletion step: destroys each listed object that is in memory, derives
// from the class, was not reached by the walk and is not marked do-not-save;
// nothing is loaded to test an ID. The caller holds the ID-map lock.
void UnloadUnusedObjectsOfClass(const std::vector<int>& instanceIDs, int classID);

// includeScriptReferences: objects that managed scripts still refer to are kept.
void UnloadUnusedAssets(bool includeScriptReferences);

// The marking walk. Marks live in each object's 8-bit mark field and are
// or-ed together.
class GarbageCollector : public GenerateIDFunctor
{
public:
    enum
    {
        kVisited = 1,
        kUsed = 2,
        kManagedInstanceCollected = 4,
    };

    // Marks the object of a reference when it is in memory (nothing is
    // loaded) and not yet visited; the reference itself is left unchanged.
    int MapInstanceID(int instanceID, int metaFlags) override;
    // Queues the object for the walk, or keeps it at once when its class
    // does not want its references followed.
    void Mark(Object& object);
    void Mark(Object& object, int classID);
    // Marks the roots, then walks until nothing is queued. With
    // followSceneGameObjects, scene game objects are kept with their
    // components, and their transforms are not walked; the transforms they
    // link are kept with them.
    void Process(const std::vector<LoadedObject>& roots, bool followSceneGameObjects);

private:
    // Whether a class's objects are kept without being walked: every object
    // of a class answers alike, so the first one met answers for its class.
    bool IgnoresWalk(Object& object, int classID);

    std::vector<Object*> m_WorkStack;
    // The scene's transforms kept without a walk, whose links are looked at
    // once all roots are marked.
    std::vector<Transform*> m_SceneTransforms;
    // Per class ID: 0 not asked yet, 1 walked, 2 kept without a walk.
    std::vector<uint8_t> m_IgnoresWalkByClass;
};
