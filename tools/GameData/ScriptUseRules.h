#pragma once
// Every behaviour class of the game's assembly is there on purpose: a scene
// or prefab describes it on an object, or runTimeScripts.jsonc lists it with
// the reason the scripts add it at run time (AddComponent). A class neither
// describes nor lists is refused, and so is a listed name that is no
// behaviour class or that a description uses, so the list cannot go stale.
// The rule holds for a content folder that has the list.
// Faults are lines "runTimeScripts.jsonc: /Class: message".

#include <map>
#include <string>
#include <vector>

#include "tools/GameData/Jsonc.h"

extern const char* const kRunTimeScriptsFile;

// The list's own form: {"Class": "why the scripts add it", ...}, each reason
// a text that is not empty. Appends a line per fault; false when any.
bool CheckRunTimeScriptList(const Description& list, std::vector<std::string>& errors);

// behaviourClasses: every behaviour class of the game's assembly;
// usedAt: each class the scenes and prefabs describe, with the first place
// ("scenes/Menu.jsonc: /Menu#UpgradeScreen"). Appends a line per fault;
// false when any.
bool CheckScriptUse(const Description& list, const std::vector<std::string>& behaviourClasses,
                    const std::map<std::string, std::string>& usedAt, std::vector<std::string>& errors);
