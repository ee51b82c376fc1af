#pragma once
// The engine's fields whose stored number is one of the engine's enums (a
// light's type, a camera's clear flags, a text's anchor): the table of
// those enums, with the members scripts see them by, and of the fields
// that hold them. A description gives such a field a member's name or its
// number, read by the rule of a script's enum fields (EnumValues.h):
// {"class": "Light", "m_Type": "Directional"}. Where the engine declares
// the enum the members take its constants, and a test holds their names
// to the scripting API's enum of the same name.

#include <string>
#include <vector>

#include "tools/GameData/EnumValues.h"

class TypeTreeNode;

struct EngineEnumField
{
    const char* className;
    // A field path as FieldPaths.h reads it.
    const char* path;
    const EnumShape* shape;
};

const std::vector<EnumShape>& EngineEnums();
const std::vector<EngineEnumField>& EngineEnumFields();

// Rewrites the enum fields of className given in fields in place (names
// become numbers); each fault is appended with its dotted field path. tree
// is the class's type tree (records written as lists are read by it).
void ResolveEngineEnumFields(const std::string& className, const TypeTreeNode* tree, Description& fields,
                             std::vector<ValueError>& errors);
