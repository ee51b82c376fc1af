#pragma once
// Shader assets: a text asset whose text is a shader description, parsed and
// built into a runtime shader when it loads or its text is set. Text that
// cannot be used falls back to the shared error shader, which draws plain
// magenta. Materials built from a shader join its user list so that queue
// changes of its level of detail reach them.

#include <string>

#include "External/zelvik/Library/ShaderErrors.h"
#include "Runtime/BaseClasses/TextAsset.h"
#include "Runtime/Utilities/IntrusiveList.h"

namespace Zelvik
{
class IntShader;
class ShaderProperties;
} // namespace Zelvik
class ChannelAssigns;
class Material;

class Shader : public TextAsset
{
    DECLARE_OBJECT_CLASS(Shader, TextAsset, 48)
    DECLARE_OBJECT_SERIALIZE()
public:
    Shader(BaseAllocator* allocator, ObjectCreationMode mode);
    ~Shader() override;

    void Awake(AwakeFromLoadMode mode) override;
    // The name written in the text, not "m_Name".
    const char* GetName() const override { return m_ParsedName.c_str(); }

    // Stores the text, parses and sets it up.
    void SetScript(const std::string& text, bool keepAsIs) override;
    using TextAsset::SetScript;
    std::string GetScriptName() const override { return m_ParsedName; }
    // Sets the text; true when it built into a usable shader.
    bool SetScriptAndReportSupport(const std::string& text);

    void Parse(const char* text, size_t length);
    // The messages of the last parse and build of the text (a tool lists
    // them; the player draws with what was built).
    const Zelvik::ShaderErrors& GetParseErrors() const { return m_ParseErrors; }
    void PostParse();
    bool IsSupported() const;
    // True while this shader's own text is being parsed and built (a nested
    // lookup that meets it finds nothing built yet).
    bool IsBeingParsed() const { return m_BeingParsed; }

    Zelvik::IntShader* GetIntShader() const { return m_Shader; }
    Zelvik::ShaderProperties* CreateProperties() const;
    const ChannelAssigns* SetPass(int subShaderIndex, int passIndex, const Zelvik::ShaderProperties* props);
    int GetPassCount(int subShaderIndex = 0) const;
    int GetRenderQueue() const;
    int GetSubShaderWithTagValue(int tagID, int valueID) const;

    void SetMaximumLOD(int lod);
    int GetMaximumLOD() const;
    static void SetGlobalMaximumLOD(int lod);
    static int GetGlobalMaximumLOD();

    void AddMaterialUser(IntrusiveListNode& node);

    // The engine's default shader object (hidden, drawing with the error shader).
    static Shader* GetDefault();
    static Zelvik::IntShader* GetErrorShader();
    // Class cleanup at shutdown: the error shader and the shader library.
    static void StaticCleanup();

private:
    void DeleteOwnedShader();
    // Following queues of the user materials become explicit.
    void FixUserMaterialQueues();

    Zelvik::IntShader* m_Shader;
    IntrusiveList m_Users;
    std::string m_ParsedName;
    Zelvik::ShaderErrors m_ParseErrors;
    bool m_BeingParsed = false;
};

// A text asset of GPU program source; nothing here reads it.
class CGProgram : public TextAsset
{
    DECLARE_OBJECT_CLASS(CGProgram, TextAsset, 109)
public:
    using TextAsset::TextAsset;
    std::string GetScriptName() const override { return m_ProgramName; }

private:
    std::string m_Source;
    std::string m_ProgramName;
};
