/*
 * Keeps the table of manager slots, with a pointer and a class ID for each slot.
 * FillGlobalManagerClassIDs turns the slot names into class IDs through the class registry,
 * look-ups read the pointer by slot, and a manager's destructor takes its own pointer out again.
 * Pointers get into the table through the reference that GetGlobalManagerTable returns.
 */
#include "Runtime/BaseClasses/GameManager.h"

#include "Runtime/Serialize/TransferFunctions/SerializeTransfers.h"

#include "Runtime/Utilities/BaseAllocator.h"
#include "Runtime/Utilities/LogAssert.h"

IMPLEMENT_ABSTRACT_OBJECT_CLASS(GameManager)
IMPLEMENT_ABSTRACT_OBJECT_CLASS(GlobalGameManager)
IMPLEMENT_ABSTRACT_OBJECT_CLASS(LevelGameManager)

namespace
{
GlobalManagerTable gManagerTable = {};

// Indexed by ManagerSlot, so the order must follow the enum: entry 17 is "Scene" because
// kSceneSlot is 17.
const char* const kManagerSlotClassNames[kManagerCount] = {
    "PlayerSettings", "InputManager",      "TagManager",       "AudioManager",         "ScriptMapper",
    "MonoManager",    "RenderManager",     "TimeManager",      "AnimationManager",     "DelayedCallManager",
    "PhysicsManager", "BuildSettings",     "NotificationManager", "QualitySettings",   "ResourceManager",
    "NetworkManager", "MasterServerInterface", "Scene",        "RenderSettings",       "HaloManager",
    "LightmapSettings",
};

// The console is bound once the player settings exist.
bool PlayerSettingsExist()
{
    return gManagerTable.managers[kPlayerSettingsSlot] != nullptr;
}

// The comma expression turns the call into an initializer, so the gate is installed while this
// file's globals are set up.
const bool gConsoleGateInstalled = (SetConsoleGate(&PlayerSettingsExist), true);
} // namespace

GameManager::~GameManager()
{
    for (int slot = 0; slot < kManagerCount; ++slot)
    {
        // The loop goes on after a match, since one manager may sit in several slots.
        if (gManagerTable.managers[slot] == this)
            gManagerTable.managers[slot] = nullptr;
    }
}

GameManager* GameManager::GetGlobalManager(int slot)
{
    return GetGlobalManagerIfExists(slot);
}

GlobalManagerTable& GetGlobalManagerTable()
{
    return gManagerTable;
}

GameManager& GetGlobalManager(int slot)
{
    // Checks neither range nor null; use GetGlobalManagerIfExists when the slot may be empty.
    return *gManagerTable.managers[slot];
}

GameManager* GetGlobalManagerIfExists(int slot)
{
    if (slot < 0 || slot >= kManagerCount)
        return nullptr;
    return gManagerTable.managers[slot];
}

const char* GetManagerSlotClassName(int slot)
{
    return (slot >= 0 && slot < kManagerCount) ? kManagerSlotClassNames[slot] : "";
}

void FillGlobalManagerClassIDs(GlobalManagerTable& table)
{
    for (int slot = 0; slot < kManagerCount; ++slot)
        table.classIDs[slot] = -1;
    for (int slot = 0; slot < kManagerCount; ++slot)
        table.classIDs[slot] = Object::ClassIDForName(kManagerSlotClassNames[slot]);
}

// No fields of its own; the managers derived from it add theirs.
template <class TransferFunction>
void GlobalGameManager::Transfer(TransferFunction& transfer)
{
    TRANSFER_BASE_CLASS(transfer);
}

IMPLEMENT_OBJECT_SERIALIZE(GlobalGameManager)
