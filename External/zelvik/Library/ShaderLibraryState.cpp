#include "External/zelvik/Library/ShaderLibraryState.h"

namespace Zelvik
{
namespace
{
int gGlobalMaximumLOD = kDefaultGlobalMaximumLOD;
}

std::string& GetParsedShaderName()
{
    static std::string name;
    return name;
}

int GetGlobalMaximumLOD()
{
    return gGlobalMaximumLOD;
}

void SetGlobalMaximumLOD(int lod)
{
    gGlobalMaximumLOD = lod;
}
} // namespace Zelvik
