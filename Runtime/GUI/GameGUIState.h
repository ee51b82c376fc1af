#pragma once
// The one global record of the in-game immediate-mode GUI: the source of new
// control IDs, the native storage of the in-game control-ID list, and the
// handle of the managed list of the in-game windows.

#include <cstdint>
#include <vector>

struct GUIControlIDEntry
{
    int32_t hint;
    int32_t controlID;
};

// The native part of a control-ID list; its managed IDList holds its address.
struct NativeIDList
{
    uint32_t m_Cursor;
    std::vector<GUIControlIDEntry> m_Entries;
};

struct GameGUIState
{
    int32_t m_NextControlID;
    NativeIDList m_InGameIDList;
    // Strong GC handle of the managed IDList of the in-game windows; 0 until
    // the script assemblies are loaded.
    uint32_t m_WindowListHandle;

    // Hands out the next control ID (the first one after start is 1).
    int32_t TakeNextControlID() { return m_NextControlID++; }
};

GameGUIState& GetGameGUIState();
// Run at program exit: forgets the handle (the runtime is gone by then) and
// frees the entry storage.
void CleanupGameGUIState();
