/*
 * Keeps the in-game GUI record in static storage and registers its cleanup with atexit.
 */
#include "Runtime/GUI/GameGUIState.h"

#include <cstdlib>

namespace
{
GameGUIState gGameGUIState = {1, {0, {}}, 0};

int RegisterExitCleanup()
{
    std::atexit(&CleanupGameGUIState);
    return 0;
}

const int gExitCleanupRegistered = RegisterExitCleanup();
}

GameGUIState& GetGameGUIState()
{
    (void)gExitCleanupRegistered;
    return gGameGUIState;
}

void CleanupGameGUIState()
{
    gGameGUIState.m_WindowListHandle = 0;
    // Swapping with an empty temporary releases the capacity, which clear() would keep.
    std::vector<GUIControlIDEntry>().swap(gGameGUIState.m_InGameIDList.m_Entries);
}
