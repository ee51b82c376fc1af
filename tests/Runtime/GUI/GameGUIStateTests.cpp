#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "Runtime/GUI/GameGUIState.h"

namespace
{
// The record as it stands, in one line a failure can show.
void PrintState(const char* when)
{
    const GameGUIState& state = GetGameGUIState();
    std::fprintf(stderr, "%s: next %d cursor %u entries %zu storage %zu handle %u\n", when, state.m_NextControlID,
                 state.m_InGameIDList.m_Cursor, state.m_InGameIDList.m_Entries.size(),
                 state.m_InGameIDList.m_Entries.capacity(), state.m_WindowListHandle);
}
} // namespace

// Other tests of this program hand out control IDs before this one may run,
// so the start is read in a fresh run of the program: the "threadsafe" style
// executes it anew with only this test selected.
TEST(GameGUIStateDeathTest, StartsWithControlIDOneAndNothingHeld)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            PrintState("start");
            GameGUIState& state = GetGameGUIState();
            const int first = state.TakeNextControlID();
            const int second = state.TakeNextControlID();
            std::fprintf(stderr, "taken %d %d\n", first, second);
            std::exit(0);
        },
        testing::ExitedWithCode(0), "start: next 1 cursor 0 entries 0 storage 0 handle 0\ntaken 1 2");
}

TEST(GameGUIState, CleanUpForgetsTheHandleAndFreesTheEntries)
{
    GameGUIState& state = GetGameGUIState();
    const GameGUIState saved = state;
    state.m_InGameIDList.m_Cursor = 3;
    state.m_InGameIDList.m_Entries.assign(40, GUIControlIDEntry{7, 9});
    // Not a live handle: the clean-up runs after the managed runtime is gone
    // and must only forget it, never release it.
    state.m_WindowListHandle = 0xdead;
    const int nextID = state.m_NextControlID;

    CleanupGameGUIState();
    EXPECT_EQ(0u, state.m_WindowListHandle);
    EXPECT_TRUE(state.m_InGameIDList.m_Entries.empty());
    EXPECT_EQ(0u, state.m_InGameIDList.m_Entries.capacity()) << "the storage itself is freed";
    EXPECT_EQ(nextID, state.m_NextControlID) << "IDs already handed out stay used";
    // Running it twice (the exit after a test's own call) is harmless.
    CleanupGameGUIState();
    EXPECT_EQ(0u, state.m_WindowListHandle);

    state = saved;
}
