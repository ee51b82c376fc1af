/*
 * Turns a loaded shader into one that can be drawn on this device. ResolveFallback appends copies
 * of the fallback's subshaders, PostLoad deletes the subshaders that cannot run and binds vertex
 * channels, and Setup picks a subshader for each render path under the LOD limit. That order
 * matters, because Setup stores indexes into the list that the two earlier steps grow and shrink.
 * Passes are reference counted and can be shared between subshaders, while a subshader belongs to
 * one shader. A name table lets fallbacks and dependencies find registered shaders.
 */
#include "External/zelvik/Library/IntShader.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>

#include "External/zelvik/Library/Pass.h"
#include "External/zelvik/Library/ShaderLibraryState.h"
#include "External/zelvik/Library/ShaderProperties.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Utilities/LogAssert.h"

namespace Zelvik
{
namespace
{
std::string UpperCase(const std::string& text)
{
    std::string upper(text);
    // The cast matters because toupper is undefined for negative values, which a plain char above
    // 127 can have.
    for (char& c : upper)
        c = char(std::toupper((unsigned char)c));
    return upper;
}

// The LIGHTMODE value of a pass, upper-cased; empty without the tag.
std::string LightModeTag(const Pass& pass)
{
    TagMap::const_iterator it = pass.GetTags().find(GetShaderTagID("LIGHTMODE"));
    return it != pass.GetTags().end() ? UpperCase(GetShaderTagName(it->second)) : std::string();
}

bool IsShadowPass(const Pass& pass)
{
    const std::string mode = LightModeTag(pass);
    return mode == "SHADOWCASTER" || mode == "SHADOWCOLLECTOR";
}

// Built on first use, so a shader can register during static initialisation. The table does not
// own its shaders.
std::map<std::string, IntShader*>& ParserShaders()
{
    static std::map<std::string, IntShader*> shaders;
    return shaders;
}
} // namespace

// The count restarts at the full list size rather than the source's count, which IsSupported may
// already have lowered for the source.
SubShader::SubShader(const SubShader& other)
    : m_Passes(other.m_Passes), m_PassCount(int(other.m_Passes.size())), m_Tags(other.m_Tags),
      m_Channels(other.m_Channels), m_LOD(other.m_LOD)
{
    for (Pass* pass : m_Passes)
        pass->Retain();
}

SubShader::~SubShader()
{
    for (Pass* pass : m_Passes)
        pass->Release();
}

void SubShader::AddPass(Pass* pass)
{
    m_Passes.push_back(pass);
    ++m_PassCount;
}

// Passes already in the list move up by one, so indexes kept for GetPass no longer match.
void SubShader::InsertPassFirst(Pass* pass)
{
    pass->Retain();
    m_Passes.insert(m_Passes.begin(), pass);
    ++m_PassCount;
}

void SubShader::AppendSharedPass(Pass* pass)
{
    pass->Retain();
    m_Passes.push_back(pass);
    ++m_PassCount;
}

void SubShader::CollectPassesNamed(const std::string& name, std::vector<Pass*>& target) const
{
    for (Pass* pass : m_Passes)
    {
        if (pass->GetName() == name)
        {
            pass->Retain();
            target.push_back(pass);
        }
    }
}

// Removes passes that cannot run and decides whether the rest is still usable. Call it once per
// subshader, since a run lowers m_PassCount for an unsupported shadow pass that stays in the list.
// After a false result some passes may already be gone, and PostLoad then deletes the subshader.
bool SubShader::IsSupported(const ShaderProperties* props)
{
    const bool fixedFunction = GetGraphicsCaps().hasFixedFunction;
    bool dropped = false;
    // The index moves on only when a pass stays, because erasing brings the next pass to the same
    // index.
    for (size_t i = 0; i < m_Passes.size();)
    {
        Pass* pass = m_Passes[i];
        if (pass->IsSupported(props))
        {
            ++i;
            continue;
        }
        // An unsupported shadow pass stays listed but is not counted: with three passes and one
        // such caster, GetPassCount gives 2 and GetTotalPassCount gives 3.
        if (IsShadowPass(*pass))
        {
            --m_PassCount;
            ++i;
            continue;
        }
        // With fixed function, one unsupported pass rejects the whole subshader, except a
        // VERTEXLMRGBM pass, which is removed without further effect.
        if (fixedFunction && LightModeTag(*pass) != "VERTEXLMRGBM")
            return false;
        if (!fixedFunction)
            dropped = true;
        pass->Release();
        m_Passes.erase(m_Passes.begin() + std::ptrdiff_t(i));
        --m_PassCount;
    }
    if (!dropped)
        return true;
    // Without fixed function, a subshader that lost a pass survives only for its shadows. Losing
    // FORWARDBASE and keeping SHADOWCASTER gives a shadow-only subshader, but losing FORWARDADD
    // and keeping FORWARDBASE gives false.
    if (m_Passes.empty())
        return false;
    for (Pass* pass : m_Passes)
    {
        if (!IsShadowPass(*pass))
            return false;
    }
    m_ShadowOnly = true;
    return true;
}

// Bit n of the mask stands for RenderPath n, which is how Setup tests it. The results are cleared
// first because Setup runs again on every LOD change. A forward-add pass sets flags but no bit, so
// it cannot make a subshader serve the forward path alone.
void SubShader::ComputeRenderPathMask()
{
    m_RenderPathMask = 0;
    m_HasForwardAdd = false;
    m_ForwardAddUsesShadows = false;
    bool sawAlways = false;
    for (Pass* pass : m_Passes)
    {
        switch (pass->GetLightMode())
        {
        case kLightModeAlways: sawAlways = true; break;
        case kLightModeVertex: m_RenderPathMask |= 1; break;
        case kLightModeVertexLM:
        case kLightModeVertexLMRGBM: m_RenderPathMask |= 2; break;
        case kLightModeForwardBase: m_RenderPathMask |= 4; break;
        case kLightModeForwardAdd:
            m_HasForwardAdd = true;
            if (pass->UsesShadowKeywords())
                m_ForwardAddUsesShadows = true;
            break;
        case kLightModePrePassBase:
        case kLightModePrePassFinal: m_RenderPathMask |= 8; break;
        default: break;
        }
    }
    // 5 is 1 | 4: a subshader whose passes name no path but include an always pass serves
    // vertex-lit and forward.
    if (m_RenderPathMask == 0 && sawAlways)
        m_RenderPathMask = 5;
}

void SubShader::ComputeChannels(ChannelAssigns& accumulator, const ShaderProperties* props)
{
    m_Channels = ChannelAssigns();
    for (Pass* pass : m_Passes)
        pass->ComputeChannels(m_Channels, props);
    accumulator.MergeFrom(m_Channels);
}

IntShader::IntShader() : m_DefaultProperties(new ShaderProperties())
{
}

IntShader::~IntShader()
{
    for (SubShader* subShader : m_SubShaders)
        delete subShader;
}

// Has to run before PostLoad if the copied subshaders are to be tested for support too. Dropping
// passes from a copy leaves the fallback's own list intact.
void IntShader::ResolveFallback()
{
    if (m_FallbackName.empty())
        return;
    int instanceID = -1;
    IntShader* fallback = FindShaderForParser(m_FallbackName, &instanceID);
    // A shader naming itself counts as not found, as the loop would otherwise append to the list
    // it is walking.
    if (fallback != nullptr && fallback != this)
    {
        m_SubShaders.reserve(m_SubShaders.size() + fallback->m_SubShaders.size());
        for (const SubShader* subShader : fallback->m_SubShaders)
            m_SubShaders.push_back(new SubShader(*subShader));
    }
    else
        ConsolePrintf("Shader '%s': fallback shader '%s' not found\n", GetParsedShaderName().c_str(),
                      m_FallbackName.c_str());
    if (instanceID != -1)
        m_ReferencedShaders.push_back(instanceID);
}

void IntShader::PostLoad()
{
    for (const auto& dependency : m_Dependencies)
    {
        int instanceID = -1;
        if (FindShaderForParser(dependency.second, &instanceID) == nullptr)
            ConsolePrintf("Shader '%s': dependency '%s' shader '%s' not found\n", GetParsedShaderName().c_str(),
                          dependency.first.c_str(), dependency.second.c_str());
        else if (instanceID != -1)
            m_ReferencedShaders.push_back(instanceID);
    }
    // Walks backwards so that an erase shifts only entries already tested.
    for (size_t i = m_SubShaders.size(); i-- > 0;)
    {
        if (m_SubShaders[i]->IsSupported(m_DefaultProperties.get()))
            continue;
        delete m_SubShaders[i];
        m_SubShaders.erase(m_SubShaders.begin() + std::ptrdiff_t(i));
    }
    // The merged set is not needed here; the call is made for the m_Channels that each subshader
    // keeps.
    ChannelAssigns discarded;
    for (SubShader* subShader : m_SubShaders)
        subShader->ComputeChannels(discarded, m_DefaultProperties.get());
}

// Matches a name prefix, then an optional offset: "Geometry+10" matches 8 characters, reads +10
// and gives 2010. The sign may be left out, and text after the digits is ignored. On false, queue
// is unchanged.
bool ParseRenderQueue(const std::string& value, int& queue)
{
    static const struct
    {
        const char* name;
        int queue;
    } kQueues[] = {{"BACKGROUND", 1000}, {"GEOMETRY", 2000}, {"ALPHATEST", 2450}, {"TRANSPARENT", 3000},
                   {"OVERLAY", 4000}};
    const std::string upper = UpperCase(value);
    for (const auto& entry : kQueues)
    {
        const size_t length = std::strlen(entry.name);
        if (upper.compare(0, length, entry.name) != 0)
            continue;
        if (upper.size() == length)
        {
            queue = entry.queue;
            return true;
        }
        size_t at = length;
        while (at < upper.size() && std::isspace((unsigned char)upper[at]))
            ++at;
        size_t digits = at;
        if (digits < upper.size() && (upper[digits] == '+' || upper[digits] == '-'))
            ++digits;
        // A sign must be followed directly by a digit, so "Geometry+ 10" is refused although
        // spaces before the sign are accepted.
        if (digits >= upper.size() || !std::isdigit((unsigned char)upper[digits]))
            continue;
        // Offsets past the int range saturate rather than wrap.
        const long long offset = std::strtoll(upper.c_str() + at, nullptr, 10);
        // With the clamp the largest total is 4000 + 100000000 = 100004000, which fits an int.
        const long long total = entry.queue + std::max(-100000000LL, std::min(100000000LL, offset));
        queue = int(total);
        return true;
    }
    return false;
}

// Can be run again at any time after loading; it rebuilds its results from the subshader list, the
// tags and the LOD limit.
void IntShader::Setup()
{
    for (SubShader* subShader : m_SubShaders)
        subShader->ComputeRenderPathMask();
    // -1 means the shader has no limit of its own. The global limit is read here, so a later
    // change to it has no effect until the next Setup.
    const int lod = m_MaximumLOD == -1 ? GetGlobalMaximumLOD() : m_MaximumLOD;
    for (int path = 0; path < kRenderPathCount; ++path)
    {
        m_ActiveSubShader[path] = -1;
        for (size_t i = 0; i < m_SubShaders.size(); ++i)
        {
            if (m_SubShaders[i]->GetLOD() <= lod && (m_SubShaders[i]->GetRenderPathMask() & (1 << path)) != 0)
            {
                m_ActiveSubShader[path] = int(i);
                break;
            }
        }
        // Forward and deferred give way to an earlier path served by a subshader higher in the
        // list. If vertex-lit uses subshader 0 and forward found subshader 1, forward becomes -1;
        // if both use 0, both stay.
        if (path < kRenderPathForward || m_ActiveSubShader[path] == -1)
            continue;
        for (int earlier = 0; earlier < path; ++earlier)
        {
            if (m_ActiveSubShader[earlier] != -1 && m_ActiveSubShader[earlier] < m_ActiveSubShader[path])
            {
                m_ActiveSubShader[path] = -1;
                break;
            }
        }
    }

    m_Queue = 2000;
    m_IgnoreProjector = false;
    if (m_SubShaders.empty())
        return;
    const TagMap& tags = m_SubShaders[0]->GetTags();
    TagMap::const_iterator queueTag = tags.find(GetShaderTagID("QUEUE"));
    if (queueTag != tags.end())
    {
        const std::string value = GetShaderTagName(queueTag->second);
        int queue = 2000;
        if (ParseRenderQueue(value, queue))
            m_Queue = queue;
        else
            ErrorString("Undefined Queue: '" + value + "'");
    }
    TagMap::const_iterator projector = tags.find(GetShaderTagID("IGNOREPROJECTOR"));
    m_IgnoreProjector = projector != tags.end() && projector->second == GetShaderTagID("true");
}

void IntShader::SetMaximumLOD(int lod)
{
    if (lod == m_MaximumLOD)
        return;
    m_MaximumLOD = lod;
    Setup();
}

// The first subshader in list order that has the tag wins, so a fallback's tag counts only when
// the subshaders before it lack the key.
int IntShader::GetTag(int key, bool firstSubShaderOnly) const
{
    for (size_t i = 0; i < m_SubShaders.size(); ++i)
    {
        const TagMap& tags = m_SubShaders[i]->GetTags();
        TagMap::const_iterator it = tags.find(key);
        if (it != tags.end())
            return it->second;
        if (firstSubShaderOnly)
            break;
    }
    return -1;
}

ShaderProperties* IntShader::CreateProperties() const
{
    return new ShaderProperties(*m_DefaultProperties);
}

IntShader* FindShaderForParser(const std::string& name, int* instanceID)
{
    if (instanceID != nullptr)
        *instanceID = -1;
    std::map<std::string, IntShader*>::const_iterator it = ParserShaders().find(name);
    return it != ParserShaders().end() ? it->second : nullptr;
}

// Registering a name again replaces the pointer without deleting the earlier shader.
void RegisterShaderForParser(const std::string& name, IntShader* shader)
{
    ParserShaders()[name] = shader;
}

void UnregisterShaderForParser(const std::string& name)
{
    ParserShaders().erase(name);
}
} // namespace Zelvik
