#pragma once
// A script's enum fields as a description writes them, a member's name or
// its number, by the rule of EnumValues.h; the members are the enum's
// literal fields, and [Flags] makes it a flags enum. Fields of the
// script's [Serializable] records (by name, or in order as a list) and the
// elements of its arrays and lists are read alike.

#include <string>
#include <vector>

#include "Runtime/Mono/MonoTypes.h"
#include "tools/GameData/Jsonc.h"
#include "tools/GameData/TypeTreeValues.h"

class TypeTreeNode;

// Rewrites fields (a script component's members, by field name) in place;
// each fault is appended with its dotted field path. tree is the
// component's type tree (the order of a record's fields).
void ResolveEnumFields(MonoClass* klass, const TypeTreeNode* tree, Description& fields,
                       std::vector<ValueError>& errors);
