#pragma once
// The runtime shader a shader asset turns into: an ordered list of
// subshaders, each an ordered list of shared passes, with the render queue,
// the LOD limit, the fallback, the dependencies and the default property
// values. The support test drops what cannot run on this device; Setup picks
// the subshader that serves each render path.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "External/zelvik/Library/ShaderTags.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"

namespace Zelvik
{
class Pass;
class ShaderProperties;

enum RenderPath
{
    kRenderPathVertexLit = 0,
    kRenderPathVertexLitLightmapped = 1,
    kRenderPathForward = 2,
    kRenderPathDeferred = 3,
    kRenderPathCount = 4,
};

class SubShader
{
public:
    SubShader() = default;
    // Shares (retains) the source's passes; the masks and flags start clear.
    SubShader(const SubShader& other);
    SubShader& operator=(const SubShader&) = delete;
    // Releases every pass.
    ~SubShader();

    // Takes over the pass's first reference.
    void AddPass(Pass* pass);
    // Retains the pass.
    void InsertPassFirst(Pass* pass);
    // Appends to target, retained, every pass named name exactly.
    void CollectPassesNamed(const std::string& name, std::vector<Pass*>& target) const;
    // Retains the pass.
    void AppendSharedPass(Pass* pass);

    bool IsSupported(const ShaderProperties* props);
    void ComputeRenderPathMask();
    void ComputeChannels(ChannelAssigns& accumulator, const ShaderProperties* props);

    int GetPassCount() const { return m_PassCount; }
    int GetTotalPassCount() const { return int(m_Passes.size()); }
    Pass* GetPass(int i) const { return m_Passes[size_t(i)]; }
    TagMap& GetTags() { return m_Tags; }
    const TagMap& GetTags() const { return m_Tags; }
    const ChannelAssigns& GetChannels() const { return m_Channels; }
    int GetLOD() const { return m_LOD; }
    void SetLOD(int lod) { m_LOD = lod; }
    int GetRenderPathMask() const { return m_RenderPathMask; }
    bool HasForwardAdd() const { return m_HasForwardAdd; }
    bool ForwardAddUsesShadows() const { return m_ForwardAddUsesShadows; }
    bool IsShadowOnly() const { return m_ShadowOnly; }

private:
    std::vector<Pass*> m_Passes;
    int m_PassCount = 0;
    TagMap m_Tags;
    ChannelAssigns m_Channels;
    int m_LOD = 0;
    int m_RenderPathMask = 0;
    bool m_HasForwardAdd = false;
    bool m_ForwardAddUsesShadows = false;
    bool m_ShadowOnly = false;
};

class IntShader
{
public:
    IntShader();
    IntShader(const IntShader&) = delete;
    IntShader& operator=(const IntShader&) = delete;
    ~IntShader();

    // Appends copies of the fallback shader's subshaders, or prints that it
    // is missing.
    void ResolveFallback();
    // Records the dependencies, drops the unsupported subshaders and computes
    // the channel assignments.
    void PostLoad();
    // Render-path masks, active subshaders under the LOD limit, queue and
    // ignore-projector from subshader 0's tags.
    void Setup();
    void SetMaximumLOD(int lod);
    int GetMaximumLOD() const { return m_MaximumLOD; }

    // The value ID of tag key, -1 when no subshader asked has it.
    int GetTag(int key, bool firstSubShaderOnly) const;
    // A new sheet copied from the default properties.
    ShaderProperties* CreateProperties() const;

    std::vector<SubShader*>& GetSubShaders() { return m_SubShaders; }
    const std::vector<SubShader*>& GetSubShaders() const { return m_SubShaders; }
    int GetActiveSubShaderIndex(int renderPath) const { return m_ActiveSubShader[renderPath]; }
    int GetQueue() const { return m_Queue; }
    bool GetIgnoreProjector() const { return m_IgnoreProjector; }
    ShaderProperties& GetDefaultProperties() { return *m_DefaultProperties; }
    const ShaderProperties& GetDefaultProperties() const { return *m_DefaultProperties; }
    std::string& GetFallbackName() { return m_FallbackName; }
    std::vector<std::pair<std::string, std::string>>& GetDependencies() { return m_Dependencies; }
    std::vector<int>& GetReferencedShaders() { return m_ReferencedShaders; }

private:
    std::vector<SubShader*> m_SubShaders;
    int m_ActiveSubShader[kRenderPathCount] = {-1, -1, -1, -1};
    int m_Queue = 2000;
    int m_MaximumLOD = -1;
    bool m_IgnoreProjector = false;
    std::unique_ptr<ShaderProperties> m_DefaultProperties;
    std::string m_FallbackName;
    std::vector<std::pair<std::string, std::string>> m_Dependencies;
    std::vector<int> m_ReferencedShaders;
};

// The render queue of a QUEUE tag value: a queue name (any case) alone or
// followed by a signed integer; false when the value names none.
bool ParseRenderQueue(const std::string& value, int& queue);

// The shader lookup by name that building uses for fallbacks, dependencies
// and UsePass: the script mapper's (Runtime/Shaders/ScriptMapper.cpp).
// instanceID gets the found shader asset's instance ID, 0 when none.
IntShader* FindShaderForParser(const std::string& name, int* instanceID);
} // namespace Zelvik
