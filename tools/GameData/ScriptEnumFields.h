#pragma once
// A script's enum fields as a description writes them: a member's name
// ("Star") or its number (1). The stored field holds the number, so a name
// becomes its member's number before the fields are set, and a name the
// enum lacks, or a number none of its members has, is refused with the
// members listed ("5 is no TileKind (Plain 0, Star 1)"). A [Flags] enum
// takes any number its members' bits make. Fields of the script's
// [Serializable] records and the elements of its arrays and lists are read
// alike.

#include <string>
#include <vector>

#include "Runtime/Mono/MonoTypes.h"
#include "tools/GameData/Jsonc.h"
#include "tools/GameData/TypeTreeValues.h"

// Rewrites fields (a script component's members, by field name) in place;
// each fault is appended with its dotted field path.
void ResolveEnumFields(MonoClass* klass, Description& fields, std::vector<ValueError>& errors);
