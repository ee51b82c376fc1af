/*
 * Interns property names as 32-bit IDs and turns IDs back into names. Init first asks the
 * registry, then the three fixed tables of built-in names, and only a name unknown to all of them
 * takes the next ordinary number; the result is registered either way. GetName goes the other way:
 * tagged IDs index the fixed tables, ordinary ones are searched in the registry. The registry is
 * shared by the whole process and lasts from the first Init to StaticCleanup.
 */
#include "Runtime/GfxDevice/FastPropertyName.h"

#include <cstring>
#include <map>
#include <memory>

namespace
{
// A name's position is the slot in its ID and in the device's vector array, so reordering the
// table moves values to other names.
const char* const kBuiltinVectorNames[kBuiltinVectorParamCount] = {
    "glstate_light0_diffuse", "glstate_light1_diffuse", "glstate_light2_diffuse", "glstate_light3_diffuse",
    "glstate_light0_position", "glstate_light1_position", "glstate_light2_position", "glstate_light3_position",
    "glstate_light0_spotDirection", "glstate_light1_spotDirection", "glstate_light2_spotDirection",
    "glstate_light3_spotDirection", "glstate_light0_attenuation", "glstate_light1_attenuation",
    "glstate_light2_attenuation", "glstate_light3_attenuation", "glstate_lightmodel_ambient",
    "_WorldSpaceLightPos0", "_LightColor0", "_WorldSpaceCameraPos", "_ProjectionParams", "_ScreenParams",
    "_ZBufferParams", "_LightPositionRange", "nivex_Ambient", "nivex_LightmapFade", "_ShadowOffsets0",
    "_ShadowOffsets1", "_ShadowOffsets2", "_ShadowOffsets3", "_LightShadowData", "nivex_LightShadowBias",
    "_LightSplitsNear", "_LightSplitsFar", "nivex_Scale", "nivex_SHAr", "nivex_SHAg", "nivex_SHAb",
    "nivex_SHBr", "nivex_SHBg", "nivex_SHBb", "nivex_SHC", "_Time", "_SinTime", "_CosTime", "_PiTime",
    "nivex_4LightPosX0", "nivex_4LightPosY0", "nivex_4LightPosZ0", "nivex_4LightAtten0", "nivex_LightColor0",
    "nivex_LightColor1", "nivex_LightColor2", "nivex_LightColor3", "nivex_LightmapST", "nivex_FogStart",
    "nivex_FogEnd", "nivex_FogDensity", "nivex_FogColor", "white_TexelSize", "black_TexelSize",
    "red_TexelSize", "gray_TexelSize", "grey_TexelSize", "grayscaleRamp_TexelSize", "greyscaleRamp_TexelSize",
    "bump_TexelSize", "lightmap_TexelSize", "nivex_Lightmap_TexelSize", "nivex_LightmapInd_TexelSize",
    "_FlareTexture_TexelSize", "_HaloFalloff_TexelSize", "_LightTextureB0_TexelSize",
    "_GUIClipTexture_TexelSize",
};

const char* const kBuiltinTexEnvNames[kBuiltinTexEnvParamCount] = {
    "white", "black", "red", "gray", "grey", "grayscaleRamp", "greyscaleRamp", "bump", "lightmap",
    "nivex_Lightmap", "nivex_LightmapInd", "_FlareTexture", "_HaloFalloff",
};

// Names 0..11 take slots 0..11; the last four are second spellings of
// slots 2..5.
struct MatrixName
{
    const char* name;
    int slot;
};
// The first 12 entries must stay in slot order, because GetName indexes this table by slot; second
// spellings may only follow them.
const MatrixName kBuiltinMatrixNames[] = {
    {"_WorldToCamera", 0},       {"_CameraToWorld", 1},        {"_World2Shadow", 2},
    {"_World2Shadow1", 3},       {"_World2Shadow2", 4},        {"_World2Shadow3", 5},
    {"nivex_LightmapMatrix", 6}, {"_Projector", 7},            {"_ProjectorDistance", 8},
    {"_ProjectorClip", 9},       {"_GUIClipTextureMatrix", 10}, {"_LightMatrix0", 11},
    {"nivex_World2Shadow", 2},   {"nivex_World2Shadow1", 3},   {"nivex_World2Shadow2", 4},
    {"nivex_World2Shadow3", 5},
};

const char* const kNotInitialisedName = "<noninit>";

struct Registry
{
    // Byte-wise name order; the map owns each name's copy.
    std::map<std::string, int> ids;
    int nextOrdinary = 0;
};
// Null until the first name is interned, and again after StaticCleanup.
std::unique_ptr<Registry> gRegistry;

Registry& GetRegistry()
{
    if (!gRegistry)
        gRegistry.reset(new Registry());
    return *gRegistry;
}

// On a miss index keeps its old value, so callers must look at the result first.
bool FindInTable(const char* const* names, int count, const char* name, int& index)
{
    for (int i = 0; i < count; ++i)
    {
        if (std::strcmp(names[i], name) == 0)
        {
            index = i;
            return true;
        }
    }
    return false;
}
} // namespace

