#pragma once
// What the menu screens take for granted in the content: every per-chapter,
// per-stage, per-achievement and per-line table set on a screen in a scene
// has an entry for each value the screen can index it with (the game's
// three chapters and three stages, fifteen achievements, six tutorial
// pictures, and the lines of the texts a page shows beside its pictures),
// so a short table is refused by the build instead of drawing nothing.
// Faults are lines "FILE: PATH#Class.field: message".

#include <string>
#include <vector>

#include "tools/GameData/GameDescription.h"

// Appends a line per fault; false when there was any.
bool CheckMenuContent(const ContentDescription& content, std::vector<std::string>& errors);
