/*
 * Fills one shared table of manager pointers from objects stored in a file, from managers already
 * live in memory, or with newly made defaults. Both path-based loaders turn a slot number into an
 * instance ID, resolve it and check the class before the pointer is stored. The level pass first
 * resolves the IDs it is given, then rebuilds the slots from a search of live objects by exact
 * class. Validation also rebuilds from live objects but accepts derived classes, and the full
 * player load ends with it. Functions returning a string report failure through it; the others log
 * an error.
 */
#include "Runtime/Misc/GlobalManagers.h"

#include <functional>
#include <map>
#include <set>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// Read before the other classes are initialised: the settings those need.
const int kPreloadedSlots[] = {kPlayerSettingsSlot, kInputManagerSlot, kBuildSettingsSlot, kRenderManagerSlot,
                               kQualitySettingsSlot};

// Resolving as a persistent reference loads the object at once on the main
// thread, or integrates it alone when the loading thread already read it.
Object* ResolveManager(int instanceID)
{
    return DereferenceInstanceID(instanceID);
}

// Callers cast to GameManager with static_cast on the strength of this check. A slot whose class
// ID is -1 accepts no object at all.
bool IsOfSlotClass(Object* object, int slot)
{
    const int classID = GetGlobalManagerTable().classIDs[slot];
    return object != nullptr && classID != -1 && Object::IsDerivedFrom(object, classID);
}

// The candidate a slot keeps when several managers of its class exist: the
// one already there, else the lowest-addressed one.
GameManager* ChooseAmong(const std::vector<GameManager*>& candidates, GameManager* current)
{
    GameManager* lowest = nullptr;
    for (GameManager* candidate : candidates)
    {
        // The current pointer is only compared, not dereferenced, so it wins only if it is still
        // among the live candidates.
        if (candidate == current)
            return current;
        // std::less orders unrelated pointers consistently, which the built-in comparison does not
        // guarantee.
        if (lowest == nullptr || std::less<GameManager*>()(candidate, lowest))
            lowest = candidate;
    }
    return lowest;
}
} // namespace

std::string PreloadGlobalManagerSettings(const std::string& path)
{
    PersistentManager* persistentManager = PersistentManagerInstance();
    GlobalManagerTable& table = GetGlobalManagerTable();
    for (int slot : kPreloadedSlots)
    {
        Object* object = nullptr;
        // Slot 11, for example, is looked up at local ID 12. Without a persistent manager the
        // object stays null and the first slot already fails.
        if (persistentManager != nullptr)
            object = ResolveManager(persistentManager->InstanceIDForPathAndLocalID(path, slot + 1));
        if (!IsOfSlotClass(object, slot))
        {
            // Code reaches slots through their class; an object of another
            // class must not be found there.
            table.managers[slot] = nullptr;
            // Stops at the first failure: slots handled earlier keep their managers, later ones
            // are not touched.
            return StringPrintf("Could not preload global game manager #%i", slot);
        }
        table.managers[slot] = static_cast<GameManager*>(object);
    }
    return std::string();
}

std::string PlayerLoadGlobalManagers(const std::string& path)
{
    PersistentManager* persistentManager = PersistentManagerInstance();
    if (persistentManager == nullptr)
        return "PlayerLoadGlobalManagers: the persistent manager does not exist.\n";

    GlobalManagerTable& table = GetGlobalManagerTable();
    for (int slot = 0; slot < kGlobalManagerCount; ++slot)
    {
        const int slotClassID = table.classIDs[slot];
        if (slotClassID == -1)
        {
            table.managers[slot] = nullptr;
            continue;
        }
        // The stored class is asked for before anything is resolved, so an entry that is no global
        // manager is not loaded here.
        const int storedClassID = persistentManager->ClassIDForPathAndLocalID(path, slot + 1);
        if (storedClassID != -1 && Object::IsClassDerivedFrom(storedClassID, GlobalGameManager::kClassID))
        {
            Object* object = ResolveManager(persistentManager->InstanceIDForPathAndLocalID(path, slot + 1));
            // A global manager of the wrong class for this slot ends the load; it is not replaced
            // by a default.
            if (!IsOfSlotClass(object, slot))
                return StringPrintf("Could not load global game manager #%i\n", slot);
            table.managers[slot] = static_cast<GameManager*>(object);
        }
        else
        {
            // Nothing stored there, or something that is no global manager.
            table.managers[slot] = CreateDefaultManager(slotClassID);
        }
    }

    // Needs the loop to be complete, since it recounts live managers for the whole table. A
    // default that could not be made leaves a null slot, which surfaces here as a missing class.
    std::string validation = ValidateManagerTable();
    if (!validation.empty())
        return StringPrintf("PlayerLoadGlobalManagers: %s\n", validation.c_str());

    persistentManager->RaiseHighestInstanceID();
    return std::string();
}

