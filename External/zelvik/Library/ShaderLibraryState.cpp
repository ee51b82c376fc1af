/*
 * Holds the shader library's process-wide state behind plain accessor functions. InitShaderLibrary
 * fills it and CleanupShaderLibrary tears it down, with a flag that allows the pair to be
 * repeated. The fog mode and the parsed shader name are left alone by both.
 */
#include "External/zelvik/Library/ShaderLibraryState.h"

#include "External/zelvik/Library/ParserShader.h"
#include "External/zelvik/Library/ShaderProperties.h"
#include "External/zelvik/Library/ShaderTags.h"
#include "External/zelvik/Library/TexEnv.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Shaders/ShaderKeywords.h"

namespace Zelvik
{
namespace
{
int gGlobalMaximumLOD = kDefaultGlobalMaximumLOD;
// Kept over library restarts: the render settings set it when they apply.
int gCurrentFogMode = 0;
bool gInitialized = false;
ShaderProperties* gGlobalProperties = nullptr;

// Six slots, indexed by dimension up to kTexDimAny.
TexEnv* DefaultTexEnvs()
{
    static TexEnv environments[6];
    return environments;
}
} // namespace

std::string& GetParsedShaderName()
{
    static std::string name;
    return name;
}

int CurrentFogMode()
{
    return gCurrentFogMode;
}

void SetCurrentFogMode(int mode)
{
    gCurrentFogMode = mode;
}

int GetGlobalMaximumLOD()
{
    return gGlobalMaximumLOD;
}

void SetGlobalMaximumLOD(int lod)
{
    gGlobalMaximumLOD = lod;
}

// The library keeps ownership; the pointer dangles after a cleanup.
ShaderProperties* GetGlobalProperties()
{
    return gGlobalProperties;
}

TexEnv& GetDefaultTexEnv(int dimension)
{
    if (dimension < 0 || dimension > kTexDimAny)
        dimension = kTexDimAny;
    return DefaultTexEnvs()[dimension];
}

void InitShaderLibrary()
{
    if (gInitialized)
        return;
    gInitialized = true;
    gGlobalMaximumLOD = kDefaultGlobalMaximumLOD;
    gGlobalProperties = new ShaderProperties();
    for (int dimension = 0; dimension <= kTexDimAny; ++dimension)
    {
        ParserTexture parsed;
        parsed.dimension = dimension;
        // Assigned in place, so references from GetDefaultTexEnv survive a restart.
        DefaultTexEnvs()[dimension] = TexEnv(parsed);
    }
}

void CleanupShaderLibrary()
{
    delete gGlobalProperties;
    gGlobalProperties = nullptr;
    FastPropertyName::StaticCleanup();
    CleanupShaderTags();
    ShaderKeywords::StaticCleanup();
    // Lets the next InitShaderLibrary do its work again instead of returning early.
    gInitialized = false;
}
} // namespace Zelvik
