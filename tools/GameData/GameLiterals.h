#pragma once
// The C# sources the game's scripts are compiled with, made from the content:
// GameLiterals.cs, a static class per constants section with a constant per
// key (names in PascalCase, floats written so that they read back to the
// same float), and GameTexts.cs, the text table's keys as enum DictKey and
// the languages as enum Language.

#include <string>
#include <vector>

#include "tools/GameData/Jsonc.h"

// "walk_done" -> "WalkDone", "Mouse ScrollWheel" -> "MouseScrollWheel".
std::string CSharpName(const std::string& key);
// A C# string literal: "a\"b".
std::string CSharpString(const std::string& text);
// The shortest text that reads back to the same float, with its suffix: 0.1f.
std::string CSharpFloat(float value);

// The first line of every source file written here: a file without it is
// not the builder's to overwrite.
extern const char* const kGeneratedSourceHeader;

// GameLiterals.cs of the constants; false with "constants.jsonc: /section/key:
// message" lines in errors (two keys of one C# name, a value no literal holds).
bool WriteGameLiterals(const Description& constants, std::string& source, std::vector<std::string>& errors);
// GameTexts.cs of the keys in number order (keys[0] is key 1).
std::string WriteGameTexts(const std::vector<std::string>& keys);
