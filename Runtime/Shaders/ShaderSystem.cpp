/*
 * Guards the shader library with one flag, so repeated starts, repeated releases and a release
 * before the first start do nothing.
 */
#include "Runtime/Shaders/ShaderSystem.h"

#include "External/zelvik/Library/ShaderLibraryState.h"

namespace
{
bool gShaderSystemInitialized = false;
}

void InitializeShaderSystem()
{
    if (gShaderSystemInitialized)
        return;
    gShaderSystemInitialized = true;
    Zelvik::InitShaderLibrary();
}

void ReleaseShaderSystem()
{
    if (!gShaderSystemInitialized)
        return;
    gShaderSystemInitialized = false;
    Zelvik::CleanupShaderLibrary();
}
