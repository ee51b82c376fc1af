#pragma once
// What a saveable's "saves" description may name: the public fields and
// the public properties without index parameters of a component's managed
// class, its base classes' included, as the game's PrefsStore finds them.

#include <string>

#include "Runtime/Mono/MonoTypes.h"

enum class SavedMemberKind
{
    kNone,
    kField,
    kProperty,
};

struct SavedMember
{
    SavedMemberKind kind = SavedMemberKind::kNone;
    bool isArray = false;
};

SavedMember FindSavedMember(MonoClass* klass, const std::string& name);