GameManager* CreateDefaultManager(int classID)
{
    Object* object = Object::CreateObjectOfClass(classID, 0, nullptr, kCreateObjectDefault);
    GameManager* manager = dynamic_pptr_cast<GameManager>(object);
    if (manager == nullptr)
    {
        // An object was made but is not a GameManager, so it is deleted here because no caller
        // will receive it.
        if (object != nullptr)
            DeleteObject(object);
        ErrorString(StringPrintf("Could not create a default manager of class '%s' (%d).",
                                 Object::ClassNameOf(classID).c_str(), classID));
        return nullptr;
    }
    manager->Reset();
    manager->Awake(kDefaultAwakeFromLoad);
    manager->SetName(Object::ClassNameOf(classID).c_str());
    return manager;
}

void FindLevelManagers(const std::vector<int>& managerInstanceIDs)
{
    for (int instanceID : managerInstanceIDs)
    {
        // The result is only tested: resolving makes the manager live so that the search below can
        // find it. A failure is logged and the loop goes on.
        if (dynamic_pptr_cast<GameManager>(ResolveManager(instanceID)) == nullptr)
            ErrorString("manager == NULL");
    }

    // The live managers by exact class, each set ordered by address.
    std::map<int, std::set<GameManager*>> managersByClass;
    std::vector<Object*> managers;
    Object::FindObjectsOfClassID(GameManager::kClassID, &managers);
    // The search also returns subclasses, but grouping uses each object's own class ID. A subclass
    // instance therefore does not fill its base class's slot, which gets a default instead.
    for (Object* object : managers)
        managersByClass[object->ClassID()].insert(static_cast<GameManager*>(object));

    GlobalManagerTable& table = GetGlobalManagerTable();
    for (int slot = 0; slot < kManagerCount; ++slot)
    {
        table.managers[slot] = nullptr;
        const int classID = table.classIDs[slot];
        if (classID == -1)
            continue;
        std::map<int, std::set<GameManager*>>::const_iterator group = managersByClass.find(classID);
        if (group == managersByClass.end() || group->second.empty())
        {
            table.managers[slot] = CreateDefaultManager(classID);
            continue;
        }
        if (group->second.size() > 1)
            ErrorString(std::string("Multiple managers are loaded of type: ") + Object::ClassNameOf(classID));
        // The slot's earlier occupant is not considered, so among duplicates the slot can change
        // hands.
        table.managers[slot] = *group->second.begin();
    }
}

std::string ValidateManagerTable()
{
    // One snapshot serves every slot; the loop neither creates nor deletes objects, so its
    // pointers stay valid.
    std::vector<Object*> live;
    Object::FindObjectsOfClassID(GameManager::kClassID, &live);

    GlobalManagerTable& table = GetGlobalManagerTable();
    std::string result;
    std::vector<GameManager*> candidates;
    for (int slot = 0; slot < kManagerCount; ++slot)
    {
        // Saved before the slot is cleared, because the choice among duplicates prefers it.
        GameManager* current = table.managers[slot];
        table.managers[slot] = nullptr;
        const int classID = table.classIDs[slot];
        if (classID == -1)
            continue;

        candidates.clear();
        for (Object* object : live)
        {
            if (Object::IsDerivedFrom(object, classID))
                candidates.push_back(static_cast<GameManager*>(object));
        }

        const bool globalSlot = slot < kGlobalManagerCount;
        if (candidates.size() == 1)
            table.managers[slot] = candidates[0];
        else if (candidates.empty())
        {
            // No default is made here. A level slot without a candidate stays null and adds
            // nothing to the result.
            if (globalSlot)
                result += std::string(" Missing ") + Object::ClassNameOf(classID);
        }
        else
        {
            // Emptying the slot would leave the next frame without the
            // manager; the duplicate is reported instead.
            table.managers[slot] = ChooseAmong(candidates, current);
            if (globalSlot)
                result += std::string(" Too many instances of ") + Object::ClassNameOf(classID);
        }
    }
    // Each entry starts with a space, so several join into one line, such as " Missing A Too many
    // instances of B".
    return result;
}
