#pragma once
// What the game's screens take for granted in the content, checked before
// anything is made: a pause menu holds one help picture per line of the
// help text (key 56) and one tip picture per line of the tips and their
// notes (keys 59 and 60), so that no page it turns to lacks its picture.
// Faults are lines "FILE: PATH#Class.field: message".

#include <string>
#include <vector>

#include "tools/GameData/GameDescription.h"

// Appends a line per fault; false when there was any.
bool CheckScreenContent(const ContentDescription& content, std::vector<std::string>& errors);
