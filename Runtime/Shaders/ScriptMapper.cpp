/*
 * Resolves shader names to loaded shader objects through an index by name that is derived from the
 * map of references to names. A search tries the exact name first and then at most one renamed
 * equivalent. The lookup made while shader text is being built wraps that search, keeping the
 * parser's global name intact and handling shaders met during their own build. Removal edits both
 * maps directly, while adding changes the reference map and rebuilds the index from it.
 */
#include "Runtime/Shaders/ScriptMapper.h"

#include <cstring>

#include "External/zelvik/Library/IntShader.h"
#include "External/zelvik/Library/ShaderLibraryState.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfers.h"
#include "Runtime/Utilities/BaseAllocator.h"

IMPLEMENT_OBJECT_CLASS(ScriptMapper)
IMPLEMENT_OBJECT_SERIALIZE(ScriptMapper)

namespace
{
// Names of shaders that were renamed: tried when a name is not found.
const char* const kOldShaderNames[][2] = {
    {" VertexLit", "VertexLit"},
    {" Diffuse", "Diffuse"},
    {" Glossy", "Specular"},
    {" Bumped", "Bumped Diffuse"},
    {" BumpedSpecular", "Bumped Specular"},
    {"ParallaxBump/Diffuse", "Parallax Diffuse"},
    {"ParallaxBump/Specular", "Parallax Specular"},
    {"Alpha/VertexLit", "Transparent/VertexLit"},
    {"Alpha/Diffuse", "Transparent/Diffuse"},
    {"Alpha/Glossy", "Transparent/Specular"},
    {"Alpha/Bumped", "Transparent/Bumped Diffuse"},
    {"Alpha/BumpedSpecular", "Transparent/Bumped Specular"},
    {"ParallaxBump/AlphaDiffuse", "Transparent/Parallax Diffuse"},
    {"ParallaxBump/AlphaSpecular", "Transparent/Parallax Specular"},
    {"Reflective/Glossy", "Reflective/Specular"},
    {"Reflective/Bumped", "Reflective/Bumped Diffuse"},
    {"Reflective/BumpedSpecular", "Reflective/Bumped Specular"},
    {"ParallaxBump/ReflectDiffuse", "Reflective/Parallax Diffuse"},
    {"ParallaxBump/ReflectSpecular", "Reflective/Parallax Specular"},
    {"Lightmapped/Glossy", "Legacy Shaders/Lightmapped/Specular"},
    {"Lightmapped/Bumped", "Legacy Shaders/Lightmapped/Bumped Diffuse"},
    {"Lightmapped/BumpedSpecular", "Legacy Shaders/Lightmapped/Bumped Specular"},
    {"Lightmapped/VertexLit", "Legacy Shaders/Lightmapped/VertexLit"},
    {"Lightmapped/Diffuse", "Legacy Shaders/Lightmapped/Diffuse"},
    {"Lightmapped/Specular", "Legacy Shaders/Lightmapped/Specular"},
    {"Lightmapped/Bumped Diffuse", "Legacy Shaders/Lightmapped/Bumped Diffuse"},
    {"Lightmapped/Bumped Specular", "Legacy Shaders/Lightmapped/Bumped Specular"},
    {"Diffuse Fast", "Legacy Shaders/Diffuse Fast"},
    {"Self-Illumin/Glossy", "Self-Illumin/Specular"},
    {"Self-Illumin/Bumped", "Self-Illumin/Bumped Diffuse"},
    {"Self-Illumin/BumpedSpecular", "Self-Illumin/Bumped Specular"},
    {"ParallaxBump/IlluminDiffuse", "Self-Illumin/Parallax Diffuse"},
    {"ParallaxBump/IlluminSpecular", "Self-Illumin/Parallax Specular"},
    {" DiffuseDetail", "Diffuse Detail"},
    {" Diffuse (fast)", "Legacy Shaders/Diffuse Fast"},
    {" Decal", "Decal"},
};

// Binary 1101: a shader counts as hidden only when all three bits are set, so flags of 12 or 1
// leave it visible to the search.
const int kHiddenShaderFlags = 13;

// What a lookup that meets a shader still being built sees.
Zelvik::IntShader& UnbuiltShader()
{
    // One shared static instance, so callers that receive its address must not delete it.
    static Zelvik::IntShader shader;
    return shader;
}
} // namespace

void NameToObjectMap::RebuildNameIndex()
{
    m_NameToObject.clear();
    // A multimap inserts equal keys behind those already there, so shaders of one name keep the
    // reference order: IDs 5 and 9 under the same name are found as 5, then 9.
    for (const auto& entry : m_ObjectToName)
        m_NameToObject.insert(std::make_pair(entry.second, entry.first));
}

