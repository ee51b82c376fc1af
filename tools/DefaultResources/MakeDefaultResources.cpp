// Writes the built-in resources file "nivex default resources" into the data
// folder given as the only argument. The shaders are built on a headless
// device first, so that a text the device cannot run fails the build here.
// The default GUI skin is written through the engine's script-field writer
// with the managed runtime running the engine assembly of the folder's
// "Managed" folder.

#include <cstdio>
#include <string>

#include "Platform/GL/EGLHeadlessSurface.h"
#include "Platform/GL/HeadlessGfxDevice.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Startup/EngineClassRegistration.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Threads/MainThread.h"
#include "tools/DefaultResources/DefaultSkinWriter.h"
#include "tools/FontBaker/FontBaker.h"
#include "tools/lib/DefaultResources.h"
#include "tools/lib/ManagedToolRuntime.h"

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
    std::string error;
    MonoManager* manager = StartManagedToolRuntime(argv[1], {"NivexEngine.dll"}, error);
    if (manager == nullptr)
    {
        std::fprintf(stderr, "%s: the default skin cannot be written\n", error.c_str());
        return 1;
    }
    // The built-in font is baked from the packaged font first: a file that
    // cannot be read stops the generator before anything is written.
    const auto addFontAndSkin = [&](SerializedFileWriter& writer) {
        return AddBuiltinFontResources(writer, NIVEX_DEJAVU_SANS, error) &&
               AddDefaultSkinResources(writer, *manager, error);
    };
    if (!WriteDefaultResources(argv[1], addFontAndSkin))
    {
        if (!error.empty())
        {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        std::fprintf(stderr, "could not write the default resources into %s\n", argv[1]);
        return 1;
    }
    StopManagedToolRuntime(manager);
    return 0;
}
