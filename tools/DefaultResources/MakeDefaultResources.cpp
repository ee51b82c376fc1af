// Writes the built-in resources file "nivex default resources" into the data
// folder given as the only argument. The shaders are built on a headless
// device first, so that a text the device cannot run fails the build here.

#include <cstdio>

#include "Platform/GL/EGLHeadlessSurface.h"
#include "Platform/GL/HeadlessGfxDevice.h"
#include "Runtime/Misc/EngineClassRegistration.h"
#include "Runtime/Threads/MainThread.h"
#include "tools/lib/DefaultResources.h"

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "Usage: %s <data folder>\n", argv[0]);
        return 2;
    }
    SetMainThreadID();
    InitializeEngineClassRegistry();
    InitializeEngineClassCallbacks();
    static EGLHeadlessSurface surface;
    if (CreateHeadlessGfxDevice(surface, 16, 16) == nullptr)
    {
        std::fprintf(stderr, "no headless graphics context: the default shaders cannot be built\n");
        return 1;
    }
    if (!WriteDefaultResources(argv[1]))
    {
        std::fprintf(stderr, "could not write the default resources into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
