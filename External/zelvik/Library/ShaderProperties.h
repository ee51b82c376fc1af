#pragma once
// A property sheet: the values of a material's (or the global) shader
// properties by property ID. This is the part the graphics device reads
// when it applies texture stages: texture environments and vector (colour)
// values; floats, matrices, texel sizes and the lookups with global fallback
// come with the runtime shader objects.

#include <map>

#include "External/zelvik/Library/TexEnv.h"
#include "Runtime/Math/Vector4.h"

namespace Zelvik
{
class ShaderProperties
{
public:
    // The entry's texture environment; null when absent.
    const TexEnv* FindTexEnv(int name) const
    {
        std::map<int, TexEnv>::const_iterator it = m_TexEnvs.find(name);
        return it != m_TexEnvs.end() ? &it->second : nullptr;
    }
    TexEnv& GetOrCreateTexEnv(int name) { return m_TexEnvs[name]; }

    // The vector, or a shared all-zero vector when absent.
    const Vector4f& GetVector(int name) const
    {
        static const Vector4f zero;
        std::map<int, Vector4f>::const_iterator it = m_Vectors.find(name);
        return it != m_Vectors.end() ? it->second : zero;
    }
    void SetVector(int name, float x, float y, float z, float w) { m_Vectors[name] = Vector4f(x, y, z, w); }

private:
    std::map<int, TexEnv> m_TexEnvs;
    std::map<int, Vector4f> m_Vectors;
};
} // namespace Zelvik
