/*
 * Interns tag strings in one shared map, to which GetShaderTagID adds names on first use and which
 * CleanupShaderTags empties.
 */
#include "External/zelvik/Library/ShaderTags.h"

#include "Runtime/Utilities/Word.h"

namespace Zelvik
{
namespace
{
struct CaseInsensitiveLess
{
    bool operator()(const std::string& a, const std::string& b) const
    {
        // Names that differ only in case compare equal, so "Queue" and "queue" share one ID.
        return StrICmp(a, b) < 0;
    }
};
typedef std::map<std::string, int, CaseInsensitiveLess> TagRegistry;

TagRegistry& GetRegistry()
{
    static TagRegistry registry;
    return registry;
}
} // namespace

int GetShaderTagID(const std::string& name)
{
    TagRegistry& registry = GetRegistry();
    TagRegistry::iterator found = registry.find(name);
    if (found != registry.end())
        return found->second;
    // The size is the next free ID because entries are never removed singly: with 3 tags held, the
    // new one gets 3.
    const int id = int(registry.size());
    registry.emplace(name, id);
    return id;
}

const char* GetShaderTagName(int id)
{
    // The map is keyed by name, so finding an ID means walking it.
    for (const TagRegistry::value_type& entry : GetRegistry())
    {
        if (entry.second == id)
            return entry.first.c_str();
    }
    return "<unknown tag>";
}

void CleanupShaderTags()
{
    GetRegistry().clear();
}

void MergeTagsKeepingExisting(TagMap& destination, const TagMap& source)
{
    for (const TagMap::value_type& entry : source)
        destination.insert(entry);
}
} // namespace Zelvik
