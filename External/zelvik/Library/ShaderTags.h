#pragma once
// Tag names and values interned into integers, so that tag tests while
// rendering are integer lookups. The registry ignores ASCII case; the form
// interned first is the one reverse lookups give. IDs count from 0 in
// interning order and are never stored in files.

#include <map>
#include <string>

namespace Zelvik
{
// Key ID to value ID.
typedef std::map<int, int> TagMap;

int GetShaderTagID(const std::string& name);
// "<unknown tag>" for an ID never handed out.
const char* GetShaderTagName(int id);
// Empties the registry: the next new tag gets 0 again (library cleanup).
void CleanupShaderTags();

// Adds the entries of source whose keys are not in destination yet.
void MergeTagsKeepingExisting(TagMap& destination, const TagMap& source);
} // namespace Zelvik
