#pragma once
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/Tags.h"

// The serialized carrier of the project's own tags and layers. The names live
// in the process-wide tables of Tags.h, which outlive this object.
class TagManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(TagManager, GlobalGameManager, 78)
    DECLARE_OBJECT_SERIALIZE()
public:
    TagManager(BaseAllocator* allocator, ObjectCreationMode mode) : GlobalGameManager(allocator, mode) {}

    // What a write stores as "tags": the names of tags 20000-30000 in number
    // order, ending with an empty name (one is appended unless the last is empty).
    static std::vector<std::string> CollectStoredTags();
    // What a read does with stored names: the built-ins again, then the user
    // tags from 20000 on and the user layers 8-31 (names of layers 0-7 are ignored).
    static void RegisterStoredNames(const std::vector<std::string>& tags, const std::string (&layers)[kNumLayers]);
    // The field name of layer i: "Builtin Layer %d" for 0-7, "User Layer %d" for 8-31.
    static std::string LayerFieldName(int index);
};
