#pragma once
// The one global record of the in-game immediate-mode GUI: the source of new
// control IDs, the native storage of the in-game control-ID list, and the
// handle of the managed list of the in-game windows.

#include <cstdint>

#include "Runtime/Mono/GUIControlIDList.h"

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
