#pragma once
#include "Runtime/BaseClasses/BaseObject.h"

// Base of everything serialized as an asset or a component.
class EditorExtension : public Object
{
    DECLARE_OBJECT_CLASS(EditorExtension, Object, 18)
public:
    EditorExtension(BaseAllocator* allocator, ObjectCreationMode mode) : Object(allocator) {}
    // No object belongs to a prefab in the player.
    virtual bool IsPrefab() const { return false; }
};
