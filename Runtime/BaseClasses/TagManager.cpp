#include "Runtime/BaseClasses/TagManager.h"

#include <cstdio>

#include "Runtime/Utilities/BaseAllocator.h"

IMPLEMENT_OBJECT_CLASS(TagManager)

std::vector<std::string> TagManager::CollectStoredTags()
{
    std::vector<std::string> tags = GetTagNamesInRange(kFirstUserTag, kLastUserTag);
    if (tags.empty() || !tags.back().empty())
        tags.push_back(std::string());
    return tags;
}

void TagManager::RegisterStoredNames(const std::vector<std::string>& tags, const std::string (&layers)[kNumLayers])
{
    RegisterDefaultTags();
    for (size_t i = 0; i < tags.size(); ++i)
        RegisterTag(kFirstUserTag + int(i), tags[i]);
    for (int i = kFirstUserLayer; i < kNumLayers; ++i)
        RegisterLayer(i, layers[i]);
}

std::string TagManager::LayerFieldName(int index)
{
    char name[32];
    std::snprintf(name, sizeof(name), index < kFirstUserLayer ? "Builtin Layer %d" : "User Layer %d", index);
    return name;
}
