#pragma once
// Which mesh channel feeds which vertex input of a pass. A pass builds the
// set from the bindings of its shader text or from its fixed-function state;
// applying the pass returns it, and the vertex buffer uploads and enables
// the channels it names.

#include <cstdint>

// Mesh source channels, in the order of their bind names.
enum ShaderChannel
{
    kShaderChannelNone = -1,
    kShaderChannelVertex = 0,    // "VERTEX"
    kShaderChannelNormal = 1,    // "NORMAL"
    kShaderChannelColor = 2,     // "COLOR"
    kShaderChannelTexCoord0 = 3, // "TEXCOORD"
    kShaderChannelTexCoord1 = 4, // "TEXCOORD1"
    kShaderChannelTangent = 5,   // "TANGENT"
    kShaderChannelCount = 6,
};

// Vertex inputs a source channel can be bound to.
enum VertexComponent
{
    kVertexCompNone = 0,
    kVertexCompVertex = 1,
    kVertexCompColor = 2,
    kVertexCompNormal = 3,
    // Texture coordinates without a unit number; feeds nothing on this device.
    kVertexCompTexCoord = 4,
    kVertexCompTexCoord0 = 5,
    kVertexCompTexCoord1 = 6,
    kVertexCompTexCoord2 = 7,
    kVertexCompTexCoord3 = 8,
    kVertexCompTexCoord4 = 9,
    kVertexCompTexCoord5 = 10,
    kVertexCompTexCoord6 = 11,
    kVertexCompTexCoord7 = 12,
    // Generic attributes ATTR0..ATTR15; feed nothing on this device.
    kVertexCompAttrib0 = 13,
    kVertexCompAttrib15 = 28,
    kVertexCompCount = 29,
};

class ChannelAssigns
{
public:
    // Every target unbound, both masks 0, direct.
    ChannelAssigns();

    // Binds source to target. A target outside 0..28 is ignored; a source
    // outside 0..31 is stored but sets no source-mask bit. Once a non-standard
    // pair has made the set indirect it stays so until RecalculateIsDirect.
    void Bind(int source, int target);
    // Unbinds target; the source mask keeps its bits (a source may feed
    // another target).
    void Unbind(int target);
    // Binds here every target bound in other, in target order.
    void MergeFrom(const ChannelAssigns& other);
    // Direct again when every bound target holds its standard source.
    void RecalculateIsDirect();

    // The source bound to target, or -1.
    int GetSourceForTarget(int target) const
    {
        return target >= 0 && target < kVertexCompCount ? m_Sources[target] : kShaderChannelNone;
    }
    uint32_t GetTargetMap() const { return m_TargetMap; }
    uint32_t GetSourceMap() const { return m_SourceMap; }
    bool IsDirectlyWired() const { return m_DirectlyWired; }

    bool operator==(const ChannelAssigns& other) const;
    bool operator!=(const ChannelAssigns& other) const { return !(*this == other); }

    // True for the standard pairs: VERTEX to Vertex, NORMAL to Normal, COLOR
    // to Color, TEXCOORD to TexCoord0, TEXCOORD1 to TexCoord1, TANGENT to
    // TexCoord2.
    static bool IsStandardBinding(int source, int target);

private:
    int32_t m_Sources[kVertexCompCount];
    uint32_t m_TargetMap;
    uint32_t m_SourceMap;
    bool m_DirectlyWired;
};

// The source channel of a bind name, in any letter case ("Vertex" gives 0);
// -1 for a name outside the six.
int GetShaderChannelFromName(const char* name);
