/*
 * Keeps, for each vertex input, the mesh channel that feeds it, with bit masks of the bound
 * targets and used sources and a flag telling whether every pair is a standard one. Bind updates
 * all of these step by step and MergeFrom goes through it, while Unbind has to work the flag out
 * again from the remaining pairs. Shader text reaches channel numbers through the name lookup at
 * the end.
 */
#include "Runtime/GfxDevice/ChannelAssigns.h"

#include <cstring>
#include <string>

#include "Runtime/Utilities/Word.h"

namespace
{
const char* const kShaderChannelNames[kShaderChannelCount] = {"VERTEX", "NORMAL", "COLOR",
                                                               "TEXCOORD", "TEXCOORD1", "TANGENT"};
// Indexed by source channel: entry 5 sends TANGENT to TexCoord2.
const int kStandardTargets[kShaderChannelCount] = {kVertexCompVertex,    kVertexCompNormal,
                                                   kVertexCompColor,     kVertexCompTexCoord0,
                                                   kVertexCompTexCoord1, kVertexCompTexCoord2};

} // namespace

ChannelAssigns::ChannelAssigns() : m_TargetMap(0), m_SourceMap(0), m_DirectlyWired(true)
{
    for (int32_t& source : m_Sources)
        source = kShaderChannelNone;
}

void ChannelAssigns::Bind(int source, int target)
{
    if (target < 0 || target >= kVertexCompCount)
        return;
    m_Sources[target] = source;
    m_TargetMap |= 1u << target;
    // Shifting by a negative count or by 32 and more is undefined, so such a source,
    // kShaderChannelNone included, gets no bit.
    if (source >= 0 && source < 32)
        m_SourceMap |= 1u << source;
    if (m_DirectlyWired)
        m_DirectlyWired = IsStandardBinding(source, target);
}

void ChannelAssigns::Unbind(int target)
{
    if (target < 0 || target >= kVertexCompCount)
        return;
    m_Sources[target] = kShaderChannelNone;
    m_TargetMap &= ~(1u << target);
    // The removed pair may have been the only non-standard one, so the flag can turn true again;
    // with NORMAL to TexCoord0 gone, a set of standard pairs is direct.
    RecalculateIsDirect();
}

void ChannelAssigns::MergeFrom(const ChannelAssigns& other)
{
    for (int target = 0; target < kVertexCompCount; ++target)
    {
        if (other.m_TargetMap & (1u << target))
            Bind(other.m_Sources[target], target);
    }
}

void ChannelAssigns::RecalculateIsDirect()
{
    m_DirectlyWired = true;
    for (int target = 0; target < kVertexCompCount && m_DirectlyWired; ++target)
    {
        if (m_TargetMap & (1u << target))
            m_DirectlyWired = IsStandardBinding(m_Sources[target], target);
    }
}

bool ChannelAssigns::operator==(const ChannelAssigns& other) const
{
    // The source masks count too, so a set still carrying the bit of an unbound source differs
    // from one that never had it.
    return m_TargetMap == other.m_TargetMap && m_SourceMap == other.m_SourceMap &&
           m_DirectlyWired == other.m_DirectlyWired &&
           std::memcmp(m_Sources, other.m_Sources, sizeof(m_Sources)) == 0;
}

bool ChannelAssigns::IsStandardBinding(int source, int target)
{
    return source >= 0 && source < kShaderChannelCount && kStandardTargets[source] == target;
}

int GetShaderChannelFromName(const char* name)
{
    if (name == nullptr)
        return kShaderChannelNone;
    const std::string upper = ToUpperString(name);
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
    {
        if (upper == kShaderChannelNames[channel])
            return channel;
    }
    return kShaderChannelNone;
}
