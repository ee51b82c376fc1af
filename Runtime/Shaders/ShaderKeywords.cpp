/*
 * Gives keyword names small indices and keeps the global set of enabled keywords as a bit mask,
 * where index 3 is mask value 8. Names and mask are separate state: StaticCleanup drops the names
 * but leaves the mask.
 */
#include "Runtime/Shaders/ShaderKeywords.h"

#include <map>
#include <memory>

namespace
{
// Position is the index, so SPOT is 0 and LIGHTMAP_ON is 12; reordering changes which bit each
// name means.
const char* const kBuiltinKeywords[kBuiltinShaderKeywordCount] = {
    "SPOT",          "DIRECTIONAL",    "DIRECTIONAL_COOKIE", "POINT",         "POINT_COOKIE",
    "SHADOWS_OFF",   "SHADOWS_DEPTH",  "SHADOWS_SCREEN",     "SHADOWS_CUBE",  "SHADOWS_SOFT",
    "SHADOWS_NATIVE", "LIGHTMAP_OFF",  "LIGHTMAP_ON",        "VERTEXLIGHT_ON", "SOFTPARTICLES_ON",
};

std::unique_ptr<std::map<std::string, int>> gKeywords;
ShaderKeywordSet gGlobalKeywords = 0;

std::map<std::string, int>& GetKeywords()
{
    if (!gKeywords)
    {
        gKeywords.reset(new std::map<std::string, int>());
        for (int i = 0; i < kBuiltinShaderKeywordCount; ++i)
            gKeywords->emplace(kBuiltinKeywords[i], i);
    }
    return *gKeywords;
}

bool IsKeywordBit(int index)
{
    // Shifting a 32-bit value by 32 or more is undefined, so other indices are ignored.
    return index >= 0 && index < 32;
}
} // namespace

int ShaderKeywords::FindOrAdd(const std::string& name)
{
    std::map<std::string, int>& keywords = GetKeywords();
    auto found = keywords.find(name);
    if (found != keywords.end())
        return found->second;
    const int count = int(keywords.size());
    // A full table stores nothing and returns the count, an index no registered name has.
    if (count >= kMaxShaderKeywords)
        return count;
    keywords.emplace(name, count);
    return count;
}

int ShaderKeywords::GetRegisteredCount()
{
    return int(GetKeywords().size());
}

void ShaderKeywords::StaticCleanup()
{
    gKeywords.reset();
}

void EnableGlobalShaderKeyword(int index)
{
    if (IsKeywordBit(index))
        gGlobalKeywords |= 1u << index;
}

void DisableGlobalShaderKeyword(int index)
{
    if (IsKeywordBit(index))
        gGlobalKeywords &= ~(1u << index);
}

void SwitchGlobalShaderKeyword(int disabledIndex, int enabledIndex)
{
    // Disabling first leaves the keyword on when both indices are equal.
    DisableGlobalShaderKeyword(disabledIndex);
    EnableGlobalShaderKeyword(enabledIndex);
}

ShaderKeywordSet GetGlobalShaderKeywords()
{
    return gGlobalKeywords;
}

void SetGlobalShaderKeywords(ShaderKeywordSet keywords)
{
    gGlobalKeywords = keywords;
}
