#pragma once
// The whole-number fields that count, size or index something, where no
// number below 0 means anything: a wave group's count, a start preset's
// index, a quality level's light count. The field's type (an int) takes
// -3, so the build holds each to its meaning and refuses a negative
// number as it refuses any number out of a field's range ("-3 is out of
// the range of a count (0 or more)"). The engine's classes always; the
// bundled game's script classes under its content rules, where the
// builder knows what its fields mean.

#include <string>
#include <vector>

#include "tools/GameData/Jsonc.h"
#include "tools/GameData/TypeTreeValues.h"

class TypeTreeNode;

// Appends a fault, with its dotted field path, for each negative number a
// count field of className is given in fields; tree is the class's type
// tree (records written as lists are read by it), or null.
void CheckCountFields(const std::string& className, const Description& fields, const TypeTreeNode* tree,
                      bool gameRules, std::vector<ValueError>& errors);
