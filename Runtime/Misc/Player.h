#pragma once
// The player: the per-frame player loop, pausing, quitting and the record of the loaded level with
// the objects kept across level loads. Main thread only.

#include <set>
#include <string>
#include <vector>

class Object;

// Start-up and shutdown themselves are Runtime/Startup/PlayerStartup.h.
// Queues the first level and waits until it is in; false (the error logged)
// when its file is damaged and nothing of it was entered.
bool PlayerLoadFirstLevel();
const std::string& GetApplicationFolder();
void SetApplicationFolder(const std::string& folder);

// One frame; always true. Presents the image of the previous call first
// (not on the first call after ResetPlayerLoopState). Batch mode neither
// presents nor renders.
bool PlayerLoop(bool batch = false, bool render = true);
// The loop's start-up state: the next call skips the present, frame counter
// 0. Start-up calls it; tests that run the loop from the start do as well.
void ResetPlayerLoopState();
// Counts finished player loops (the font code stamps glyph use with it).
int GetGlobalFrameCount();

enum PlayerPauseStates
{
    kPlayerRunning = 0,
    kPlayerPaused = 1,
    kPlayerPausedBySystem = 2,
};
int PlayerPauseState();
// 0 resumes, 1 pauses, 2 pauses on behalf of the system; 1 cannot replace 2.
// Entering 2 sends "OnApplicationPause" true, returning to 0 sends false.
void PlayerSetPause(int state);

// Sends "OnApplicationQuit"; false when not forced and a script cancelled.
bool PlayerRequestQuit(bool force);
// Shutdown's first step: pauses on behalf of the system and asks the scripts
// to quit; unless one cancelled (not forced), stops preloading and saves the
// preferences. False when cancelled, the player running again.
bool PlayerStopForShutdown(bool force);
// True from the start of the shutdown's first step: a script's exit asked
// for from its quit message does not run that step a second time.
bool IsPlayerStoppingForShutdown();

// The level loaded last and the instance IDs of the objects that survive
// level loads.
struct PlayerLevelRecord
{
    int loadedLevelIndex = -1;
    std::set<int> keepSet;
};
PlayerLevelRecord& GetPlayerLevelRecord();
int GetLoadedLevelIndex();
std::string GetLoadedLevelName();
int GetLevelCount();
bool IsLoadingLevel();
void DontDestroyOnLoad(Object& object);
void DontDestroyOnLoadIfPlaying(Object* object);
bool CanStreamedLevelBeLoaded(const std::string& levelName);
// Where a level is stored: a streamed level by name (index -1), otherwise
// the build settings' file of the level. False, with the error reported,
// when the level is in neither.
bool GetLevelFilePaths(const std::string& levelName, int levelIndex, std::string& levelPath,
                       std::string& sharedAssetsPath, int& outLevelIndex);

int GetTargetFrameRate();
void SetTargetFrameRate(int frameRate);
bool GetRunInBackground();
void SetRunInBackground(bool run);

// Delayed calls queued to run after the cameras are rendered.
void RunEndOfFrameDelayedCalls();
// Tells the screen manager whether the mouse is over the screen.
void UpdateCursorInsideWindow();
