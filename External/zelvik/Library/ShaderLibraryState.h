#pragma once
// Process-wide state of the shader library: the global property set every
// lookup falls back to, one default texture environment per dimension, the
// global maximum level of detail, and the name of the shader being parsed
// (messages of later fallback and dependency resolution quote it). Main
// thread only.

#include <string>

namespace Zelvik
{
class ShaderProperties;
class TexEnv;

std::string& GetParsedShaderName();

// The fog mode of passes that set none (0 none, 1 linear, 2 exp, 3 exp2):
// the render settings' mode while their fog is on, else 0.
int CurrentFogMode();
void SetCurrentFogMode(int mode);

int GetGlobalMaximumLOD();
void SetGlobalMaximumLOD(int lod);
// The largest 32-bit value: every subshader qualifies.
const int kDefaultGlobalMaximumLOD = 2147483647;

// Null before InitShaderLibrary and after CleanupShaderLibrary.
ShaderProperties* GetGlobalProperties();
// The library's environment for dimension 0..5 (no texture); other values
// give the one of dimension "any".
TexEnv& GetDefaultTexEnv(int dimension);

// Runs once until the next cleanup: maximum LOD, the global property set and
// the six default environments.
void InitShaderLibrary();
// Deletes the global property set, frees the property-name and keyword
// registries and empties the tag registry.
void CleanupShaderLibrary();
} // namespace Zelvik
