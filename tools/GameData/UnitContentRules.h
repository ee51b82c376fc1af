#pragma once
// What the game's unit scripts take for granted in the content, checked
// before anything is made, so a faulty unit prefab or wave is refused by the
// build instead of failing while a level plays:
//   - a unit prefab (one with a WalkerUnit or GuardUnit) carries its kind's
//     tag, its model's rig (an Animation on an "Anim..." object below the
//     model child) with the clips its controller plays, its health bar's
//     fill and, for a walker, its four hit effects; the clips it plays
//     carry the events that end them;
//   - a catalogue's prefab is named for the level its list gives it;
//   - every wave group sends a walker prefab, along a road that reaches the
//     spawner's goal;
//   - every quad part has a material to draw with.
// Faults are lines "FILE: PATH[#Class][.field]: message", the path the
// object's own.

#include <string>
#include <vector>

#include "tools/GameData/GameDescription.h"

// Appends a line per fault; false when there was any.
bool CheckUnitContent(const ContentDescription& content, std::vector<std::string>& errors);
