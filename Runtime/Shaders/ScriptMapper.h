#pragma once
// The global manager that finds shaders by name: scripts, the engine's own
// hidden shaders and shader texts that name a fallback, a dependency or
// another shader's pass all look shaders up here.

#include <map>
#include <string>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Shaders/Shader.h"

namespace Zelvik
{
class IntShader;
}

// Shaders by reference with their names, and the reverse index by name
// (equal names in ascending instance-ID order), rebuilt after every read.
struct NameToObjectMap
{
    std::map<PPtr<Shader>, std::string> m_ObjectToName;
    std::multimap<std::string, PPtr<Shader>> m_NameToObject;

    void RebuildNameIndex();

    DECLARE_SERIALIZE(NameToObjectMap)
};

template <class TransferFunction>
void NameToObjectMap::Transfer(TransferFunction& transfer)
{
    if constexpr (TransferFunction::IsReading())
    {
        // A reference listed twice keeps the name of its first pair.
        std::vector<std::pair<PPtr<Shader>, std::string>> pairs;
        transfer.Transfer(pairs, "m_ObjectToName");
        m_ObjectToName.clear();
        for (auto& pair : pairs)
            m_ObjectToName.insert(pair);
        RebuildNameIndex();
    }
    else if constexpr (TransferFunction::IsRemapping())
    {
        for (const auto& entry : m_ObjectToName)
        {
            std::pair<PPtr<Shader>, std::string> copy = entry;
            transfer.Transfer(copy, "data");
        }
    }
    else
        transfer.Transfer(m_ObjectToName, "m_ObjectToName");
}

class ScriptMapper : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(ScriptMapper, GlobalGameManager, 94)
    DECLARE_OBJECT_SERIALIZE()
public:
    ScriptMapper(BaseAllocator* allocator, ObjectCreationMode mode) : GlobalGameManager(allocator, mode) {}

    // Kept by the unused-asset collection without following its references:
    // the mapper alone keeps no shader loaded.
    bool IgnoreInUnusedAssetWalk() const override { return true; }

    // The last visible shader of that name (the first when all are hidden),
    // trying the old name table once; null when none.
    Shader* FindShader(const std::string& name);
    // The lookup of shader building: leaves the name of the shader being
    // parsed as it was. A shader whose own text is being built gives a
    // runtime shader without subshaders.
    Zelvik::IntShader* FindShaderForParser(const std::string& name, int* instanceID);
    // True when the name index lost entries.
    bool RemoveShader(const Shader& shader);
    // Maps shader under name (the build tools fill the mapper this way).
    void AddShader(Shader& shader, const std::string& name);

    const NameToObjectMap& GetShaders() const { return m_Shaders; }

private:
    Shader* FindShaderExact(const std::string& name);

    NameToObjectMap m_Shaders;
};

ScriptMapper& GetScriptMapper();
ScriptMapper* GetScriptMapperIfExists();