bool GetBuiltinVectorParamIndex(const char* name, int& index)
{
    return FindInTable(kBuiltinVectorNames, kBuiltinVectorParamCount, name, index);
}

bool GetBuiltinTexEnvParamIndex(const char* name, int& index)
{
    return FindInTable(kBuiltinTexEnvNames, kBuiltinTexEnvParamCount, name, index);
}

bool GetBuiltinMatrixParamIndex(const char* name, int& index)
{
    for (const MatrixName& entry : kBuiltinMatrixNames)
    {
        if (std::strcmp(entry.name, name) == 0)
        {
            // The slot is returned, not the table position: "nivex_World2Shadow1" stands at 13 and
            // gives 3.
            index = entry.slot;
            return true;
        }
    }
    return false;
}

void FastPropertyName::Init(const char* name)
{
    Registry& registry = GetRegistry();
    // A null name is interned as the empty string.
    const std::string key(name != nullptr ? name : "");
    auto found = registry.ids.find(key);
    // A name seen before, built-in or not, is answered here without scanning the tables.
    if (found != registry.ids.end())
    {
        index = found->second;
        return;
    }
    // Built-in names do not advance the ordinary counter. "_World2Shadow1" becomes 0x80000003,
    // while the first name outside the tables becomes 0.
    int builtin = 0;
    if (GetBuiltinVectorParamIndex(key.c_str(), builtin))
        index = int(unsigned(builtin) | kTagVector);
    else if (GetBuiltinMatrixParamIndex(key.c_str(), builtin))
        index = int(unsigned(builtin) | kTagMatrix);
    else if (GetBuiltinTexEnvParamIndex(key.c_str(), builtin))
        index = int(unsigned(builtin) | kTagTexEnv);
    else
        index = registry.nextOrdinary++;
    registry.ids.emplace(key, index);
}

const char* FastPropertyName::GetName() const
{
    // This test has to come before the tag switch: -1 has all bits set and would pass for a
    // texture ID with slot 0x3FFFFFFF.
    if (index == -1)
        return kNotInitialisedName;
    const unsigned slot = unsigned(index) & kIndexMask;
    switch (unsigned(index) & kTagMask)
    {
    case kTagTexEnv: return slot < kBuiltinTexEnvParamCount ? kBuiltinTexEnvNames[slot] : kNotInitialisedName;
    case kTagVector: return slot < kBuiltinVectorParamCount ? kBuiltinVectorNames[slot] : kNotInitialisedName;
    case kTagMatrix:
        // Both spellings of a slot share one ID, so an ID made from "nivex_World2Shadow" reads
        // back as "_World2Shadow".
        return slot < kBuiltinMatrixParamCount ? kBuiltinMatrixNames[slot].name : kNotInitialisedName;
    default: break;
    }
    if (!gRegistry)
        return kNotInitialisedName;
    // The map is ordered by name, so finding an ID takes a walk over all entries. The returned
    // pointer belongs to the map's key, which does not move when further names are added.
    for (const auto& entry : gRegistry->ids)
    {
        if (entry.second == index)
            return entry.first.c_str();
    }
    return kNotInitialisedName;
}

void FastPropertyName::StaticCleanup()
{
    // Ordinary IDs still held elsewhere lose their meaning here: once the counter restarts, the
    // same number can go to a different name.
    gRegistry.reset();
}
