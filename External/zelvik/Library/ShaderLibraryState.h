#pragma once
// Process-wide state of the shader library that outlives one parse: the name
// of the shader being parsed (messages of later fallback and dependency
// resolution quote it) and the global maximum level of detail.

#include <string>

namespace Zelvik
{
std::string& GetParsedShaderName();

int GetGlobalMaximumLOD();
void SetGlobalMaximumLOD(int lod);
// The largest 32-bit value: every subshader qualifies.
const int kDefaultGlobalMaximumLOD = 2147483647;
} // namespace Zelvik
