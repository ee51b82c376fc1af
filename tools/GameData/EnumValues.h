#pragma once
// An enum field as a description writes it: a member's name ("Star") or its
// number (1). The stored field holds the number, so a name becomes its
// member's number before the fields are set, and a name the enum lacks, or
// a number none of its members has, is refused with the members listed
// ("5 is no TileKind (Plain 0, Star 1)"). A flags enum takes any number its
// members' bits make; names joined ("Left|Top") are refused with the
// number to write. Script enums (from the runtime's metadata) and the
// engine's own (EngineEnumFields) are read by this one rule.

#include <cstdint>
#include <string>
#include <vector>

#include "tools/GameData/Jsonc.h"
#include "tools/GameData/TypeTreeValues.h"

struct EnumMember
{
    std::string name;
    int64_t value = 0;
};

struct EnumShape
{
    std::string name;
    std::vector<EnumMember> members;
    bool flags = false;
};

// "TileKind (Plain 0, Star 1)".
std::string EnumMemberList(const EnumShape& shape);

// Turns a member's name into its number in place and checks a number;
// anything else (a list, a float) is left for the field's type to refuse.
// A refused value is appended to errors under path and set to 0, so that
// the field is refused once.
void ResolveEnumValue(const EnumShape& shape, Description& value, const std::string& path,
                      std::vector<ValueError>& errors);