template <class TransferFunction>
void ScriptMapper::Transfer(TransferFunction& transfer)
{
    TRANSFER_BASE_CLASS(transfer);
    transfer.Transfer(m_Shaders, "m_Shaders");
}

Shader* ScriptMapper::FindShaderExact(const std::string& name)
{
    Shader* chosen = nullptr;
    auto range = m_Shaders.m_NameToObject.equal_range(name);
    // Copied: resolving may load a shader whose build looks names up again.
    std::vector<PPtr<Shader>> candidates;
    for (auto it = range.first; it != range.second; ++it)
        candidates.push_back(it->second);
    for (const PPtr<Shader>& reference : candidates)
    {
        Shader* shader = reference;
        // A reference that resolves to no object is skipped, so it cannot displace a usable shader
        // of the same name.
        if (shader == nullptr)
            continue;
        const bool hidden = (shader->GetHideFlags() & kHiddenShaderFlags) == kHiddenShaderFlags;
        // A visible shader replaces any earlier choice, a hidden one only fills an empty slot. For
        // hidden A, visible B, hidden C, visible D the choice goes A, B, B, D.
        if (!hidden || chosen == nullptr)
            chosen = shader;
    }
    return chosen;
}

Shader* ScriptMapper::FindShader(const std::string& name)
{
    if (Shader* shader = FindShaderExact(name))
        return shader;
    for (const auto& oldName : kOldShaderNames)
    {
        // The first matching row decides, even when its new name finds nothing. The second search
        // is exact, so renames are not chained.
        if (name == oldName[0])
            return FindShaderExact(oldName[1]);
    }
    return nullptr;
}

Zelvik::IntShader* ScriptMapper::FindShaderForParser(const std::string& name, int* instanceID)
{
    // Resolving a name may load another shader, and its parse overwrites this global. The outer
    // Shader::Parse reads the global after its build, so without the restore it would take the
    // nested shader's name.
    const std::string parsedName = Zelvik::GetParsedShaderName();
    Shader* shader = FindShader(name);
    Zelvik::GetParsedShaderName() = parsedName;
    if (instanceID != nullptr)
        *instanceID = shader != nullptr ? shader->GetInstanceID() : 0;
    if (shader == nullptr)
        return nullptr;
    // During its own build a shader points at the error shader, so GetIntShader would hand the
    // error shader's subshaders to the caller.
    return shader->IsBeingParsed() ? &UnbuiltShader() : shader->GetIntShader();
}

bool ScriptMapper::RemoveShader(const Shader& shader)
{
    const size_t before = m_Shaders.m_NameToObject.size();
    const int instanceID = shader.GetInstanceID();
    // The index is keyed by name, so every entry is checked for the instance ID. Comparing IDs
    // avoids resolving references while the shader may be in its destructor.
    for (auto it = m_Shaders.m_NameToObject.begin(); it != m_Shaders.m_NameToObject.end();)
    {
        if (it->second.GetInstanceID() == instanceID)
            it = m_Shaders.m_NameToObject.erase(it);
        else
            ++it;
    }
    m_Shaders.m_ObjectToName.erase(PPtr<Shader>::FromInstanceID(instanceID));
    return m_Shaders.m_NameToObject.size() != before;
}

void ScriptMapper::AddShader(Shader& shader, const std::string& name)
{
    // A shader that is already mapped keeps its first name, and the index is rebuilt only when an
    // entry was added. Mapping it under another name needs RemoveShader first.
    if (m_Shaders.m_ObjectToName.insert(std::make_pair(PPtr<Shader>(&shader), name)).second)
        m_Shaders.RebuildNameIndex();
}

ScriptMapper& GetScriptMapper()
{
    return static_cast<ScriptMapper&>(GetGlobalManager(kScriptMapperSlot));
}

ScriptMapper* GetScriptMapperIfExists()
{
    return dynamic_pptr_cast<ScriptMapper>(GetGlobalManagerIfExists(kScriptMapperSlot));
}

namespace Zelvik
{
IntShader* FindShaderForParser(const std::string& name, int* instanceID)
{
    ScriptMapper* mapper = GetScriptMapperIfExists();
    // Without a mapper the outcome matches a failed search: null, with the instance ID set to 0 if
    // requested.
    if (mapper == nullptr)
    {
        if (instanceID != nullptr)
            *instanceID = 0;
        return nullptr;
    }
    return mapper->FindShaderForParser(name, instanceID);
}
} // namespace Zelvik
