#pragma once
// The shaders and the default material of the built-in resources file
// "nivex default resources": our own fixed-function "VertexLit" and
// "Diffuse", the flare and halo shaders, at the local IDs the built-in table
// gives their file names, and "Default-Diffuse.mat" using the diffuse shader.

#include <cstdint>
#include <string>

class SerializedFileWriter;

enum : int32_t
{
    kVertexLitShaderLocalID = 6,
    kDiffuseShaderLocalID = 7,
    kFlareShaderLocalID = 102,
    kHaloShaderLocalID = 105,
    kDefaultDiffuseMaterialLocalID = 10302,
};

extern const char* const kVertexLitShaderText;
extern const char* const kDiffuseShaderText;
// The lens flares' and halos' shaders: additive, no depth write, the quads'
// vertex colours times the flare texture or the halo falloff.
extern const char* const kFlareShaderText;
extern const char* const kHaloShaderText;

// Adds the shaders and the material to writer; false when one cannot
// be written.
bool AddDefaultShaderResources(SerializedFileWriter& writer);
